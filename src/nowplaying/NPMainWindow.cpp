/*
 * Creates the Now Playing screen in code. load makes the controller, and build lays out a 320 by
 * 416 root and stores the views in the controller's outlets o_. The pager, the dots strip, the
 * volume strip and the landscape band go onto the root in that order, so later ones lie above
 * earlier ones. The front page's labels, toggle, progress and rating overlays and the main menu
 * button get no parent here, because they belong to other containers.
 */
#include "NPMainWindow.h"

#include "Button.h"
#include "Color.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "NPUIMultiStateButton.h"
#include "NPUIPager.h"
#include "NPUISliders.h"
#include "NPUIStars.h"
#include "NowPlayingViewController.h"

namespace {

// The size of the root. The strips are placed from its bottom edge: 416 - 82 puts the volume strip
// at y 334.
constexpr qreal kWidth = 320;
constexpr qreal kHeight = 416;
constexpr qreal kStripHeight = 82;
constexpr qreal kDotsHeight = 20;

// Long text first shrinks by up to two points, so a size 12 label goes down to 10 before it is
// cut. The label is added to the parent here, and frame is in the parent's coordinates.
Label* label(View* parent, const Rect& frame, qreal size, bool bold, const QColor& color,
             Label::TextAlignment alignment = Label::TextAlignment::Left)
{
    auto* l = new Label(frame);
    l->setFont(bold ? Font::boldSystemFontOfSize(size) : Font::systemFontOfSize(size));
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumFontSize(size - 2);
    l->setAutoresizingMask(View::FlexibleWidth);
    parent->addSubview(l);
    return l;
}

// The tag stays 0 unless the caller passes one; the two skip buttons in build do.
Button* imageButton(View* parent, const Rect& frame, const char* image, int tag = 0)
{
    auto* b = new Button(frame);
    b->setImage(Image::named(QString::fromLatin1(image)), Control::Normal);
    b->setShowsTouchWhenHighlighted(true);
    b->setTag(tag);
    parent->addSubview(b);
    return b;
}

// Adds no states or modes; the button is only created and placed here.
NPUIMultiStateButton* stateButton(View* parent, const Rect& frame)
{
    auto* b = new NPUIMultiStateButton(frame);
    parent->addSubview(b);
    return b;
}

}

NowPlayingViewController* NPMainWindow::load()
{
    auto* screen = new NowPlayingViewController();
    // Set before the screen is handed out, since a navigation controller looks at it when it
    // pushes the screen.
    screen->setHidesBottomBarWhenPushed(true);
    return screen;
}

// Fills s.o_ and returns the root without installing it as the screen's view. A second call would
// replace the outlets with new views.
View* NPMainWindow::build(NowPlayingViewController& s)
{
    NPMainWindowOutlets& o = s.o_;
    const QColor white(255, 255, 255);
    const QColor lightGrey = Color::white(0.75);
    auto* root = new View(Rect(0, 0, kWidth, kHeight));
    root->setBackgroundColor(QColor(0, 0, 0));
    root->setAutoresizesSubviews(true);

    // Added first, so the strips and the landscape band lie over the pages.
    o.scrollView = new NPUIPagesView(root->bounds());
    o.scrollView->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    root->addSubview(o.scrollView);

    // The front page's own views go onto its page view when the pager places it.
    o.playerName = new Label(Rect(10, 2, 300, 14));
    // The text lines stack without gaps: this one ends at 36, the artist at 52 and the album at
    // 68, just above the toggle and progress overlay at y 70.
    o.lTrack = new Label(Rect(10, 16, 300, 20));
    o.lArtist = new Label(Rect(10, 36, 300, 16));
    o.lAlbum = new Label(Rect(10, 52, 300, 16));

    // Runs from y 314 to 334, where the volume strip begins. The flexible top margin keeps it at
    // the bottom when the root's height changes.
    o.pageControlView = new View(Rect(0, kHeight - kStripHeight - kDotsHeight, kWidth, kDotsHeight));
    o.pageControlView->setAutoresizingMask(View::FlexibleWidth | View::FlexibleTopMargin);
    root->addSubview(o.pageControlView);
    // 100 wide from x 110, so it is centred in 320; the two flexible side margins keep it centred
    // at other widths.
    o.pageControl = new NPUIPageControl(Rect(kWidth / 2 - 50, 0, 100, kDotsHeight));
    o.pageControl->setAutoresizingMask(View::FlexibleLeftMargin | View::FlexibleRightMargin);
    o.pageControlView->addSubview(o.pageControl);

    o.volumeView = new View(Rect(0, kHeight - kStripHeight, kWidth, kStripHeight));
    o.volumeView->setBackgroundColor(Color::rgb255(23, 59, 102, 0.9));
    o.volumeView->setAutoresizingMask(View::FlexibleWidth | View::FlexibleTopMargin);
    root->addSubview(o.volumeView);
    // The tags tell the skip buttons apart: 2 for previous, 1 for next.
    o.skipPrev = imageButton(o.volumeView, Rect(20, 2, 50, 44), "prev.png", 2);
    o.modeButton = stateButton(o.volumeView, Rect(95, 2, 50, 44));
    o.skipNext = imageButton(o.volumeView, Rect(170, 2, 50, 44), "next.png", 1);
    o.powerButton = stateButton(o.volumeView, Rect(235, 2, 40, 44));
    o.rightButton = imageButton(o.volumeView, Rect(278, 2, 40, 44), "trash.png");
    o.volumeDownControl = imageButton(o.volumeView, Rect(4, 48, 34, 30), "volume_down.png");
    o.volumeUpControl = imageButton(o.volumeView, Rect(282, 48, 34, 30), "volume_up.png");
    // Has the same frame as the slider and is added before it, so the slider lies on top and takes
    // the touches.
    o.volumeRamp = new ImageView(Rect(40, 52, 240, 23));
    o.volumeRamp->setImage(Image::named(QStringLiteral("volume_ramp.png")));
    o.volumeView->addSubview(o.volumeRamp);
    o.volumeControl = new NPUISlider(Rect(40, 52, 240, 23));
    o.volumeControl->setMaximumValue(100);
    o.volumeView->addSubview(o.volumeControl);

    // The overlays of the front page, also placed on its page view.
    o.frontpageToggle = new Control(Rect(0, 70, kWidth, 240));
    o.progressOverlay = new View(Rect(0, 70, kWidth, 58));
    // Frames inside the overlay count from its own corner. Elapsed ends at 52, the slider spans 56
    // to 264 and the duration starts at 268, which leaves 4 points on either side of the slider.
    o.elapsed = label(o.progressOverlay, Rect(4, 4, 48, 16), 12, true, white, Label::TextAlignment::Right);
    o.progressSlider = new NPUIProgressSlider(Rect(56, 2, 208, 20));
    o.progressOverlay->addSubview(o.progressSlider);
    o.duration = label(o.progressOverlay, Rect(268, 4, 48, 16), 12, true, white);
    o.lNumTracks = label(o.progressOverlay, Rect(100, 28, 120, 16), 12, false, lightGrey, Label::TextAlignment::Center);
    o.repeatButton = stateButton(o.progressOverlay, Rect(10, 24, 40, 32));
    o.shuffleButton = stateButton(o.progressOverlay, Rect(270, 24, 40, 32));
    o.ratingOverlay = new View(Rect(60, 130, 200, 30));
    o.ratingStars = new NPUIStars(Rect(0, 0, 200, 30));
    o.ratingOverlay->addSubview(o.ratingStars);
    for (View* v : {o.progressOverlay, o.ratingOverlay})
        v->setHidden(true);

    // The landscape presentation, a band over the cover: texts, a progress bar, play/pause and home.
    o.landscapeOverlay = new View(Rect(0, 220, 480, 80));
    // Laid out 480 wide for the landscape screen, not for the 320 wide root, and kept hidden at
    // the start.
    o.landscapeOverlay->setHidden(true);
    o.landscapeOverlay->setBackgroundColor(Color::rgb255(23, 59, 102, 0.8));
    root->addSubview(o.landscapeOverlay);
    o.landscapeText = new View(Rect(0, 0, 430, 80));
    o.landscapeText->setIsAccessibilityElement(true);
    o.landscapeOverlay->addSubview(o.landscapeText);
    o.landscapeTitle = label(o.landscapeText, Rect(60, 4, 410, 22), 17, true, white);
    o.landscapeArtist = label(o.landscapeText, Rect(60, 28, 410, 18), 14, false, white);
    o.landscapeAlbum = label(o.landscapeText, Rect(60, 48, 410, 18), 14, false, lightGrey);
    // Lies on the last point of the 80 point band and starts with width 0, so it shows nothing
    // until it is given a width.
    o.landscapeBar = new View(Rect(0, 79, 0, 1));
    o.landscapeBar->setBackgroundColor(white);
    o.landscapeText->addSubview(o.landscapeBar);
    o.landscapeMode = stateButton(o.landscapeText, Rect(8, 16, 44, 44));
    o.landscapeHomeButton = imageButton(o.landscapeOverlay, Rect(436, 25, 40, 30), "home.png");

    o.mainMenuButton = new Button(Rect(0, 0, 50, 30));
    o.mainMenuButton->setImage(Image::named(QStringLiteral("home.png")), Control::Normal);

    // These labels have no parent yet, so they are styled here and not through label(). They keep
    // their size and lose the middle of a long text, which leaves its start and end readable.
    for (Label* l : {o.playerName, o.lTrack, o.lArtist, o.lAlbum}) {
        l->setTextColor(l == o.playerName || l == o.lAlbum ? lightGrey : white);
        l->setFont(l == o.lTrack ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(l == o.playerName ? 11 : 14));
        l->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
        l->setAutoresizingMask(View::FlexibleWidth);
    }
    return root;
}
