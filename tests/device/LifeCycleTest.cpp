// The life cycle from a real window's visibility and closing (its focus changes nothing), the
// background tasks, and the device keys.
#include "BackgroundTasks.h"
#include "DeviceKeys.h"
#include "LifeCycleJournal.h"
#include "NotificationCenter.h"
#include "RemoteControl.h"
#include "SystemVolume.h"

#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

// These tests drive the process-wide life cycle, background tasks, remote control and system
// volume, and reset what they use so that no state passes from one test to the next. The window
// test walks one real window through a table of steps that must run in order, since each expected
// list is the whole journal so far. The key test feeds key codes to DeviceKeys and reads the
// results from the remote-control receiver and from volume notifications.
TEST(LifeCycleWindow, OnlyAWindowOutOfSightGoesToTheBackgroundAndClosingItEnds)
{
    LifeCycle::shared().reset();
    LifeCycleJournal journal;
    QWindow window;
    QWindow other;
    LifeCycle::shared().watchWindow(&window);
    LifeCycle::shared().applicationStateChanged(Qt::ApplicationActive);
    // Each step starts from the state the one before it left. Moving the focus adds no event, so
    // its list is still just "active". The window is already hidden when it is closed, so closing
    // adds only "terminate", and the second close() adds nothing.
    const struct {
        const char* what;
        std::function<void()> step;
        std::function<bool()> done;
        QStringList events;
    } steps[] = {
        {"shown and focused", [&] { window.show(); window.requestActivate(); }, [&] { return window.isActive(); }, {"active"}},
        {"focus to another window", [&] { other.show(); other.requestActivate(); }, [&] { return !window.isActive(); }, {"active"}},
        {"minimised", [&] { window.showMinimized(); }, [&] { return window.visibility() == QWindow::Minimized; },
         {"active", "resign", "background"}},
        {"restored", [&] { window.showNormal(); }, [&] { return window.visibility() == QWindow::Windowed; },
         {"active", "resign", "background", "foreground", "active"}},
        {"hidden", [&] { window.hide(); }, [&] { return !window.isVisible(); },
         {"active", "resign", "background", "foreground", "active", "resign", "background"}},
        {"closed", [&] { window.close(); window.close(); }, [] { return true; },
         {"active", "resign", "background", "foreground", "active", "resign", "background", "terminate"}},
    };
    for (const auto& s : steps) {
        s.step();
        // The wait is for the window system to reach the state; the journal is compared right
        // after it, so the events must have been posted by then.
        EXPECT_TRUE(QTest::qWaitFor(s.done, 2000)) << s.what;
        EXPECT_EQ(journal.events, s.events) << s.what;
    }
    // The window is a local object, so the shared life cycle is told to let go of it before it is
    // destroyed.
    LifeCycle::shared().watchWindow(nullptr);
    LifeCycle::shared().reset();
}

TEST(BackgroundTasks, ATaskRunsUntilEndedAndItsHandlerRunsOnlyOnExpiry)
{
    BackgroundTasks& tasks = BackgroundTasks::shared();
    tasks.resetForTests();
    int expired = 0;
    const int a = tasks.begin([&] { ++expired; });
    const int b = tasks.begin([&] { ++expired; });
    EXPECT_NE(a, BackgroundTasks::kInvalid);
    EXPECT_NE(a, b);
    tasks.end(b);
    EXPECT_TRUE(tasks.isRunning(a));
    EXPECT_FALSE(tasks.isRunning(b));
    // Both handlers raise the same counter, so a count of 1 shows that task a expired and the
    // ended task b stayed silent.
    tasks.expireAll();
    EXPECT_EQ(expired, 1);
    tasks.resetForTests();
}

TEST(DeviceKeys, MediaKeysBecomeRemoteControlEventsAndVolumeKeysStepTheSystemVolume)
{
    RemoteControl& remote = RemoteControl::shared();
    remote.resetForTests();
    QObject context;
    QList<int> received;
    remote.setReceiver(&context, [&](const RemoteControlEvent& e) { received << e.subtype; });
    DeviceKeys::handleKey(Qt::Key_MediaNext);  // not receiving yet: dropped
    remote.beginReceivingRemoteControlEvents();
    for (int key : {Qt::Key_MediaPlay, Qt::Key_MediaPause, Qt::Key_MediaStop, Qt::Key_MediaTogglePlayPause, Qt::Key_MediaNext,
                    Qt::Key_MediaPrevious})
        EXPECT_TRUE(DeviceKeys::handleKey(key));
    EXPECT_FALSE(DeviceKeys::handleKey(Qt::Key_A));
    // Six codes in the order of the keys above. The early Key_MediaNext would have put a 104 in
    // front, and Key_A is refused and adds nothing.
    EXPECT_EQ(received, (QList<int>{100, 101, 102, 103, 104, 105}));

    SystemVolume::shared().resetForTests();
    QObject observer;
    QStringList reasons;
    NotificationCenter::defaultCenter().addObserver(&observer, QString(SystemVolume::notificationName), nullptr,
                                                    [&](const Notification& n) { reasons << n.userInfo.value(QString(SystemVolume::reasonKey)).toString(); });
    DeviceKeys::handleKey(Qt::Key_VolumeDown);
    // The level starts at 0.5 after the reset, so one key press leaves it exactly one step lower.
    EXPECT_FLOAT_EQ(SystemVolume::shared().level(), 0.5f - SystemVolume::kKeyStep);
    SystemVolume::shared().setLevel(1.0f);
    DeviceKeys::handleKey(Qt::Key_VolumeUp);  // at the top: still announced
    EXPECT_FLOAT_EQ(SystemVolume::shared().level(), 1.0f);
    // Three notices: the step down, setLevel() and the step up that could not raise the level any
    // further.
    EXPECT_EQ(reasons.size(), 3);
    EXPECT_EQ(reasons.first(), QString(SystemVolume::explicitChange));
    remote.resetForTests();
    SystemVolume::shared().resetForTests();
}
