// The first-use tutorials: each plays through by itself to its last step;
// Next, Back and Skip as the step machine defines them; the seen flag
// stored once loaded; made by class name.
#include "UiTestSupport.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Button.h"
#include "Label.h"
#include "ScreenClasses.h"
#include "ZVHTutorials.h"

#include <memory>

using namespace ui_test;

namespace {
// Presents the tutorials over a plain host screen and drives them by the test clock. stepsRun()
// gives the names of the steps in the order they ran, and most checks rest on it.
class TutorialsTest : public UiTest {
protected:
    // The tutorials are made by class name, so they have to be registered before present() asks
    // for one. The app delegate is installed first because a tutorial stores its seen flag as soon
    // as it is loaded.
    void SetUp() override
    {
        UiTest::SetUp();
        AppDelegate::install(&app_);
        Tutorials::registerScreens();
        host_ = new ViewController();
        window_->setRootViewController(host_);
        settle();
    }
    void TearDown() override
    {
        AppDelegate::install(nullptr);
        UiTest::TearDown();
    }
    // On return the tutorial is loaded and on screen, but none of its steps has run: the first one
    // waits for the clock.
    ZVHBase* present(const QString& className)
    {
        auto* tutorial = qobject_cast<ZVHBase*>(ScreenClasses::make(className, ScreenClasses::kPlainInit));
        EXPECT_NE(tutorial, nullptr) << className.toStdString();
        host_->presentModalViewController(tutorial, true);
        settle();
        return tutorial;
    }
    // Lets the clock run in small steps for so long.
    void run(double seconds)
    {
        // Small steps let a step that arms another have that one fall due at its own time. The sum
        // of tenths is not exact: ten of them stay just below 1.0, so run(1.0) makes eleven steps
        // and moves the clock 1.1 s.
        for (double t = 0; t < seconds; t += 0.1)
            advance(0.1);
    }
    // The margins leave room for an alpha not quite at its end value. A part that does not exist
    // is neither shown nor hidden, so a wrong name fails both checks.
    static bool shown(ZVHBase* t, const QString& part) { return t->part(part) && t->part(part)->alpha() > 0.99; }
    static bool hidden(ZVHBase* t, const QString& part) { return t->part(part) && t->part(part)->alpha() < 0.01; }
    // Leaves out the sub-steps but keeps order and repeats, so comparing the result with a list
    // also proves that no main step ran twice.
    static QStringList mainSteps(ZVHBase* t, const QStringList& main)
    {
        QStringList out;
        for (const QString& s : t->stepsRun()) {
            if (main.contains(s))
                out << s;
        }
        return out;
    }

    AppDelegate app_;
    QPointer<ViewController> host_;  // the window's
};

// The order is part of the expectation: mainSteps() is compared with this list as a whole.
const QStringList kMultiPlayerMain{"showIntroPage", "showEditMode", "showDnD", "showMoveSync", "showMoveSource",
                                   "showMultiSelect", "showSelection", "showMSSync"};
}

TEST_F(TutorialsTest, LeftAloneEachPlaysToItsLastStepAndOffersExit)
{
    const struct {
        const char* className;
        const char* key;
        const char* lastStep;
        const char* shownAtEnd;
    } cases[] = {
        {"ZVHNowPlaying", "NowPlayingHelp", "showPlaylistPage2", "imgPlaylistBlack"},
        {"ZVHContext", "ContextmenuHelp", "showContextMenu", "imgContextMenu"},
        {"ZVHMode", "ModeHelp", "showAddNext1", "imgIconAddNext"},
        {"ZVHMultiPlayer", "MultiPlayerHelp1", "showMSSync", "textMSSync"},
    };
    for (const auto& c : cases) {
        ZVHBase* t = present(QString::fromLatin1(c.className));
        ASSERT_NE(t, nullptr);
        // The flag is there before the first step has run, each tutorial under a key of its own.
        EXPECT_EQ(app_.getAppStateForKey(QString::fromLatin1(c.key)).toString(), QStringLiteral("1.0")) << c.className;
        EXPECT_EQ(t->exitButton()->currentTitle(), QStringLiteral("Skip Help"));
        EXPECT_TRUE(hidden(t, ZVHBase::kBack)) << c.className;
        EXPECT_TRUE(t->stepsRun().isEmpty());
        run(1.0);
        EXPECT_EQ(t->stepsRun(), QStringList{ZVHBase::kIntroStep}) << c.className;
        // Long enough for the longest of the four to play out; at the end Next is gone, Back
        // remains and the exit button changes from Skip Help to Exit.
        run(90);
        EXPECT_EQ(t->stepsRun().last(), QString::fromLatin1(c.lastStep)) << c.className;
        EXPECT_TRUE(hidden(t, ZVHBase::kNext)) << c.className;
        EXPECT_TRUE(shown(t, ZVHBase::kBack)) << c.className;
        EXPECT_TRUE(shown(t, QString::fromLatin1(c.shownAtEnd))) << c.className;
        EXPECT_EQ(t->exitButton()->currentTitle(), QStringLiteral("Exit")) << c.className;
        savePng(window_.get(), QStringLiteral("tutorial-%1").arg(QString::fromLatin1(c.className)));
        finger_->tap(t->exitButton());
        settle();
        EXPECT_EQ(host_->modalViewController(), nullptr) << c.className;
        settle();
    }
}

// Nobody touches the screen here, so every main step must follow from the one before it. The
// accessibility label must hold the texts as well, joined by a dash on either side of a line
// break.
TEST_F(TutorialsTest, ThePlayerManagementTutorialPassesThroughEveryMainStepInOrder)
{
    ZVHBase* t = present(QStringLiteral("ZVHMultiPlayer"));
    run(120);
    EXPECT_EQ(mainSteps(t, kMultiPlayerMain), kMultiPlayerMain);
    EXPECT_FALSE(t->stepsRun().contains(QStringLiteral("showMSSwitch")));
    EXPECT_FALSE(t->accView()->accessibilityLabel().isEmpty());
    EXPECT_TRUE(t->accView()->accessibilityLabel().startsWith(QStringLiteral("This is the MultiPlayer screen.")));
    EXPECT_TRUE(t->accView()->accessibilityLabel().contains(QStringLiteral(" - \n - You have two ways")));
}

TEST_F(TutorialsTest, NextDuringAStepWithSubStepsJumpsOnAndCancelsThemAndNothingFollowsByItself)
{
    ZVHBase* t = present(QStringLiteral("ZVHMultiPlayer"));
    // Stops inside the edit-mode step, while its sub-steps are still waiting; that is the state in
    // which Next has something to cancel.
    run(1.0 + 8.5);  // the intro, then the edit-mode step
    ASSERT_EQ(t->stepsRun().last(), QStringLiteral("showEditMode"));
    EXPECT_TRUE(shown(t, ZVHBase::kBack));
    finger_->tap(t->nextButton());
    EXPECT_EQ(t->stepsRun().last(), QStringLiteral("showDnD"));
    // The press is remembered, and it is what keeps later main steps from following by themselves.
    EXPECT_TRUE(t->manualSkip());
    // The end state of the cancelled sub-steps: the page in its edit look.
    EXPECT_TRUE(shown(t, QStringLiteral("imgiPhoneEdit")));
    EXPECT_TRUE(shown(t, QStringLiteral("imgEditOn")));
    EXPECT_TRUE(hidden(t, QStringLiteral("imgEditOff")));
    run(60);
    // Its own sub-step still ran; no main step followed.
    EXPECT_FALSE(t->stepsRun().contains(QStringLiteral("showEditMode1")));
    // Sub-steps belong to the step the user chose and still play, so the last entry is showDnD2
    // and not showDnD.
    EXPECT_EQ(t->stepsRun().last(), QStringLiteral("showDnD2"));
    EXPECT_EQ(mainSteps(t, kMultiPlayerMain), (QStringList{"showIntroPage", "showEditMode", "showDnD"}));
}

TEST_F(TutorialsTest, BackReturnsToTheIntroWithBackHiddenAndStopsTheAutomaticAdvance)
{
    ZVHBase* t = present(QStringLiteral("ZVHContext"));
    run(1.0 + 6.0);
    ASSERT_EQ(t->stepsRun().last(), QStringLiteral("showPress"));
    EXPECT_TRUE(shown(t, QStringLiteral("textPress")));
    // Going back runs the intro step again, so it is added to stepsRun() a second time, and the
    // parts of the step just left are hidden.
    finger_->tap(t->backButton());
    EXPECT_EQ(t->stepsRun().last(), ZVHBase::kIntroStep);
    EXPECT_TRUE(hidden(t, ZVHBase::kBack));
    EXPECT_TRUE(shown(t, QStringLiteral("textIntro")));
    EXPECT_TRUE(hidden(t, QStringLiteral("textPress")));
    // Far longer than the intro took to move on the first time, so an advance still armed would
    // show.
    run(30);
    EXPECT_EQ(t->stepsRun().last(), ZVHBase::kIntroStep);
    // Next still leads on, one step a press.
    finger_->tap(t->nextButton());
    EXPECT_EQ(t->stepsRun().last(), QStringLiteral("showPress"));
}

TEST_F(TutorialsTest, NextBeforeTheModeStepsSubStepRunsTheSameStepAgain)
{
    ZVHBase* t = present(QStringLiteral("ZVHMode"));
    // The 26 seconds end just after the touch step has started, before its sub-step is due.
    run(1.0 + 7 + 8 + 10);  // intro, second, play, touch
    ASSERT_EQ(t->stepsRun().last(), QStringLiteral("showTouch"));
    // A step's successor is set only by its sub-step. Until that has run, Next still points at the
    // step on screen, and a press repeats it.
    EXPECT_EQ(t->nextAction(), QStringLiteral("showTouch"));
    finger_->tap(t->nextButton());
    EXPECT_EQ(t->stepsRun().mid(t->stepsRun().size() - 2), (QStringList{"showTouch", "showTouch"}));
    run(2.0);  // its sub-step points Next at the add step, and the user's press keeps it from following by itself
    EXPECT_EQ(t->nextAction(), QStringLiteral("showAdd"));
    run(10);
    EXPECT_FALSE(t->stepsRun().contains(QStringLiteral("showAdd")));
    finger_->tap(t->nextButton());
    EXPECT_EQ(t->stepsRun().last(), QStringLiteral("showAdd"));
}

// The tap comes before the first step is due, so the flag can only stem from loading, not from
// watching the tutorial.
TEST_F(TutorialsTest, SkippingAtOnceStillLeavesTheTutorialSeen)
{
    ZVHBase* t = present(QStringLiteral("ZVHNowPlaying"));
    finger_->tap(t->exitButton());
    settle();
    EXPECT_EQ(host_->modalViewController(), nullptr);
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::nowPlayingHelp).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(ZVHBase::helpKey(), QStringLiteral("AllHelp"));
    run(10);  // its steps, armed still, find the screen gone or run on it unseen
}


TEST_F(TutorialsTest, EveryTextWrapsInsideItsFrame)
{
    for (const char* className : {"ZVHNowPlaying", "ZVHContext", "ZVHMode", "ZVHMultiPlayer"}) {
        ZVHBase* tutorial = present(QString::fromLatin1(className));
        // Lets the first step run, so that the texts are checked on a page that is on show and not
        // on the empty start.
        advance(ZVHBase::kFirstStepDelay);
        // The helper lists the texts that do not fit; comparing with an empty list makes a failure
        // name them.
        EXPECT_EQ(textsOutsideTheirFrames(tutorial->view()), QStringList()) << className;
        // The first page of each, for anyone to look at.
        savePng(window_.get(), QStringLiteral("tutorial-") + QString::fromLatin1(className));
        // Closed without animation, so that the host is free to present the next tutorial in the
        // following round.
        host_->dismissModalViewControllerAnimated(false);
        settle();
    }
}
