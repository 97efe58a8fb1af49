// The volume slider: its three looks, the level overlay while sliding and
// the double tap.
#include "UiTestSupport.h"

#include "Label.h"
#include "NPUISlider.h"

using namespace ui_test;

namespace {
Image named(const char* name) { return Image::named(QString::fromLatin1(name)); }

// The Now Playing screen's mute, reached by a double tap.
class Mute : public QObject {
public:
    // Filled on each call, so the tests can check both how often the mute was asked for and which
    // slider asked.
    QList<NPUISlider*> taps;
    void doMute(NPUISlider* slider) { taps.append(slider); }
};

// Puts a 280 by 23 slider into the test window and listens for its mute. The slider starts with no
// overlay or level text; tests that need them attach their own.
class NPUISliderTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        slider_ = new NPUISlider(Rect(20, 400, 280, 23));
        // Although registered for TouchDown, this target is expected to hear nothing from a single
        // touch, only from a second one that follows soon enough.
        slider_->zvAddTarget(Action(&mute_, &Mute::doMute), Control::TouchDown);
        window_->addSubview(slider_);
        settle();
    }
    // Compares names only, so a changed stretch cap would pass unnoticed; the cap width needs its
    // own expectation.
    void expectLook(const char* thumb, const char* left, const char* right)
    {
        EXPECT_EQ(slider_->thumbImageForState(Control::Normal).name(), named(thumb).name());
        EXPECT_EQ(slider_->minimumTrackImageForState(Control::Normal).name(), named(left).name());
        EXPECT_EQ(slider_->maximumTrackImageForState(Control::Normal).name(), named(right).name());
    }
    // In the slider's own coordinates: the middle of 280 by 23, not a point in the window.
    Point onSlider() const { return Point(140, 11); }

    Mute mute_;
    NPUISlider* slider_ = nullptr;
};
}

TEST_F(NPUISliderTest, TheLookFollowsTheMuteValueAndRepeatingItChangesNothing)
{
    expectLook("HandleGr.png", "slider_blue.png", "slider_white.png");
    EXPECT_EQ(slider_->minimumTrackImageForState(Control::Normal).leftCapWidth(), 10);

    slider_->visualize(NPUISlider::kMuteMixed);
    expectLook("HandleHalfMuteGr.png", "slider_white_inverted.png", "slider_white.png");
    // A foreign thumb serves as a marker. If repeating the same mute value applied the look again,
    // HandleHalfMuteGr.png would replace info.png.
    slider_->setThumbImage(named("info.png"), Control::Normal);
    slider_->visualize(NPUISlider::kMuteMixed);
    EXPECT_EQ(slider_->thumbImageForState(Control::Normal).name(), named("info.png").name());

    slider_->visualize(NPUISlider::kMuteOn);
    expectLook("HandleMuteGr.png", "slider_white_inverted.png", "slider_white_inverted.png");
    // The second argument changes only the left track: slider_blue_inverted.png here, against
    // slider_blue.png in the initial look.
    slider_->visualize(NPUISlider::kMuteOff, true);
    expectLook("HandleGr.png", "slider_blue_inverted.png", "slider_white.png");
}

namespace {
struct Gap {
    const char* name;
    double seconds;
    bool mutes;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Gap.
void PrintTo(const Gap& g, std::ostream* os) { *os << g.name; }
class DoubleTapTest : public NPUISliderTest, public ::testing::WithParamInterface<Gap> {};
}

TEST_P(DoubleTapTest, ASecondTouchSoonAfterTheFirstEndedIsADoubleTap)
{
    finger_->tap(slider_, onSlider());
    // The wait runs from the end of the first tap to the next press. 0.15 seconds must count and
    // 0.25 must not, so the limit lies between them.
    advance(GetParam().seconds);
    finger_->press(slider_, onSlider());
    // Checked before the release, because the mute has to come with the second press itself.
    EXPECT_EQ(mute_.taps.size(), GetParam().mutes ? 1 : 0);
    finger_->release(slider_, onSlider());
    // Calling first() on an empty list is invalid, so the slider is compared only where a mute was
    // expected.
    if (GetParam().mutes) {
        EXPECT_EQ(mute_.taps.first(), slider_);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, DoubleTapTest,
                         ::testing::Values(Gap{"FifteenHundredths", 0.15, true}, Gap{"TwentyFiveHundredths", 0.25, false}),
                         [](const ::testing::TestParamInfo<Gap>& info) { return std::string(info.param.name); });

TEST_F(NPUISliderTest, AFirstTouchThatEndedOutsideTheSliderNeverCounts)
{
    finger_->press(slider_, onSlider());
    // y = -40 is above the slider. The 0.1 second wait that follows is short enough for a double
    // tap, so only the place of the release can explain the missing mute.
    finger_->moveTo(slider_, Point(140, -40));
    finger_->release(slider_, Point(140, -40));
    advance(0.1);
    finger_->tap(slider_, onSlider());
    EXPECT_TRUE(mute_.taps.isEmpty());
    // The tap that just ended inside does count for the next one.
    advance(0.1);
    finger_->tap(slider_, onSlider());
    EXPECT_EQ(mute_.taps.size(), 1);
}

TEST_F(NPUISliderTest, TheLevelOverlayShowsTheValueWhileTheFingerIsOnTheSlider)
{
    auto* overlay = new View(Rect(110, 330, 100, 60));
    auto* text = new Label(overlay->bounds());
    overlay->addSubview(text);
    overlay->setHidden(true);
    window_->addSubview(overlay);
    slider_->setLevelDisplay(overlay);
    slider_->setLevelText(text);
    slider_->setMaximumValue(100);
    slider_->setValue(42);

    // Fades must take time here so the test can look in the middle of one. The setting is static
    // and is put back below; EXPECT, unlike ASSERT, never leaves the test before that.
    Animation::setInstant(false);
    // Pressing the centre of the thumb where it stands for 42 keeps the value there, so the exact
    // text can be checked.
    finger_->press(slider_, slider_->thumbRectForBounds(slider_->bounds(), slider_->trackRectForBounds(slider_->bounds()), 42).center());
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(text->text(), QStringLiteral("42"));
    advance(0.16);
    EXPECT_EQ(overlay->alpha(), 1);
    finger_->release();
    advance(0.05);
    // Touched again before the fade ended: the overlay stays.
    finger_->press(slider_, onSlider());
    // The same wait hides the overlay after the last release, so a fade-out still running from the
    // first release would show up here.
    advance(0.3);
    EXPECT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->alpha(), 1);
    finger_->release();
    advance(0.3);
    EXPECT_TRUE(overlay->isHidden());
    Animation::setInstant(true);

    slider_->setValue(7);
    slider_->sendActionsForControlEvents(Control::ValueChanged);
    EXPECT_EQ(text->text(), QStringLiteral("7"));
}

TEST_F(NPUISliderTest, WithoutAnOverlayTheSliderSlidesAndStillSetsTheText)
{
    Label text;
    slider_->setLevelText(&text);
    slider_->setMaximumValue(100);
    slider_->setValue(12.4f);
    finger_->press(slider_, onSlider());
    finger_->release();
    EXPECT_FALSE(text.text().isEmpty());
    // The label lives on the stack and the slider outlasts it, so the pointer is cleared first.
    // The tap then runs with neither overlay nor text.
    slider_->setLevelText(nullptr);
    finger_->tap(slider_, onSlider());
}
