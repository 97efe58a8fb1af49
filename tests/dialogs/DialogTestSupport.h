// Shared set-up of the dialog tests: the application delegate launched on
// the manual clock with instant animations, in a temporary home, with the
// dialogs registered by class name, and a wait that lets the loopback
// double answer while no time passes on the clock.
#pragma once

#include "UiTestSupport.h"

#include "Animation.h"
#include "AppDelegate.h"
#include "CredentialStore.h"
#include "DialogScreens.h"
#include "LifeCycle.h"
#include "Log.h"
#include "Paths.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ServerDouble.h"
#include "ZVServer.h"
#include "ZorvoAppAppDelegate.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        Paths::setRoot(home_.path());
        clock_ = &Scheduler::useManualClock();
        Animation::setInstant(true);
        Log::setSink([this](const QString& line) { logs_.append(line); });
        Log::forgetOnce();
        LifeCycle::shared().reset();
        DialogScreens::registerAll();
        ZVServer::setRequests(nullptr);
    }
    void TearDown() override
    {
        delegate_.reset();
        ZVServer::resetForTests();
        CredentialStore::shared().resetForTests();
        Log::setSink({});
        Animation::setInstant(false);
        Scheduler::useSystemClock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ZorvoAppAppDelegate& launch(const QStringList& addresses = {})
    {
        delegate_ = std::make_unique<ZorvoAppAppDelegate>(addresses);
        EXPECT_TRUE(delegate_->didFinishLaunching());
        delegate_->waitForStartupThreads();
        clock_->runPending();
        return *delegate_;
    }
    ViewController* shell() const { return delegate_->tabBarController()->shellController(); }
    // Lets the network and the next passes run; no time passes on the clock.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clock_->runPending();
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] {
            settle();
            return condition();
        }, ms);
    }
    // Waits a little for something that must not happen.
    bool staysFalse(const std::function<bool()>& condition, int ms = 300)
    {
        return !waitFor(condition, ms);
    }
    bool logged(const QString& part) const
    {
        for (const QString& l : logs_) {
            if (l.contains(part))
                return true;
        }
        return false;
    }

    QTemporaryDir home_;
    ManualClock* clock_ = nullptr;
    QStringList logs_;
    ServerDouble double_;
    std::unique_ptr<ZorvoAppAppDelegate> delegate_;
};
