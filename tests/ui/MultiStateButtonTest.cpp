// The multi-state button: states by mode, one action per tap across mode
// changes and re-added states, and the spoken labels.
#include "UiTestSupport.h"

#include "NPUIMultiStateButton.h"

using namespace ui_test;

namespace {
// The Now Playing screen's side: what a tap on play/pause ran.
class Transport : public QObject {
public:
    // The names of the actions in the order they ran, so a doubled or left-over action shows up as
    // an extra entry.
    QStringList ran;
    void play() { ran.append(QStringLiteral("play")); }
    void pause() { ran.append(QStringLiteral("pause")); }
    void togglePause() { ran.append(QStringLiteral("toggle")); }
    void pressed() { ran.append(QStringLiteral("pressed")); }
};

class MultiStateButtonTest : public UiTest {
protected:
    // A mode names what the player is doing, and its state holds the opposite: in "stop" the
    // button shows the play image and runs play(), in "play" it offers pause(). No mode is set
    // here, so each test starts with a button that shows neither state.
    void SetUp() override
    {
        UiTest::SetUp();
        button_ = new NPUIMultiStateButton(Rect(100, 300, 44, 44));
        window_->addSubview(button_);
        button_->addStateWithMode(QStringLiteral("stop"), Action(&transport_, &Transport::play), playImage());
        button_->addStateWithMode(QStringLiteral("play"), Action(&transport_, &Transport::pause), pauseImage());
        settle();
    }
    static Image playImage() { return Image::named(QStringLiteral("HandleGr.png")); }
    static Image pauseImage() { return Image::named(QStringLiteral("HandleMuteGr.png")); }
    // The record is cleared first, so the result holds just what this one tap ran.
    QStringList tap()
    {
        transport_.ran.clear();
        finger_->tap(button_);
        return transport_.ran;
    }

    Transport transport_;
    // Not deleted here: the button is a subview of the window and lives there.
    NPUIMultiStateButton* button_ = nullptr;
};
}

TEST_F(MultiStateButtonTest, NoStateShowsBeforeTheFirstMode)
{
    EXPECT_TRUE(button_->mode().isNull());
    // The states are already added at this point, but an action is attached by setMode, so the tap
    // runs nothing.
    EXPECT_TRUE(tap().isEmpty());
    EXPECT_TRUE(button_->showsTouchWhenHighlighted());
}

TEST_F(MultiStateButtonTest, EachModeShowsItsImageAndATapRunsOnlyItsAction)
{
    button_->setMode(QStringLiteral("stop"));
    EXPECT_EQ(button_->imageForState(Control::Normal), playImage());
    EXPECT_EQ(tap(), QStringList{QStringLiteral("play")});

    button_->setMode(QStringLiteral("play"));
    EXPECT_EQ(button_->mode(), Value(QStringLiteral("play")));
    EXPECT_EQ(button_->imageForState(Control::Normal), pauseImage());
    EXPECT_EQ(tap(), QStringList{QStringLiteral("pause")});

    button_->setMode(QStringLiteral("stop"));
    EXPECT_EQ(tap(), QStringList{QStringLiteral("play")});
    // After stop, play and stop again, one action is left. If leaving a state did not detach its
    // action, three would have piled up and the last tap would have run them all.
    EXPECT_EQ(button_->actionCount(Control::TouchUpInside), 1);
}

TEST_F(MultiStateButtonTest, ReaddingTheShownStateWithAnotherActionLeavesOnlyTheNewOne)
{
    button_->setMode(QStringLiteral("play"));
    button_->addStateWithMode(QStringLiteral("play"), Action(&transport_, &Transport::togglePause), pauseImage());
    EXPECT_EQ(tap(), QStringList{QStringLiteral("toggle")});
    // The same action with another image: the action must not be attached a second time, and the
    // image has to change at once because this state is showing.
    button_->addStateWithMode(QStringLiteral("play"), Action(&transport_, &Transport::togglePause), playImage());
    EXPECT_EQ(tap(), QStringList{QStringLiteral("toggle")});
    EXPECT_EQ(button_->imageForState(Control::Normal), playImage());
    // A state is found by its mode, so adding it again replaces the old entry and the count stays
    // at two.
    EXPECT_EQ(button_->stateCount(), 2);

    // A hidden state takes its new action only when it shows.
    button_->addStateWithMode(QStringLiteral("stop"), Action(&transport_, &Transport::togglePause), playImage());
    // Both states now hold togglePause, so an action attached too early would show as two toggles
    // for one tap.
    EXPECT_EQ(tap(), QStringList{QStringLiteral("toggle")});
}

TEST_F(MultiStateButtonTest, AnUnknownOrTheCurrentModeChangesNothing)
{
    button_->setMode(QStringLiteral("play"));
    // The owner's own action for the same target stays: the current mode removes nothing.
    button_->addTarget(Action(&transport_, &Transport::pressed), Control::TouchDown);
    button_->setMode(QStringLiteral("play"));
    // "pressed" comes first because it hangs on the touch down, while the state's action runs when
    // the finger is lifted.
    EXPECT_EQ(tap(), (QStringList{QStringLiteral("pressed"), QStringLiteral("pause")}));

    // No state was added for "pause", so the button keeps its mode, image and actions instead of
    // ending up without any.
    button_->setMode(QStringLiteral("pause"));
    EXPECT_EQ(button_->mode(), Value(QStringLiteral("play")));
    EXPECT_EQ(button_->imageForState(Control::Normal), pauseImage());
    EXPECT_EQ(tap(), (QStringList{QStringLiteral("pressed"), QStringLiteral("pause")}));
}

TEST_F(MultiStateButtonTest, AStateWhoseTargetIsGoneLeavesOtherTargetsAttached)
{
    auto gone = std::make_unique<Transport>();
    button_->addStateWithMode(QStringLiteral("pause"), Action(gone.get(), &Transport::play), playImage());
    button_->setMode(QStringLiteral("pause"));
    button_->addTarget(Action(&transport_, &Transport::pressed), Control::TouchDown);
    // The target dies while its state is showing. The next setMode then has to detach an action
    // without a target, and if that were taken to mean every target, the "pressed" action of
    // transport_ would be lost too.
    gone.reset();
    button_->setMode(QStringLiteral("play"));
    EXPECT_EQ(tap(), (QStringList{QStringLiteral("pressed"), QStringLiteral("pause")}));
}

TEST_F(MultiStateButtonTest, SpokenLabelsFollowTheModeOrAnotherModeOnRequest)
{
    button_->setAccessibilityLabel(QStringLiteral("Play"), QStringLiteral("stop"));
    button_->setAccessibilityLabel(QStringLiteral("Pause"), QStringLiteral("play"));
    // There is no state for "off", so this label has nowhere to go, and it must not create a state
    // either, as the last check shows.
    button_->setAccessibilityLabel(QStringLiteral("Nobody"), QStringLiteral("off"));
    button_->setMode(QStringLiteral("stop"));
    EXPECT_EQ(button_->accessibilityLabel(), QStringLiteral("Play"));
    // The spoken label can be taken from another state while the button keeps its mode, image and
    // action: it says "Pause" although the mode is "stop".
    button_->setAccessibilityMode(QStringLiteral("play"));
    EXPECT_EQ(button_->accessibilityLabel(), QStringLiteral("Pause"));
    EXPECT_EQ(button_->mode(), Value(QStringLiteral("stop")));
    // Asking for the mode that is already set changes nothing, so the label from the request
    // before stays.
    button_->setAccessibilityMode(QStringLiteral("stop"));
    EXPECT_EQ(button_->accessibilityLabel(), QStringLiteral("Pause"));
    EXPECT_EQ(button_->findState(QStringLiteral("off")), nullptr);
}
