// The small controls of Now Playing on their own: the cover's fit and
// reflection, the rating stars, the sliders' texts and skins, the title's
// spoken form.
#include "UiTestSupport.h"

#include "ImageView.h"
#include "Label.h"
#include "NPTimeText.h"
#include "NPUIArtworkView.h"
#include "NPUISliders.h"
#include "NPUIStars.h"
#include "NPUITitle.h"
#include "Slider.h"
#include "SliderLook.h"

#include <QImage>

using namespace ui_test;

namespace {
// Adds nothing to UiTest and only gives these tests a group name of their own. The window and the
// finger they use come from the base, while each test makes the controls it looks at.
class NowPlayingWidgets : public UiTest {};

// A picture in one colour, for tests where only the size counts.
Image picture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(40, 120, 200));
    return Image::fromImage(img);
}
}

TEST_F(NowPlayingWidgets, TheCoverIsFittedAndCentredInItsSquare)
{
    NPUIArtworkView view(Rect(0, 0, 320, 320));
    const struct {
        int w, h;
        // The smaller of the two scales wins. 400x300 takes 320/400 = 0.8 and becomes 320x240, 40
        // down; 300x400 is the same on its side; 500x500 shrinks by 0.64 and fills the square.
        Rect drawn;
    } cases[] = {{400, 300, Rect(0, 40, 320, 240)}, {300, 400, Rect(40, 0, 240, 320)}, {500, 500, Rect(0, 0, 320, 320)}};
    // One view takes all the pictures in turn, so each fit must replace the one before.
    for (const auto& c : cases) {
        view.setImage(picture(c.w, c.h));
        EXPECT_EQ(view.drawnRect(), c.drawn) << c.w << "x" << c.h;
    }
    view.setImage(Image());
    EXPECT_TRUE(view.drawnRect().isEmpty());
    // The fit follows the size.
    view.setImage(picture(400, 300));
    view.setFrame(Rect(0, 0, 160, 160));
    // The image is not set again: the new frame alone gives a scale of 160/400 = 0.4, so 160x120
    // with 20 above and below.
    EXPECT_EQ(view.drawnRect(), Rect(0, 20, 160, 120));
}

TEST_F(NowPlayingWidgets, TheReflectionIsDrawnUpsideDown)
{
    NPUIArtworkView view(Rect(0, 0, 40, 40));
    // Red above and blue below, so that a vertical flip can be told from the colours alone.
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(QColor(255, 0, 0));
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixelColor(x, y, QColor(0, 0, 255));
    view.setImage(Image::fromImage(img));
    view.setFlipped(true);
    window_->addSubview(&view);
    settle();
    const QImage shot = view.grab().toImage();
    // The view lives on the stack, so it is taken out of the window before it goes out of scope.
    view.removeFromSuperview();
    // The samples are taken at an eighth and seven eighths of the height, far from the colour
    // edge, and measured on the grabbed image so that its pixel ratio does not matter. Blue on top
    // means the picture was turned over.
    EXPECT_GT(shot.pixelColor(shot.width() / 2, shot.height() / 8).blue(), 200);
    EXPECT_GT(shot.pixelColor(shot.width() / 2, shot.height() * 7 / 8).red(), 200);
}

TEST_F(NowPlayingWidgets, TheStarsFollowTheFingerAndReportOnRelease)
{
    auto* stars = new NPUIStars(Rect(60, 100, 200, 30));
    window_->addSubview(stars);
    QList<int> reported;
    stars->setTarget(Action(window_.get(), QStringLiteral("rated"), [&](QObject* s, const Event*) {
        reported << static_cast<NPUIStars*>(s)->fullStars();
    }));
    // With 200 points shared by five stars, each covers 40: x 100 falls in the third and 170 in
    // the fifth. Even x 0 gives one star, so a tap inside cannot clear the rating.
    for (const auto& [x, expected] : {std::pair{0.0, 1}, {100.0, 3}, {170.0, 5}, {199.0, 5}}) {
        finger_->tap(stars, Point(x, 15));
        EXPECT_EQ(stars->fullStars(), expected) << x;
    }
    finger_->press(stars, Point(50, 15));
    // No stars at all can be reached only by dragging out past the left edge.
    finger_->moveTo(stars, Point(-30, 15));  // left of the control
    finger_->release(stars, Point(-30, 15));
    EXPECT_EQ(stars->fullStars(), 0);
    // The drag that began on the second star adds just its final 0 and no 2, so nothing is
    // reported before the release. The two fives show that a tap is reported even when the rating
    // stays the same.
    EXPECT_EQ(reported, (QList<int>{1, 3, 5, 5, 0}));
    EXPECT_EQ(stars->accessibilityValue(), QStringLiteral("0 stars."));
    // Dragging within one star keeps the value as it is.
    stars->setValue(3.9f);
    // x 85 lies in the third star, and 3.9 already counts as three full stars, so the fraction
    // must not be cut to 3.0.
    finger_->tap(stars, Point(85, 15));
    EXPECT_FLOAT_EQ(stars->value(), 3.9f);
    // The star images are tagged from 1, so tag 3 is the last full star at a value of 3.9.
    auto* third = qobject_cast<ImageView*>(stars->viewWithTag(3));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->image().name(), QStringLiteral("fullstar.png"));
}

TEST_F(NowPlayingWidgets, TimesReadAsMinutesUpToAnHourAndWithHoursAbove)
{
    const struct {
        double value;
        // Fractions are cut, not rounded: 59.9 is 0:59. Exactly 3600 still reads as 60:00, and
        // hours begin at 3601. 3725 is one hour and 125 seconds, so 1:02:05.
        const char* shown;
    } cases[] = {{59.9, "0:59"}, {3600, "60:00"}, {3601, "1:00:01"}, {3725, "1:02:05"}, {-5, "0:00"}};
    NPUIProgressSlider slider(Rect(0, 0, 200, 20));
    // The range is wider than the values tried, so the slider passes -5 on unchanged and the 0:00
    // comes from the text's own lower bound.
    slider.setMaximumValue(5000);
    slider.setMinimumValue(-10);
    for (const auto& c : cases) {
        slider.setValue(float(c.value));
        EXPECT_EQ(slider.accessibilityValue(), QString::fromLatin1(c.shown)) << c.value;
    }
    // Two to the 40th does not fit in 32 bits. It is 305419896 whole hours with 2176 seconds left
    // over, which is 36:16.
    EXPECT_EQ(NPTimeText::text(int64_t(1) << 40), QStringLiteral("305419896:36:16"));
}

TEST_F(NowPlayingWidgets, SmallSlidersTellOnlyMutedFromTheRest)
{
    NPUISmallVolumeSlider small(Rect(0, 0, 100, 20));
    NPUISlider large(Rect(0, 0, 100, 20));
    small.visualize(NPUISlider::kMuteMixed);
    large.visualize(NPUISlider::kMuteMixed);
    // The small skin has no look of its own for mixed muting and keeps the normal thumb, while the
    // large one changes. Only full muting alters the small thumb.
    EXPECT_TRUE(small.currentThumbImage().sameAs(SliderSkin::small().thumb));
    EXPECT_TRUE(large.currentThumbImage().sameAs(SliderSkin::large().thumbMixed));
    small.visualize(NPUISlider::kMuteOn);
    EXPECT_TRUE(small.currentThumbImage().sameAs(SliderSkin::small().thumbMuted));
}

TEST_F(NowPlayingWidgets, TheSystemVolumeSliderShowsItsLevelWhileSliding)
{
    auto* mp = new NPUIMPSlider(Rect(20, 200, 280, 30));
    auto* overlay = new View(Rect(100, 150, 80, 40));
    auto* level = new Label(Rect(0, 0, 80, 40));
    overlay->addSubview(level);
    overlay->setHidden(true);
    window_->addSubview(overlay);
    window_->addSubview(mp);
    mp->setLevelDisplay(overlay);
    mp->setLevelText(level);
    finger_->press(mp->slider(), Point(140, 15));
    EXPECT_FALSE(overlay->isHidden());
    finger_->moveTo(mp->slider(), Point(210, 15));
    // The expected text is worked out from the slider's own value, as a whole percentage, so the
    // test does not depend on how a finger position maps to a level.
    EXPECT_EQ(level->text(), QString::number(double(mp->slider()->value() * 100), 'f', 0));
    finger_->release(mp->slider(), Point(210, 15));
    EXPECT_TRUE(overlay->isHidden());
    // Without a level display sliding shows nothing extra: no view comes up, the other slider's stays hidden.
    auto* bare = new NPUIMPSlider(Rect(20, 260, 280, 30));
    window_->addSubview(bare);
    // Every view on screen: not hidden, not faded out, nor inside one that is.
    const std::function<void(View*, QList<View*>&)> collect = [&](View* v, QList<View*>& out) {
        if (v->isHidden() || v->alpha() <= 0)
            return;
        out << v;
        for (View* sub : v->subviews())
            collect(sub, out);
    };
    const auto shown = [&] {
        QList<View*> out;
        collect(window_.get(), out);
        return out;
    };
    // The list holds the views themselves in order, so a view that appeared, vanished or changed
    // places would make the comparison fail.
    const QList<View*> before = shown();
    const QString levelBefore = level->text();
    const float valueBefore = bare->slider()->value();
    Slider* inner = bare->slider();
    // The press is aimed at the thumb's centre, worked out from the current value, because where
    // the thumb stands depends on the level at that moment.
    const Point thumb = inner->thumbRectForBounds(inner->bounds(), inner->trackRectForBounds(inner->bounds()), inner->value()).center();
    finger_->press(inner, thumb);
    finger_->moveTo(inner, thumb - Point(100, 0));
    // Without this check the comparisons around it would also pass if the drag had missed the
    // slider.
    EXPECT_NE(bare->slider()->value(), valueBefore) << "the finger moved the slider";
    EXPECT_EQ(shown(), before) << "while sliding";
    finger_->release(inner, thumb - Point(100, 0));
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(level->text(), levelBefore);
    EXPECT_EQ(bare->levelDisplay(), nullptr);
}

TEST_F(NowPlayingWidgets, TheTitleSpeaksArtistTrackAndAlbum)
{
    NPUITitle title(Rect(0, 0, 300, 60));
    title.artist()->setText(QStringLiteral("Orchestra"));
    title.track()->setText(QStringLiteral("I. Allegro"));
    // With the album empty, the word "from" is left out too, so nothing dangles at the end of the
    // spoken text.
    EXPECT_EQ(title.accessibilityLabel(), QStringLiteral("Orchestra. I. Allegro"));
    title.album()->setText(QStringLiteral("Symphony in A 440"));
    // The same title object is asked again after only the album label was set, so the spoken text
    // must follow the labels and not keep its first form.
    EXPECT_EQ(title.accessibilityLabel(), QStringLiteral("Orchestra. I. Allegro from Symphony in A 440"));
}
