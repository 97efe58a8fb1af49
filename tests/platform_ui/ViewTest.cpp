// Views: frames in points, tags, subview order, the class search, hit testing and autoresizing.
#include "UiTestSupport.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"
#include "Screen.h"
#include "ViewController.h"

using namespace ui_test;

namespace {
class ViewTest : public UiTest {};

// A view of a kind of its own, to be found among others.
class Marker : public View {
public:
    explicit Marker(int tag) { setTag(tag); }
};
// Exists to show that a search for the base class also accepts a derived one.
class SpecialMarker : public Marker {
public:
    explicit SpecialMarker(int tag) : Marker(tag) {}
};
}

TEST_F(ViewTest, FindSubviewOfClassSearchesInsideTheFirstSubviewBeforeTheNextSibling)
{
    View root(Rect(0, 0, 100, 100));
    auto* first = new View(Rect(0, 0, 10, 10));
    auto* grandchild = new Marker(1);
    auto* second = new Marker(2);
    root.addSubview(first);
    first->addSubview(grandchild);
    root.addSubview(second);

    // The second marker is a direct child and the first lies a level deeper. A search level by
    // level would return the second; going depth first returns the grandchild.
    EXPECT_EQ(root.findSubviewOfClass<Marker>(), grandchild);
    // A subclass counts, and the view itself is never returned.
    auto* special = new SpecialMarker(3);
    // Index 0 puts it ahead of the grandchild, so it is met first and becomes the new answer.
    first->insertSubview(special, 0);
    EXPECT_EQ(root.findSubviewOfClass<Marker>(), special);
    // It is a Marker itself but has no subviews, hence null.
    EXPECT_EQ(special->findSubviewOfClass<Marker>(), nullptr);
    EXPECT_EQ(root.findSubviewOfClass<Label>(), nullptr);
}

TEST_F(ViewTest, ViewWithTagFindsItselfOrTheFirstDescendantDepthFirst)
{
    View root;
    // The root has a tag of its own because this search, unlike the one by class, starts with the
    // view it is called on.
    root.setTag(-1);
    auto* a = new View();
    auto* b = new View();
    b->setTag(7);
    auto* c = new View();
    c->setTag(7);
    root.addSubview(a);
    a->addSubview(b);
    root.addSubview(c);
    EXPECT_EQ(root.viewWithTag(-1), &root);
    // Both b and c carry 7. The whole subtree of a is searched before its sibling c, so b wins
    // although it lies deeper.
    EXPECT_EQ(root.viewWithTag(7), b);
    EXPECT_EQ(root.viewWithTag(99), nullptr);
}

TEST_F(ViewTest, SubviewOrderFollowsAddInsertBringAndSend)
{
    View root;
    auto* a = new View();
    auto* b = new View();
    auto* c = new View();
    root.addSubview(a);
    root.addSubview(b);
    // The list runs from back to front, so index 0 is behind everything.
    root.insertSubview(c, 0);
    EXPECT_EQ(root.subviews(), (QList<View*>{c, a, b}));
    root.bringSubviewToFront(c);
    EXPECT_EQ(root.subviews(), (QList<View*>{a, b, c}));
    root.sendSubviewToBack(b);
    EXPECT_EQ(root.subviews(), (QList<View*>{b, a, c}));
    // A view that is already a subview is moved, not listed twice: b leaves the back and lands
    // directly above a.
    root.insertSubviewAboveSubview(b, a);
    EXPECT_EQ(root.subviews(), (QList<View*>{a, b, c}));
    // Adding a subview again moves it to the front.
    root.addSubview(a);
    EXPECT_EQ(root.subviews(), (QList<View*>{b, c, a}));
    b->removeFromSuperview();
    EXPECT_EQ(root.subviews(), (QList<View*>{c, a}));
    EXPECT_EQ(b->superview(), nullptr);
    delete b;  // taken out, it is the caller's
}

TEST_F(ViewTest, FramesInPointsMapToPixelsByTheScale)
{
    // The scale is shared by the whole process, so it is put back at the end. The checks between
    // are of the kind that continue after a failure, so the restoring line is still reached.
    const qreal old = Screen::scale();
    Screen::setScale(2);
    View root(Rect(0, 0, 100, 100));
    auto* child = new View(Rect(10.5, 20, 30, 40));
    root.addSubview(child);
    // At scale 2, 10.5 points become 21 pixels and 30 become 60. The half point is a whole pixel
    // here, so the frame reads back without rounding.
    EXPECT_EQ(child->geometry(), QRect(21, 40, 60, 80));
    EXPECT_EQ(child->frame(), Rect(10.5, 20, 30, 40));
    // The child's origin is added: 10.5 + 1 and 20 + 2.
    EXPECT_EQ(child->convertPointToView(Point(1, 2), &root), Point(11.5, 22));
    Screen::setScale(old);
}

TEST_F(ViewTest, AutoresizingSharesTheChangeAmongFlexibleParts)
{
    View root(Rect(0, 0, 100, 100));
    auto* fill = new View(Rect(10, 10, 80, 80));
    fill->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    auto* pinnedRight = new View(Rect(80, 0, 20, 20));
    pinnedRight->setAutoresizingMask(View::FlexibleLeftMargin);
    auto* fixed = new View(Rect(0, 0, 20, 20));
    root.addSubview(fill);
    root.addSubview(pinnedRight);
    root.addSubview(fixed);
    // The width grows by 100 and the height by 50. The filling view takes both, 80 to 180 and 80
    // to 130; the pinned one gives the 100 to its left margin, moving x from 80 to 180. Masks and
    // subviews must be in place before this call.
    root.setFrame(Rect(0, 0, 200, 150));
    EXPECT_EQ(fill->frame(), Rect(10, 10, 180, 130));
    EXPECT_EQ(pinnedRight->frame(), Rect(180, 0, 20, 20));
    EXPECT_EQ(fixed->frame(), Rect(0, 0, 20, 20));
}

TEST_F(ViewTest, HitTestSkipsHiddenTransparentAndNonInteractiveViews)
{
    View root(Rect(0, 0, 100, 100));
    auto* back = new View(Rect(0, 0, 100, 100));
    auto* front = new View(Rect(0, 0, 50, 50));
    root.addSubview(back);
    root.addSubview(front);
    // Both contain the point; the one added last is on top and wins.
    EXPECT_EQ(root.hitTest(Point(10, 10)), front);
    front->setHidden(true);
    EXPECT_EQ(root.hitTest(Point(10, 10)), back);
    // Each condition is undone before the next is set, so that every check rests on a single
    // cause.
    front->setHidden(false);
    front->setAlpha(0);
    EXPECT_EQ(root.hitTest(Point(10, 10)), back);
    front->setAlpha(1);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root.hitTest(Point(10, 10)), back);
    // A point outside the root gives null, not the root itself.
    EXPECT_EQ(root.hitTest(Point(200, 10)), nullptr);
    // Labels and image views let touches through unless told otherwise.
    auto* label = new Label(Rect(60, 60, 20, 20));
    root.addSubview(label);
    // The label lies on top here, and the front view ends at 50, so only the back view can answer.
    EXPECT_EQ(root.hitTest(Point(65, 65)), back);
}

TEST_F(ViewTest, SubviewsAddedToAFadedViewFadeWithIt)
{
    auto* bar = new View(Rect(0, 0, 100, 40));
    window_->addSubview(bar);
    // Faded before the item exists, so the item must take on the fading when it is added.
    bar->setAlpha(0);
    auto* item = new View(Rect(10, 10, 20, 20));
    item->setBackgroundColor(QColor(255, 0, 0));
    bar->addSubview(item);
    // Lets pending layout and events run first, so that the grab shows the current state.
    settle();
    const QImage shot = window_->grab(QRect(QPoint(0, 0), window_->size())).toImage();
    // Taken once and used for both pictures, as nothing moves between them.
    const QPointF centre = item->globalPixelsFromPoint(Point(10, 10));
    const QColor seen = shot.pixelColor(window_->mapFromGlobal(centre.toPoint()));
    EXPECT_NE(seen, QColor(255, 0, 0)) << "a subview of a view at alpha 0 is not seen";
    bar->setAlpha(1);
    settle();
    const QImage shown = window_->grab(QRect(QPoint(0, 0), window_->size())).toImage();
    // Seeing red at the same pixel also proves that the first check looked at the right place.
    EXPECT_EQ(shown.pixelColor(window_->mapFromGlobal(centre.toPoint())), QColor(255, 0, 0));
}

TEST_F(ViewTest, ARemovedFirstResponderGivesUpFirstResponder)
{
    class Responder : public View {
    public:
        // The view has to agree before it can be made first responder.
        bool canBecomeFirstResponder() const override { return true; }
    };
    auto* r = new Responder();
    window_->addSubview(r);
    // Stops the test on failure, since giving up the role means nothing if it was never held.
    ASSERT_TRUE(r->becomeFirstResponder());
    EXPECT_EQ(window_->firstResponder(), r);
    // The view is still alive at the check below, so the window has to let go of it on removal and
    // not only on destruction.
    r->removeFromSuperview();
    EXPECT_EQ(window_->firstResponder(), nullptr);
    delete r;
}

TEST_F(ViewTest, TheWindowHasThePhoneOrTabletSizeInPoints)
{
    EXPECT_EQ(window_->frame().size(), Size(320, 480));
    // The top 20 points are left out: 480 - 20 = 460, and for the tablet 1024 - 20 = 1004.
    EXPECT_EQ(window_->applicationFrame(), Rect(0, 20, 320, 460));
    // Set before the second window is made, which takes its size from it.
    Screen::setIdiom(Screen::Idiom::Tablet);
    Window tablet;
    EXPECT_EQ(tablet.frame().size(), Size(768, 1024));
    EXPECT_EQ(tablet.applicationFrame(), Rect(0, 20, 768, 1004));
    Screen::setIdiom(Screen::Idiom::Phone);
}

TEST_F(ViewTest, ImagesOfTheApplicationAreFoundByTheirNames)
{
    const Image thumb = Image::named(QStringLiteral("HandleGr.png"));
    // A missing image comes back as a null one, so the size is compared only after this has
    // passed.
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), Size(23, 23));
    EXPECT_TRUE(Image::named(QStringLiteral("no_such_image.png")).isNull());
}

namespace {
// Gives a fixed answer to the question whether it may turn, and writes both rotation callbacks
// into one list so that their order can be checked too.
class Turning : public ViewController {
public:
    explicit Turning(bool turns, QObject* parent) : ViewController(parent), turns_(turns) {}
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return turns_; }
    void willRotateToInterfaceOrientation(Orientation o, double) override { log << QStringLiteral("will %1").arg(int(o)); }
    void didRotateFromInterfaceOrientation(Orientation o) override { log << QStringLiteral("did from %1").arg(int(o)); }
    QStringList log;

private:
    bool turns_;
};
}

TEST_F(ViewTest, TurningTheWindowAsksTheScreenAndLaysItOutInLandscape)
{
    // The window is the parent, so the controller is freed with it.
    auto* stubborn = new Turning(false, window_.get());
    window_->setRootViewController(stubborn);
    // A refusal shows twice: the call returns false and the orientation stays as it was.
    EXPECT_FALSE(window_->rotate(Window::Orientation::LandscapeLeft));
    EXPECT_EQ(window_->orientation(), Window::Orientation::Portrait);

    auto* willing = new Turning(true, window_.get());
    window_->setRootViewController(willing);
    EXPECT_TRUE(window_->rotate(Window::Orientation::LandscapeLeft));
    EXPECT_EQ(window_->frame().size(), Size(480, 320));
    // The sides have swapped to 480 by 320, and the top 20 points are still kept free, which
    // leaves a height of 300.
    EXPECT_EQ(willing->view()->frame(), Rect(0, 20, 480, 300));
    EXPECT_EQ(willing->interfaceOrientation(), Window::Orientation::LandscapeLeft);
    // The first callback receives the orientation being turned to, the second the one that was
    // left.
    EXPECT_EQ(willing->log, (QStringList{"will 4", "did from 1"}));
    // Replacing the root controller also takes the old one's view out of the window.
    EXPECT_TRUE(stubborn->view()->superview() == nullptr);
}
