// Brief messages, the scrolling dialog's keyboard handling and the tablet
// announcement: a message leaves by itself after 15 s and only once; a
// dialog's content moves clear of the keyboard and back, for a field (ending
// its edit commits it once) and for a text view.
#include "UiTestSupport.h"

#include "Keyboard.h"
#include "NavigationController.h"
#include "TextField.h"
#include "TextView.h"
#include "UrlOpener.h"
#include "ZVScrollingDialogView.h"
#include "ZVShowBriefly.h"
#include "Zorvo4iPadAnnounceSplash.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace ui_test;

namespace {
// Tests for messages and dialogs that change by clock or by keyboard notice. A plain screen is the
// window's root; after() moves the test clock on and lets the interface settle, so fifteen seconds
// pass without waiting. The dialog tests swap that root for a navigation controller holding a
// small dialog, begin an edit with a tap and post the keyboard's size by hand. The dialog records
// each commit, which shows both missing and repeated ones.
class BriefMessagesTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        screen_ = new ViewController();
        window_->setRootViewController(screen_);
        settle();
    }
    void after(double seconds)
    {
        advance(seconds);
        settle();
    }
    QPointer<ViewController> screen_;  // the window's
};

// A dialog with one field and, below it, a text view low on its content; it commits what the field is given.
class OneFieldDialog : public ZVScrollingDialogView {
public:
    QStringList committed;
    // Null until loadView() has run; the views belong to the content they are added to.
    TextField* field = nullptr;
    TextView* notes = nullptr;
    // The field spans 300 to 331 and the text view 340 to 400, low enough that a keyboard 216 high
    // makes the dialog move its content.
    void loadView() override
    {
        auto* main = new Control(Rect(0, 0, 320, 500));
        field = new TextField(Rect(20, 300, 280, 31));
        field->setDelegate(this);
        main->addSubview(field);
        notes = new TextView(Rect(20, 340, 280, 60));
        notes->setEditable(true);
        notes->setDelegate(this);
        main->addSubview(notes);
        setContent(new ScrollView(Rect(0, 0, 320, 416)), main);
    }
    // The only place that adds to committed, so an edit ended twice would leave two entries.
    bool textFieldShouldReturn(TextField* f) override
    {
        committed << f->text();
        f->resignFirstResponder();
        return true;
    }
};
}

TEST_F(BriefMessagesTest, AMessageLeavesByItselfAfterFifteenSecondsAndOnlyOnce)
{
    // The message frees itself after leaving, and the guarded pointer turns null at that moment,
    // which the checks below rely on.
    QPointer<ZVShowBriefly> message = ZVShowBriefly::initWithString(QStringLiteral("Rescan started"));
    ASSERT_TRUE(message);
    screen_->view()->addSubview(message->view());
    EXPECT_EQ(message->label()->text(), QStringLiteral("Rescan started"));
    EXPECT_EQ(message->view()->frame().top(), 0);
    savePng(window_.get(), QStringLiteral("brief-message"));
    // Stops a hundredth of a second short: at 14.99 s the message must still stand, and the next
    // 0.01 s brings it to 15 and sends it off.
    after(ZVError::kShownFor - 0.01);
    EXPECT_FALSE(message->isLeaving());
    after(0.01);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isLeaving());
    // The top ends at minus the height minus 10, which puts the whole message above the screen
    // with 10 to spare.
    EXPECT_EQ(message->view()->frame().top(), -10 - ZVError::kHeight);
    // Leaving and being freed are separate moments: the message object outlives the start of its
    // slide by this much.
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(message);
    EXPECT_TRUE(screen_->view()->subviews().isEmpty());

    // Sent away early: the timer is stopped, so it leaves once.
    message = ZVShowBriefly::initWithString(QStringLiteral("Early"));
    screen_->view()->addSubview(message->view());
    message->dismissMe();
    after(ZVSlideIn::kFreeAfter);
    EXPECT_FALSE(message);
    // Runs the clock past the time at which the message would have left by itself, so a timer left
    // running would fire here.
    after(ZVError::kShownFor);
    EXPECT_TRUE(screen_->view()->subviews().isEmpty());
}

namespace {
// Builds on the fixture above for its screen, which a test can put back as root to take the dialog
// off the window.
class ScrollingDialogTest : public BriefMessagesTest {
protected:
    // The dialog as the root of the window's navigation.
    OneFieldDialog* showDialog()
    {
        auto* dialog = new OneFieldDialog();
        auto* nav = new NavigationController(dialog);  // the window's
        dialog->setParent(nav);
        window_->setRootViewController(nav);
        settle();
        return dialog;
    }
};
}

TEST_F(ScrollingDialogTest, ADialogMovesItsContentClearOfTheKeyboardAndBackAndCommitsOnce)
{
    OneFieldDialog* dialog = showDialog();
    EXPECT_TRUE(dialog->hasNotifiers());
    finger_->tap(dialog->field);
    ASSERT_EQ(dialog->currentEdit(), dialog->field);
    const qreal h = window_->logicalSize().height();
    // The notice is posted directly, so the size and the window height are known numbers and do
    // not depend on a keyboard of the platform.
    Keyboard::post(Keyboard::kWillShow, nullptr, Keyboard::userInfo(Size(320, 216), h, true));
    EXPECT_GT(dialog->keyboardOffset(), 0);
    // The content moves up, so its y is the offset with a minus sign.
    EXPECT_EQ(dialog->mainView()->frame().y(), -dialog->keyboardOffset());
    const Rect field = dialog->field->convertRectToView(dialog->field->bounds(), nullptr);
    // The keyboard's top edge is at h - 216, and the field must end at least 2 above it, with 0.5
    // allowed for rounding. In a window 480 high the edge is at 264, so the field may reach down
    // to 262.5.
    EXPECT_LE(field.bottom() + 2, h - 216 + 0.5);
    Keyboard::post(Keyboard::kWillHide, nullptr, Keyboard::userInfo(Size(320, 216), h, false));
    EXPECT_EQ(dialog->mainView()->frame().y(), 0);

    // Keys go to the Qt editor inside the field, which is the widget that takes the typing.
    QTest::keyClicks(dialog->field->editor(), QStringLiteral("kept"));
    finger_->tap(dialog->mainView(), Point(160, 20));  // the background ends the edit
    EXPECT_EQ(dialog->committed, QStringList{"kept"});
    EXPECT_EQ(dialog->currentEdit(), nullptr);
    // Putting the plain screen back takes the dialog out of the window, and with that it must stop
    // listening for notices.
    window_->setRootViewController(screen_);
    settle();
    EXPECT_FALSE(dialog->hasNotifiers());
}

TEST_F(ScrollingDialogTest, EditingATextViewMovesTheContentClearOfTheKeyboardAndBack)
{
    OneFieldDialog* dialog = showDialog();
    finger_->tap(dialog->notes);
    ASSERT_EQ(dialog->currentEdit(), dialog->notes);
    EXPECT_TRUE(dialog->notes->isEditing());
    const qreal h = window_->logicalSize().height();
    Keyboard::post(Keyboard::kWillShow, nullptr, Keyboard::userInfo(Size(320, 216), h, true));
    EXPECT_GT(dialog->keyboardOffset(), 0);
    const Rect notes = dialog->notes->convertRectToView(dialog->notes->bounds(), nullptr);
    EXPECT_LE(notes.bottom() + 2, h - 216 + 0.5);

    QTest::keyClicks(dialog->notes->editor(), QStringLiteral("two"));
    // In a text view Return puts in a line break and the edit goes on, unlike in the field, where
    // it can commit.
    QTest::keyClick(dialog->notes->editor(), Qt::Key_Return);
    QTest::keyClicks(dialog->notes->editor(), QStringLiteral("lines"));
    // The background ends the edit, and the keyboard's leaving brings the content back.
    finger_->tap(dialog->mainView(), Point(160, dialog->keyboardOffset() + 20));
    // No hide notice is posted by hand here; ending the edit has to cause it. The tap adds the
    // offset because it is given in content coordinates: with the content shifted up, offset + 20
    // lies 20 below the visible top.
    EXPECT_EQ(dialog->mainView()->frame().y(), 0);
    EXPECT_FALSE(dialog->notes->isEditing());
    EXPECT_EQ(dialog->currentEdit(), nullptr);
    EXPECT_EQ(dialog->notes->text(), QStringLiteral("two\nlines"));
    EXPECT_TRUE(dialog->committed.isEmpty());  // only fields commit

    // A view that is not editable never begins.
    dialog->notes->setEditable(false);
    finger_->tap(dialog->notes);
    EXPECT_EQ(dialog->currentEdit(), nullptr);
    EXPECT_EQ(dialog->notes->text(), QStringLiteral("two\nlines"));
}

TEST_F(BriefMessagesTest, TheTabletAnnouncementOpensTheStorePageOfTheRegion)
{
    const struct {
        const char* locale;
        bool firstPage;
    } cases[] = {{"en_US", true}, {"fr_CA", true}, {"ja_JP", true}, {"de_DE", false}, {"en_GB", false}, {"C", false}, {"", false}};
    const QUrl first = Zorvo4iPadAnnounceSplash::storePage(QStringLiteral("en_US"));
    // The region decides, not the language: en_US and en_GB differ, while fr_CA and ja_JP share
    // the page of en_US. A locale without a region, "C" or empty, gets the other page.
    for (const auto& c : cases)
        EXPECT_EQ(Zorvo4iPadAnnounceSplash::storePage(QString::fromLatin1(c.locale)) == first, c.firstPage) << c.locale;
    EXPECT_NE(Zorvo4iPadAnnounceSplash::storePage(QStringLiteral("de_DE")), first);

    QList<QUrl> opened;
    // The sink collects the addresses in a local list that it holds by reference.
    UrlOpener::setSink([&](const QUrl& url) { opened << url; });
    auto* splash = new Zorvo4iPadAnnounceSplash();
    screen_->presentModalViewController(splash, false);
    settle();
    EXPECT_EQ(splash->view()->backgroundColor(), QColor(243, 247, 252));
    splash->goToAppStore();
    // Removed before the next ASSERT, which returns from the test on failure and would leave the
    // sink pointing at a list that is gone.
    UrlOpener::setSink({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().scheme(), QStringLiteral("https"));
    splash->dismissMe();
    settle();
    EXPECT_EQ(screen_->modalViewController(), nullptr);
}
