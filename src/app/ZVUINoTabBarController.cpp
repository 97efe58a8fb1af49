/*
 * Builds the large-screen shell as a header above a main area that holds the menu column and a
 * content navigation controller, and keeps the two in step. The list of entries and selectedIndex_
 * are the shared state: the menu reads the entries to draw its rows and reports a choice through
 * setSelectedIndex, which swaps the content's root screen and then marks the row. Methods that
 * change entries or selection first call view(), because the menu and content controllers exist
 * only after viewDidLoad. Frames come from applyLayout, run on appearing, on rotation and on
 * request.
 */
#include "ZVUINoTabBarController.h"

#include "Color.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationController.h"
#include "Screen.h"
#include "TableView.h"
#include "View.h"
#include "Window.h"
#include "ZVUISplitMenuMenuController.h"

namespace {
// Heights of the shell below the status bar, and widths of the content area.
constexpr qreal kPortraitHeight = 1004;
constexpr qreal kLandscapeHeight = 748;
constexpr qreal kPortraitContentWidth = 528;
// With the 240 points of the menu column the content widths fill 768 points in portrait (240 +
// 528) and 1024 in landscape (240 + 784).
constexpr qreal kLandscapeContentWidth = 784;
// As wide as the landscape content. In portrait, where the content is 528 wide, the picture
// reaches 256 points past its right edge.
const Rect kPlaceholderFrame(0, 0, 784, 922);

QColor edgeColor() { return Color::white(0.5, 0.5); }

void giveEdge(View* view)
{
    view->setBorderWidth(1);
    view->setBorderColor(edgeColor());
}
}

ZVUINoTabBarController::ZVUINoTabBarController(QObject* parent) : ViewController(parent), entries_(this) {}

ZVUINoTabBarController::~ZVUINoTabBarController() = default;

// Ignored once the view is loaded, since viewDidLoad is the one place that adds the item to the
// main area; a later item would be measured by applyLayout without being on screen.
void ZVUINoTabBarController::setMenuTopItem(View* item)
{
    if (!isViewLoaded())
        menuTopItem_ = item;
}

void ZVUINoTabBarController::setMenuBottomItem(View* item)
{
    if (!isViewLoaded())
        menuBottomItem_ = item;
}

void ZVUINoTabBarController::loadView()
{
    const Rect frame = Screen::applicationFrame();
    auto* root = new View(frame);
    root->setBackgroundColor(ZVUISplitMenuMenuController::menuColor());

    auto* header = new View(Rect(0, 0, frame.width(), kHeaderHeight));
    header->setAutoresizingMask(View::FlexibleWidth);
    header->setBackgroundColor(Color::barDefault());
    auto* title = new Label(header->bounds());
    title->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    title->setText(QStringLiteral("Kalvex VYX"));
    title->setFont(Font::boldSystemFontOfSize(20));
    title->setTextColor(QColor(255, 255, 255));
    title->setShadowColor(Color::white(0, 0.5));
    title->setTextAlignment(Label::TextAlignment::Center);
    header->addSubview(title);

    // The main area starts under the header, so the y values used in applyLayout count from the
    // header's lower edge and not from the top of the screen.
    auto* main = new View(Rect(0, kHeaderHeight, frame.width(), frame.height() - kHeaderHeight));
    main->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    root->addSubview(header);
    root->addSubview(main);
    // viewDidLoad uses mainView_ without a null test, so it has to be set here.
    headerView_ = header;
    mainView_ = main;
    setView(root);
}

ViewController* ZVUINoTabBarController::makePlaceholder()
{
    auto* placeholder = new ViewController(this);
    auto* content = new View(Rect(0, 0, kPortraitContentWidth, kPortraitHeight - kHeaderHeight));
    auto* picture = new ImageView(Image::named(kPlaceholderImage));
    picture->setFrame(kPlaceholderFrame);
    // The picture keeps its full size when the content area is resized for the other orientation.
    picture->setAutoresizingMask(View::AutoresizingNone);
    content->addSubview(picture);
    placeholder->setView(content);
    return placeholder;
}

void ZVUINoTabBarController::viewDidLoad()
{
    ViewController::viewDidLoad();
    View* main = mainView_.data();

    // Deleting a null pointer does nothing, so the first load passes straight through; if the view
    // is loaded again, the earlier controllers are replaced instead of piling up.
    delete dummyChild_.data();
    dummyChild_ = makePlaceholder();

    delete menuController_.data();
    menuController_ = new ZVUISplitMenuMenuController(this, this);
    main->addSubview(menuController_->view());

    delete intermediateNav_.data();
    // The placeholder must exist by now, because it is the root screen until setSelectedIndex puts
    // an entry in its place.
    intermediateNav_ = new NavigationController(dummyChild_, this);
    intermediateNav_->setNavigationBarHidden(true);
    main->addSubview(intermediateNav_->view());

    // Added after the menu, so the item lies over it where the two overlap by a point.
    if (View* top = menuTopItem_.data())
        main->addSubview(top);
    if (View* bottom = menuBottomItem_.data()) {
        main->addSubview(bottom);
        giveEdge(bottom);
        bottom->setBackgroundColor(ZVUISplitMenuMenuController::menuColor());
    }
    // The main area was added after the header and would otherwise be drawn above it.
    view()->bringSubviewToFront(headerView_);
    giveEdge(menuController_->view());
}

QList<ViewController*> ZVUINoTabBarController::visibleChildren() const
{
    QList<ViewController*> out;
    if (intermediateNav_)
        out.append(intermediateNav_.data());
    if (menuController_)
        out.append(menuController_.data());
    return out;
}

// ---- layouts --------------------------------------------------------------

void ZVUINoTabBarController::setupPortraitMode() { applyLayout(true); }

void ZVUINoTabBarController::setupLandscapeMode() { applyLayout(false); }

// Places menu, content and bottom item for one orientation. In portrait with a 44-point header, a
// top item 100 high and a bottom item 50 high, the menu starts at 99 and is 1004 - 44 - 99 + 2 -
// 50 = 813 high, so it ends at 912. The bottom item starts at 1004 - 44 - 50 = 910. Does nothing
// before the view is loaded.
void ZVUINoTabBarController::applyLayout(bool portrait)
{
    if (!isViewLoaded())
        return;
    const qreal S = portrait ? kPortraitHeight : kLandscapeHeight;
    const qreal W = portrait ? kPortraitContentWidth : kLandscapeContentWidth;
    const qreal H = headerView_ ? headerView_->frame().height() : 0;
    View* top = menuTopItem_.data();
    View* bottom = menuBottomItem_.data();

    // One point less than the top item's height, so the menu's border falls on the item's last
    // line.
    const qreal menuY = top ? top->frame().height() - 1 : 0;
    // The 2 extra points push the menu's lower border past the main area, or under the bottom item
    // when there is one.
    qreal menuHeight = S - H - menuY + 2;
    if (bottom)
        menuHeight -= bottom->frame().height();
    if (menuController_)
        menuController_->view()->setFrame(Rect(0, menuY, kMenuWidth, menuHeight));
    if (intermediateNav_)
        intermediateNav_->view()->setFrame(Rect(kMenuWidth, 0, W, S - H));
    if (bottom) {
        Rect f = bottom->frame();
        f.moveTop(S - H - f.height());
        bottom->setFrame(f);
    }
}

void ZVUINoTabBarController::viewWillAppear(bool animated)
{
    applyLayout(Window::isPortrait(interfaceOrientation()));
    ViewController::viewWillAppear(animated);
}

// The menu and the content are told by hand, after the new frames are set. The menu reloads its
// table in willRotateToInterfaceOrientation, so the row is selected again here.
void ZVUINoTabBarController::willAnimateRotationToInterfaceOrientation(Orientation orientation, double duration)
{
    applyLayout(Window::isPortrait(orientation));
    if (menuController_)
        menuController_->willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (intermediateNav_)
        intermediateNav_->willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (menuController_)
        menuController_->setSelectionForRow(selectedIndex_);
    ViewController* selected = selectedViewController();
    // The scroll is for a selected entry that the content really shows; with the placeholder or an
    // unlisted screen in place the table stays where it is.
    if (selected && selected == contentRoot() && menuController_) {
        if (TableView* table = menuController_->tableView())
            table->scrollToRowAtIndexPath(IndexPath(0, selectedIndex_), TableView::ScrollPosition::Middle, true);
    }
}

// ---- entries and selection ------------------------------------------------

QList<ViewController*> ZVUINoTabBarController::viewControllers() const { return liveObjects(viewControllers_); }

// The first screen of the content's own stack. An entry that is itself a navigation controller
// counts as that one screen, whatever it has pushed.
ViewController* ZVUINoTabBarController::contentRoot() const
{
    if (!intermediateNav_)
        return nullptr;
    const QList<ViewController*> stack = intermediateNav_->viewControllers();
    return stack.isEmpty() ? nullptr : stack.first();
}

ViewController* ZVUINoTabBarController::selectedViewController() const
{
    const QList<ViewController*> list = viewControllers();
    if (selectedIndex_ < 0 || selectedIndex_ >= list.size())
        return nullptr;
    return list.at(selectedIndex_);
}

// Shows an entry, or handles a repeated choice of the one already shown. An index outside the
// entries is ignored.
void ZVUINoTabBarController::setSelectedIndex(int index, bool andPopIfDuplicate)
{
    const QList<ViewController*> list = viewControllers();
    if (index < 0 || index >= list.size())
        return;
    view();
    ViewController* entry = list.at(index);
    // The index alone is not enough: selectedIndex_ starts at 0 while the placeholder is showing,
    // so the first call with 0 must still go on and install the entry.
    if (index == selectedIndex_ && entry == contentRoot()) {
        menuController_->setSelectionForRow(index);
        if (!andPopIfDuplicate)
            return;
        if (auto* nav = qobject_cast<NavigationController*>(entry)) {
            // A repeated choice of an entry with, say, three screens goes back to its first one.
            // With a single screen there is nothing to pop, so it gets its appearing step again.
            if (nav->viewControllers().size() > 1)
                nav->popToRootViewControllerAnimated(true);
            else
                nav->viewWillAppear(false);
        }
        return;
    }
    selectedIndex_ = index;
    intermediateNav_->setViewControllers({entry}, false);
    menuController_->setSelectionForRow(index);
    // The delegate hears of a new choice made in the menu, not of a selection set by code or of a
    // repeated choice, which has returned above.
    if (andPopIfDuplicate && delegate_)
        delegate_->tabBarControllerDidSelectViewController(this, entry);
}

void ZVUINoTabBarController::setViewControllers(const QList<ViewController*>& controllers, bool)
{
    view();
    QList<ViewController*> list;
    for (ViewController* vc : controllers) {
        if (vc)
            list.append(vc);
    }
    // The new entries are taken into keeping first and the dropped ones released last, after the
    // menu and the content have moved on to the new list.
    entries_.keep(list);
    if (list.isEmpty()) {
        viewControllers_.clear();
        selectedIndex_ = kNotFound;
        intermediateNav_->setViewControllers({dummyChild_.data()}, false);
        if (TableView* table = menuController_->tableView())
            table->reloadData();
        entries_.releaseAllBut(list);
        return;
    }
    // Must be read before viewControllers_ is cleared, as it looks the index up in the old list.
    ViewController* current = selectedViewController();
    int index = current ? int(list.indexOf(current)) : -1;
    // The selection follows the entry, then the position. With A, B, C and B selected, a new list
    // B, C gives 0; a list A, C lacks B and keeps index 1, which is C; a list of A alone falls
    // back to 0.
    if (index < 0)
        index = selectedIndex_ >= 0 && selectedIndex_ < list.size() ? selectedIndex_ : 0;
    viewControllers_.clear();
    for (ViewController* vc : list)
        viewControllers_.append(vc);
    // The table must know the new rows before setSelectedIndex selects one of them.
    if (TableView* table = menuController_->tableView())
        table->reloadData();
    setSelectedIndex(index);
    entries_.releaseAllBut(list);
}

// A listed controller is selected as usual. One that is not listed is shown in the content area
// with no row marked; null is ignored.
void ZVUINoTabBarController::setSelectedViewController(ViewController* controller)
{
    if (!controller)
        return;
    const QList<ViewController*> list = viewControllers();
    if (const int index = int(list.indexOf(controller)); index >= 0) {
        setSelectedIndex(index);
        return;
    }
    view();
    intermediateNav_->setViewControllers({controller}, false);
    // Uses the old index to take the mark off its row, so it has to come before the index is
    // reset.
    if (selectedIndex_ >= 0 && selectedIndex_ < list.size()) {
        if (TableView* table = menuController_->tableView())
            table->deselectRowAtIndexPath(IndexPath(0, selectedIndex_), true);
    }
    selectedIndex_ = kNotFound;
}
