// The Now Playing screen: set-up, the circular pager, the navigation and
// edit buttons, the front page's gestures, the landscape presentation and
// the life cycle.
#include "NowPlayingViewController.h"

#include "Animation.h"
#include "Application.h"
#include "AppDelegate.h"
#include "NPText.h"
#include "AppScreenDelegate.h"
#include "AppStateKeys.h"
#include "BVBaseDelegate.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "Log.h"
#include "NPMainWindow.h"
#include "NowPlayingClassState.h"
#include "NPUIArtworkView.h"
#include "NPUIBackButton.h"
#include "NPUIFrontPageController.h"
#include "NPUIMultiStateButton.h"
#include "NPUIPager.h"
#include "NPUIPlaylist.h"
#include "NPUISliders.h"
#include "NPUIStars.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "BVTableView.h"
#include "MPRootView.h"
#include "NPUIMultiPlayer.h"
#include "NowPlayingSeams.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "ServerEvents.h"
#include "SystemVolume.h"
#include "TableViewControllerZorvo.h"
#include "ZVImageControl.h"
#include "ZVImageLoader.h"
#include "ZVPlayer.h"
#include "ZVSyncedPlaylist.h"

#include <cmath>

namespace {
// Scheduler files each pending call under its owner and one of these names, so a method can cancel
// or test one call and leave the others running.
const QString kSecondsTimer = QStringLiteral("secondsTrigger");
const QString kGoHome = QStringLiteral("doGoHome");
const QString kContextMenu = QStringLiteral("doContextMenu");


// Wraps a slot number onto a page index. The second modulo is needed because % keeps the sign in
// C++: with 3 pages, slot -1 gives -1, then 2, then page 2, while slot 3 gives page 0. An empty
// list gives 0, which avoids a division by zero.
int pageOf(int slot, int n) { return n == 0 ? 0 : ((slot % n) + n) % n; }

// Returns the touch's identifier and not a pointer, so a press can be remembered after its event
// has gone. A null event or one without touches gives nullopt.
std::optional<quint64> touchOf(const Event* event)
{
    const Touch* t = event ? event->allTouches().anyObject() : nullptr;
    if (!t)
        return std::nullopt;
    return t->identifier();
}

// Gives null both for a null page and for a page that does not implement ZVNowPlayingPage, so one
// test at the caller covers the two cases.
ZVNowPlayingPage* pageProtocol(ViewController* page) { return dynamic_cast<ZVNowPlayingPage*>(page); }
}

NowPlayingViewController::NowPlayingViewController(QObject* parent) : ViewController(parent)
{
    setTitle(npText("NOW_PLAYING", "Now Playing"));
}

// Timers, player and server notifiers, observers and the remote-control receiver all hold this
// object, and several of them hold lambdas that capture it. They are withdrawn first, so that none
// can call back while the pages are being deleted.
NowPlayingViewController::~NowPlayingViewController()
{
    Scheduler::instance().cancelAll(this);
    ZVPlayer::unregisterNotifiersForTarget(this);
    ZVServer::unregisterNotifiersForTarget(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    RemoteControl::shared().setReceiver(nullptr, nullptr);
    // Pages whose parent is this screen are deleted now, while its members still exist; the
    // QObject base would delete them only after those members were gone. A page with another
    // parent is left to that parent, and one already destroyed reads as null through its QPointer.
    for (const QPointer<ViewController>& page : pages_) {
        if (page && page->parent() == this)
            delete page.data();
    }
}

QList<ViewController*> NowPlayingViewController::pageViewControllers() const { return liveObjects(pages_); }

// viewDidLoad uses the pointers in o_ without null checks, so they must be set by the time this
// build has finished.
void NowPlayingViewController::loadView() { setView(NPMainWindow::build(*this)); }

// The order of the steps matters: the pages must exist before the pager places them, and the
// artwork before layoutMainArtwork, which returns early without it. update_all comes near the end,
// when the views, button modes and current player are in place.
void NowPlayingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // 1. Portrait; no tab bar, no standard back button; the edit button is ours.
    orientation_ = Orientation::Portrait;
    setHidesBottomBarWhenPushed(true);
    navigationItem()->setHidesBackButton(true);
    makeNavigationBarOpaque();
    editItem_ = new BarButtonItem(npText("EDIT", "Edit"), BarButtonItem::Style::Bordered, Action(this, &NowPlayingViewController::doToggleEdit), this);
    auto* menuItem = new BarButtonItem(o_.mainMenuButton, this);
    navigationItem()->setLeftBarButtonItem(menuItem);
    // Touch-down starts the hold timer in goHome and either kind of touch-up ends the press in
    // goBack. Releasing outside the button counts too, so a finger that slides off still cancels
    // the timer.
    o_.mainMenuButton->addTarget(Action(this, &NowPlayingViewController::goHome), Control::TouchDown);
    o_.mainMenuButton->addTarget(Action(this, &NowPlayingViewController::goBack), Control::TouchUpInside | Control::TouchUpOutside);

    // 2. The overlays' look.
    const QColor overlay = Color::rgb255(23, 59, 102, 0.8);
    o_.progressOverlay->setBackgroundColor(overlay);
    o_.ratingOverlay->setBackgroundColor(overlay);
    landscapeOverlayOn_ = true;
    o_.frontpageToggle->setAccessibilityValue(QStringLiteral("Overlay hidden"));
    o_.frontpageToggle->addTarget(Action(this, &NowPlayingViewController::triggerContextMenu), Control::TouchDown);
    o_.frontpageToggle->addTarget(Action(this, &NowPlayingViewController::doToggleOverlays), Control::TouchUpInside);

    // 3. The pages.
    playersPage_ = new NPUIMultiPlayer(this);
    rootView_ = new MPRootView(playersPage_, this);
    frontPage_ = new NPUIFrontPageController(this);
    playlistPage_ = new NPUIPlaylist(this, this);
    pages_ = {rootView_, frontPage_, playlistPage_};
    // The labels, the toggle and both overlays become subviews of the front page, so they travel
    // with it when the pager scrolls.
    View* front = frontPage_->view();
    for (View* v : {static_cast<View*>(o_.playerName), static_cast<View*>(o_.lTrack), static_cast<View*>(o_.lArtist),
                    static_cast<View*>(o_.lAlbum), static_cast<View*>(o_.frontpageToggle), o_.progressOverlay, o_.ratingOverlay})
        front->addSubview(v);

    // 4. The pager: one slot on each side for the wrap.
    NPUIPagesView* pager = o_.scrollView;
    pager->setPagingEnabled(true);
    pager->setShowsHorizontalScrollIndicator(false);
    pager->setShowsVerticalScrollIndicator(false);
    pager->setScrollsToTop(true);
    pager->setBounces(false);
    // Slot s lies at x = (s + 1) * width, which leaves room for slot -1 at 0 and for one slot
    // after the last page. Three pages of 320 make a content width of 1600. kNumPages has to agree
    // with the number of entries in pages_, because the wrap arithmetic counts pages_.
    pager->setContentSize(Size((kNumPages + 2) * pageWidth(), pager->frame().height()));
    pager->setScrollDelegate(this);
    for (int slot = 0; slot < kNumPages; ++slot)
        loadScrollViewWithPage(slot);
    o_.pageControl->setNumberOfPages(kNumPages);
    // Set before the offset moves to 2 * width, so that a scroll callback from that move finds
    // page 1 already current and sends the pages no appearance calls.
    o_.pageControl->setCurrentPage(1);
    o_.pageControl->setPageViewControllers(pageViewControllers());
    o_.pageControl->addTarget(Action(this, &NowPlayingViewController::changePage), Control::ValueChanged);

    // 5. Page 1 first.
    pager->setContentOffset(Point(2 * pageWidth(), 0));

    // 6. The volume slider's double tap mutes; spoken labels.
    o_.volumeControl->zvAddTarget(Action(this, &NowPlayingViewController::doMute), Control::TouchDown);
    o_.volumeControl->addTarget(Action(this, &NowPlayingViewController::doVolume), Control::ValueChanged);
    o_.volumeUpControl->addTarget(Action(this, &NowPlayingViewController::doVolumeUp), Control::TouchDown);
    o_.volumeDownControl->addTarget(Action(this, &NowPlayingViewController::doVolumeDown), Control::TouchDown);
    // Seeking waits for the finger to lift, inside or outside the slider, so a drag leads to one
    // gotoTime and not to one for each movement.
    o_.progressSlider->addTarget(Action(this, &NowPlayingViewController::gotoTime), Control::TouchUpInside | Control::TouchUpOutside);
    o_.ratingStars->setTarget(Action(this, &NowPlayingViewController::starsSelected));
    o_.skipNext->addTarget(Action(this, &NowPlayingViewController::doSkip), Control::TouchUpInside);
    o_.skipPrev->addTarget(Action(this, &NowPlayingViewController::doSkip), Control::TouchUpInside);
    o_.rightButton->addTarget(Action(this, &NowPlayingViewController::trashList), Control::TouchUpInside);
    o_.landscapeHomeButton->addTarget(Action(this, &NowPlayingViewController::landscapeHome), Control::TouchUpInside);
    o_.volumeControl->setAccessibilityLabel(npText("VOLUME", "Volume"));
    o_.progressSlider->setAccessibilityLabel(npText("PROGRESS_BAR", "Progress Bar"));
    o_.progressSlider->setAccessibilityHint(QStringLiteral("Doble tap and hold. Then move left or right to change the position within the song"));
    o_.skipNext->setAccessibilityLabel(npText("NEXT", "Next"));
    o_.skipPrev->setAccessibilityLabel(npText("PREVIOUS", "Previous"));
    o_.rightButton->setAccessibilityLabel(npText("CLEAR_PLAYLIST", "Clear Playlist"));
    o_.landscapeHomeButton->setAccessibilityLabel(npText("HOME", "Home"));
    o_.lNumTracks->setAccessibilityHint(npText("TRACK_NUMBER", "Track Number"));
    o_.elapsed->setAccessibilityHint(npText("ELAPSED", "Elapsed Time"));
    o_.duration->setAccessibilityHint(npText("LENGTH", "Duration"));
    setMainMenuLabel();

    // 7. The buttons' states.
    installButtonStates();

    // 8. Player and server events; the elapsed-time tick.
    ZVPlayer::registerPlayerNotifier(this, PlayerEvent::CurrentPlayerChanged | PlayerEvent::PlayerRemoved);
    ZVServer::registerServerNotifier(this, ServerEvent::CurrentServerChanged);
    startSecondsTimer();

    // 9. Settings, the system volume and the players page's button.
    useSyncedControls_ = !AppDelegate::shared().boolAppStateForKey(AppStateKey::noSyncControl);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // These lambdas capture this object; the removeObserver call in the destructor is what keeps
    // them from outliving it.
    center.addObserver(this, QStringLiteral("ZorvoBoolSettingChanged"), nullptr, [this](const Notification& n) { zvSettingChanged(n); });
    center.addObserver(this, QString(SystemVolume::notificationName), nullptr, [this](const Notification& n) { avVolumeChanged(n); });
    center.addObserver(this, QStringLiteral("ZorvoMainMenuButtonChanged"), nullptr, [this](const Notification&) { setMainMenuLabel(); });
    RemoteControl::shared().setReceiver(this, [this](const RemoteControlEvent& e) { remoteControlReceivedWithEvent(e); });

    // 10. The current player, if any.
    if (ZVPlayer* p = ZVPlayer::currentPlayer()) {
        visiblePlayer_ = p;
        registerObservers();
    }

    // 11. The cover and its reflection, under the pager.
    artwork_ = new ZVImageControl(Rect(0, 0, 480, 480));
    artwork_->setContentMode(View::ContentMode::ScaleAspectFit);
    artwork_->addTarget(Action(this, &NowPlayingViewController::toggleLandscapeOverlay), Control::TouchUpInside);
    view()->addSubview(artwork_);
    // In portrait the cover fills y 0 to 320, so starting at 334 leaves a gap of 14 above the
    // reflection.
    mirrorImage_ = new NPUIArtworkView(Rect(0, 334, 320, 320));
    mirrorImage_->setAutoresizingMask(View::AutoresizingNone);
    mirrorImage_->setContentMode(View::ContentMode::ScaleAspectFit);
    mirrorImage_->setUserInteractionEnabled(false);
    mirrorImage_->setAlpha(0.35);
    view()->addSubview(mirrorImage_);
    mirrorImage_->setHidden(false);
    mirrorImage_->setFlipped(true);
    picSize_ = 320;
    // The cover goes to the back first and the reflection second, which leaves the reflection
    // lowest and the cover just above it, both under the pager.
    view()->sendSubviewToBack(artwork_);
    view()->sendSubviewToBack(mirrorImage_);
    layoutMainArtwork();

    // What the player shows now, before its first change.
    update_all();
    // 12.
    AppScreenDelegate::setFinishedLaunchingInPortrait();
}

// Within one button every state shares the same action, so changing the mode swaps the picture but
// not the handler. The mode names are the keys by which later code selects a state, so they must
// match the strings passed to setMode. Repeat and shuffle are given no starting mode here.
void NowPlayingViewController::installButtonStates()
{
    NPUIMultiStateButton* mode = o_.modeButton;
    mode->addStateWithMode("play", Action(this, &NowPlayingViewController::doPlayPause), Image::named(QStringLiteral("PlayHD.png")));
    mode->addStateWithMode("pause", Action(this, &NowPlayingViewController::doPlayPause), Image::named(QStringLiteral("PauseHD.png")));
    mode->setMode("play");
    mode->setAccessibilityLabel(npText("PLAY", "Play"), Value("play"));
    NPUIMultiStateButton* landscape = o_.landscapeMode;
    landscape->addStateWithMode("play", Action(this, &NowPlayingViewController::doPlayPause), Image::named(QStringLiteral("play75.png")));
    landscape->addStateWithMode("pause", Action(this, &NowPlayingViewController::doPlayPause), Image::named(QStringLiteral("pause75.png")));
    landscape->setMode("play");
    NPUIMultiStateButton* power = o_.powerButton;
    power->addStateWithMode("off", Action(this, &NowPlayingViewController::doPower), Image::named(QStringLiteral("defaultOff.png")));
    power->addStateWithMode("on", Action(this, &NowPlayingViewController::doPower), Image::named(QStringLiteral("defaultOn.png")));
    power->addStateWithMode("undef", Action(this, &NowPlayingViewController::doPower), Image::named(QStringLiteral("powermixed.png")));
    power->setMode("off");
    power->setAccessibilityLabel(npText("POWER", "Power"), Value("off"));
    NPUIMultiStateButton* repeat = o_.repeatButton;
    repeat->addStateWithMode("none", Action(this, &NowPlayingViewController::doRepeat), Image::named(QStringLiteral("repeat_off.png")));
    repeat->addStateWithMode("song", Action(this, &NowPlayingViewController::doRepeat), Image::named(QStringLiteral("repeat_on_1.png")));
    repeat->addStateWithMode("playlist", Action(this, &NowPlayingViewController::doRepeat), Image::named(QStringLiteral("repeat_on.png")));
    NPUIMultiStateButton* shuffle = o_.shuffleButton;
    shuffle->addStateWithMode("none", Action(this, &NowPlayingViewController::doShuffle), Image::named(QStringLiteral("shuffle_off.png")));
    shuffle->addStateWithMode("albums", Action(this, &NowPlayingViewController::doShuffle), Image::named(QStringLiteral("shuffle_on_disc.png")));
    shuffle->addStateWithMode("songs", Action(this, &NowPlayingViewController::doShuffle), Image::named(QStringLiteral("shuffle_on.png")));
}

// --- Operations for other parts -------------------------------------------------------------------

void NowPlayingViewController::goToPage(const QString& name)
{
    // The page control is set first because changePage reads its target from there. The null
    // sender leaves pageControlUsed_ as it was, so this does not silence the scroll handler. An
    // unknown name changes nothing.
    for (int i = 0; i < pages_.size(); ++i) {
        const ZVNowPlayingPage* page = pageProtocol(pages_.at(i));
        if (page && page->pageName() == name) {
            o_.pageControl->setCurrentPage(i);
            changePage(nullptr);
            return;
        }
    }
}

void NowPlayingViewController::reInit()
{
    // The players page's texts come from the string table too.
    if (playersPage_ && playersPage_->isViewLoaded() && playersPage_->tableView())
        playersPage_->tableView()->reloadData();
}

// Stops the elapsed-time tick and lets the playlist page stop its own work; wakeup is the
// counterpart. The hold timers are not cancelled here.
void NowPlayingViewController::suspend()
{
    Scheduler::instance().cancel(this, kSecondsTimer);
    if (playlistPage_)
        playlistPage_->suspend();
}

// Can follow viewDidLoad without a suspend in between, since startSecondsTimer leaves a running
// tick alone.
void NowPlayingViewController::wakeup()
{
    startSecondsTimer();
    if (playlistPage_)
        playlistPage_->wakeup();
}

// Returns whatever is now on the right of the navigation bar, which is null while the current page
// has no edit mode, because fixupPageButtons removes the item there. The const_cast is needed to
// reach navigationItem() from a const method.
BarButtonItem* NowPlayingViewController::editButton() const { return const_cast<NowPlayingViewController*>(this)->navigationItem()->rightBarButtonItem(); }

// Slides the page-control and volume strips by a relative distance: down when disabling, up when
// enabling. Calls must therefore alternate, since two with the same value would move the strips
// twice. The frames change between begin and commit so that the move is animated.
void NowPlayingViewController::enableMainControls(bool enable)
{
    Animation::begin(QStringLiteral("NPMainControls"));
    const qreal dy = enable ? -kMainControlsShift : kMainControlsShift;
    for (View* strip : {o_.pageControlView, o_.volumeView})
        strip->setFrame(strip->frame().translated(0, dy));
    Animation::commit();
    editing_ = !enable;
}

bool NowPlayingViewController::isVisible4NavigationController(const NavigationController* nav) const
{
    return nav && nav->topViewController() == this;
}

// Index 1, the front page, stands in while there is no page control. An index outside the list or
// a destroyed page gives null, so callers have to test the result.
ViewController* NowPlayingViewController::getCurrentPage() const
{
    const int page = o_.pageControl ? o_.pageControl->currentPage() : 1;
    return page >= 0 && page < pages_.size() ? pages_.at(page).data() : nullptr;
}

Image NowPlayingViewController::currentImage() const { return artwork_ ? artwork_->image() : Image(); }

void NowPlayingViewController::trashList()
{
    if (playlistPage_)
        playlistPage_->trashList();
}

// The one edit button serves whichever page is current; a page without an edit mode ignores the
// press.
void NowPlayingViewController::doToggleEdit(QObject* sender)
{
    if (ZVNowPlayingPage* page = pageProtocol(getCurrentPage()); page && page->hasToggleEdit())
        page->doToggleEdit(sender);
}

// --- The pager ------------------------------------------------------------------------------------------

qreal NowPlayingViewController::pageWidth() const
{
    // The fallback to 320 keeps the width above zero, which the slot calculations rely on because
    // they divide by it.
    const qreal w = o_.scrollView ? o_.scrollView->frame().width() : 0;
    return w > 0 ? w : 320;
}

// Moves a page's single view to a slot, adding it to the pager on first use. Slots from -2 to n +
// 1 are accepted, since the scroll handler asks for the neighbours of the wrap slots too. With 3
// pages of 320, slot 1 puts page 1 at x 640, and slot 3 puts page 0 at 1280, to the right of page
// 2.
void NowPlayingViewController::loadScrollViewWithPage(int slot)
{
    const int n = int(pages_.size());
    if (slot < -2 || slot >= n + 2 || n == 0)
        return;
    ViewController* page = pages_.at(pageOf(slot, n));
    if (!page)
        return;
    View* v = page->view();
    // A view already in the pager keeps its own height; a new one takes the height of the pager.
    const Rect base = v->superview() ? v->frame() : o_.scrollView->frame();
    const qreal w = pageWidth();
    v->setFrame(Rect(slot * w + w, 0, w, base.height()));
    if (!v->superview())
        o_.scrollView->addSubview(v);
}

// Follows a drag: works out the nearest slot, tells the pages which one comes and which goes,
// updates the page control and places the neighbours. It stops early while pageControlUsed_ is
// set, because changePage has then done this work and the pages passed on the way must not count
// as shown.
void NowPlayingViewController::scrollViewDidScroll(ScrollView*)
{
    View::postAccessibilityLayoutChanged();
    if (pageControlUsed_)
        return;
    const int n = int(pages_.size());
    const qreal w = pageWidth();
    const qreal x = o_.scrollView->contentOffset().x();
    // Rounds to the nearest slot, changing over at half a page. With width 320, x 640 gives
    // floor(0.5) + 1 = 1, x 0 gives floor(-1.5) + 1 = -1, and x 1280 gives floor(2.5) + 1 = 3. The
    // last two are the wrap slots of a three-page pager.
    const int slot = int(std::floor((x - w - w / 2) / w)) + 1;
    if (slot > n + 1 || slot < -1 || n == 0)
        return;
    const int m = pageOf(slot, n);
    const int shown = o_.pageControl->currentPage();
    // Runs for many small movements, so the appearance calls go out only when the page index
    // changes. The page control must still hold the old page here, which is why it is updated
    // afterwards.
    if (m != shown) {
        if (ViewController* incoming = pages_.value(m))
            incoming->viewWillAppear(true);
        if (ViewController* outgoing = pages_.value(shown))
            outgoing->viewWillDisappear(true);
    }
    o_.pageControl->setCurrentPage(m);
    // Each page has one view, so placing the neighbours is what makes the circle: at slot 2 of
    // three pages, page 0 is moved to slot 3, ready to slide in from the right.
    loadScrollViewWithPage(slot - 1);
    loadScrollViewWithPage(slot);
    loadScrollViewWithPage(slot + 1);
    fixupPageButtons(slot);
}

// Ends a scroll: lets the scroll handler work again and, if the pager rests on a wrap slot, jumps
// to the same page's normal place.
void NowPlayingViewController::scrollViewDidEndDecelerating(ScrollView*)
{
    pageControlUsed_ = false;
    const int n = int(pages_.size());
    const qreal w = pageWidth();
    const qreal x = o_.scrollView->contentOffset().x();
    // With three pages of 320 the normal slots lie at 320, 640 and 960, so an x strictly between 0
    // and 1280 needs no jump. At 1280 page 0 is showing; its view moves to 320 and the offset
    // follows.
    if (x > 0 && x < n * w + w)
        return;
    // Resting on a wrap slot: the same page at its home, with no visible change.
    ViewController* page = pages_.value(o_.pageControl->currentPage());
    if (!page)
        return;
    // The view is moved before the offset, so that the page is already at its home when the pager
    // shows that place.
    View* v = page->view();
    Rect f = v->frame();
    f.moveLeft(o_.pageControl->currentPage() * w + w);
    v->setFrame(f);
    o_.scrollView->setContentOffset(Point(f.x(), 0));
}

// Scrolls to the page the page control already names. Since the control holds the new page by now,
// the page being left is worked out from the scroll offset: at width 320, x 640 gives page 1. Both
// pages get their appearance calls here.
void NowPlayingViewController::changePage(QObject* sender)
{
    const int n = int(pages_.size());
    const qreal w = pageWidth();
    const int c = o_.pageControl->currentPage();
    // On a wrap slot the page shown lies outside the list: it is the wrapped one.
    const int shown = pageOf(int(o_.scrollView->contentOffset().x() / w - 1), n);
    if (c != shown) {
        if (ViewController* incoming = pages_.value(c))
            incoming->viewWillAppear(true);
        if (ViewController* outgoing = pages_.value(shown))
            outgoing->viewWillDisappear(true);
    }
    // The target and its neighbours are placed before the animation starts, so the pager has views
    // to scroll across. Page 0 also brings the last page to slot -1.
    loadScrollViewWithPage(c - 1);
    loadScrollViewWithPage(c);
    loadScrollViewWithPage(c + 1);
    // With a real sender the scroll handler is silenced during the animation, or it would reset
    // the page control to each page passed. scrollViewDidEndDecelerating clears the flag.
    if (sender)
        pageControlUsed_ = true;
    o_.scrollView->setContentOffset(Point(c * w + w, 0), true);
    fixupPageButtons(c);
}

// Fits the shared buttons to the page in a slot, which may be a wrap slot. The edit item is shown
// just for pages with an edit mode, and an empty label from the page leaves the previous spoken
// label in place.
void NowPlayingViewController::fixupPageButtons(int slot)
{
    const int n = int(pages_.size());
    if (n == 0)
        return;
    ZVNowPlayingPage* page = pageProtocol(pages_.value(pageOf(slot, n)));
    if (page && page->hasToggleEdit()) {
        navigationItem()->setRightBarButtonItem(editItem_, true);
        const QString label = page->getEditLabel();
        if (!label.isEmpty())
            editItem_->setAccessibilityLabel(label);
    } else {
        navigationItem()->setRightBarButtonItem(nullptr, true);
    }
    // Party mode can block playing, and then clearing the playlist, shuffle and repeat are
    // disabled. It is asked again at each page change and whenever the screen appears.
    const bool mayPlay = !PartyModeQueries::blockPlay();
    for (Control* c : {static_cast<Control*>(o_.rightButton), static_cast<Control*>(o_.shuffleButton), static_cast<Control*>(o_.repeatButton)})
        c->setEnabled(mayPlay);
}

// --- The main-menu button and the front page's gestures ----------------------------------------------

void NowPlayingViewController::goHome(Control*, const Event* event)
{
    // Remembering the touch is how goBack later tells a short tap from a hold that has already
    // acted: doGoHome clears pressTouch_ once it has gone home.
    pressTouch_ = touchOf(event);
    Scheduler::instance().cancel(this, kGoHome);
    Scheduler::instance().after(this, kGoHome, kHoldDelay, [this] { doGoHome(); });
}

// On a page with no home action the remembered touch is kept, so letting go after a long press
// still works as a normal back tap.
void NowPlayingViewController::doGoHome()
{
    ZVNowPlayingPage* page = pageProtocol(getCurrentPage());
    if (!page || !page->hasGoHome())
        return;
    page->goHomeAnimated(true);
    pressTouch_.reset();
}

// Handles the release of the main-menu button. The timer is cancelled first, so a short tap cannot
// go home afterwards.
void NowPlayingViewController::goBack(Control*, const Event* event)
{
    Scheduler::instance().cancel(this, kGoHome);
    const auto touch = touchOf(event);
    // The press is finished if the hold cleared the touch, if the event carries no touch, or if it
    // is a different finger from the one that started the press.
    const bool holdActed = !pressTouch_ || !touch || *pressTouch_ != *touch;
    pressTouch_.reset();
    if (holdActed)
        return;
    // The page gets the first chance to go back within itself; the whole screen is popped only
    // when the page reports that it did not.
    ZVNowPlayingPage* page = pageProtocol(getCurrentPage());
    if (page && page->goBackAnimated(true))
        return;
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

// Speaks what a tap will do, in line with goBack: Previous while the page can step back within
// itself, otherwise Home.
void NowPlayingViewController::setMainMenuLabel()
{
    const ZVNowPlayingPage* page = pageProtocol(getCurrentPage());
    o_.mainMenuButton->setAccessibilityLabel(page && page->canGoBack() ? npText("PREVIOUS", "Previous") : npText("HOME", "Home"));
}

// Starts a hold on the front page in the same way as goHome. Both gestures share pressTouch_, so a
// new press on either control replaces the remembered touch.
void NowPlayingViewController::triggerContextMenu(Control*, const Event* event)
{
    pressTouch_ = touchOf(event);
    Scheduler::instance().cancel(this, kContextMenu);
    Scheduler::instance().after(this, kContextMenu, kHoldDelay, [this] { doContextMenu(); });
}

// The touch is cleared before the track is checked, so a long press counts as used even when there
// is no track to open a menu for.
void NowPlayingViewController::doContextMenu()
{
    pressTouch_.reset();
    ZVPlayer* p = ZVPlayer::currentPlayer();
    if (p && !p->currentTrack().isNull())
        contextMenu4Track(p->currentTrack(), p->playlist_cur_index());
}

void NowPlayingViewController::doToggleOverlays()
{
    Scheduler::instance().cancel(this, kContextMenu);
    // A hold that opened the context menu is not also a tap.
    if (!pressTouch_)
        return;
    pressTouch_.reset();
    // The progress overlay alone decides the direction, because the rating overlay may stay hidden
    // when the player keeps no track statistics or there is no player.
    if (o_.progressOverlay->isHidden()) {
        o_.progressOverlay->setHidden(false);
        const ZVPlayer* p = ZVPlayer::currentPlayer();
        o_.ratingOverlay->setHidden(!(p && p->useTrackStat()));
        o_.frontpageToggle->setAccessibilityValue(QStringLiteral("Overlay visible"));
    } else {
        o_.progressOverlay->setHidden(true);
        o_.ratingOverlay->setHidden(true);
        o_.frontpageToggle->setAccessibilityValue(QStringLiteral("Overlay hidden"));
    }
}

// Builds the command for a track's menu, has the menu made through NowPlayingSeams and pushes it
// with its own back button. A server with context menus is asked by playlist index; otherwise the
// track is named by its url or id. A null track, or one with neither value in the second case,
// opens nothing.
void NowPlayingViewController::contextMenu4Track(const Dict& track, int index)
{
    if (track.isNull())
        return;
    const ZVServer* server = ZVServer::currentServer();
    const ZVPlayer* p = ZVPlayer::currentPlayer();
    Dict command;
    Dict context = Dict::null();
    if (server && server->canContextMenu()) {
        Dict params{{"playlist_index", index}, {"menu", "track"}, {"context", "playlist"}};
        context = Dict{{"context", "playlist"}};
        // The mark for the playing track goes into both dictionaries, as the command parameters
        // and the context are handed over separately.
        if (p && index == p->playlist_cur_index()) {
            params.insert(QStringLiteral("currentTrack"), 1);
            context.insert(QStringLiteral("currentTrack"), 1);
        }
        command = Dict{{"cmd", List{"contextmenu"}}, {"params", params}};
    } else {
        Dict params;
        // The url wins over the id when the track has both, so exactly one of them is sent.
        const Value url = track.value(QStringLiteral("url"));
        const Value id = track.value(QStringLiteral("id"));
        if (!url.isNull())
            params.insert(QStringLiteral("url"), url);
        else if (!id.isNull())
            params.insert(QStringLiteral("track_id"), id);
        else
            return;
        params.insert(QStringLiteral("menu"), "menu");
        params.insert(QStringLiteral("context"), "playlist");
        command = Dict{{"cmd", List{"trackinfo", "items"}}, {"params", params}};
    }
    ViewController* menu = NowPlayingSeams::makeTrackContextMenu(npText("SONG_INFO", "Song Info"), command, context, track);
    NavigationController* nav = navigationController();
    if (!menu || !nav)
        return;
    menu->navigationItem()->setHidesBackButton(true);
    auto* back = new NPUIBackButton(Rect(0, 0, 42, 30));
    // The guarded pointer turns null if the menu is destroyed, so the button's action then does
    // nothing. A menu that implements BVShowNowPlaying handles the action itself; another one uses
    // the shared TableViewControllerZorvo function.
    QPointer<ViewController> target = menu;
    back->addTarget(Action(menu, QStringLiteral("showNowPlaying"), [target](QObject*, const Event*) {
        if (auto* shower = dynamic_cast<BVShowNowPlaying*>(target.data()))
            shower->showNowPlaying(target);
        else if (target)
            TableViewControllerZorvo::showNowPlaying(target);
    }), Control::TouchUpInside);
    menu->navigationItem()->setLeftBarButtonItem(new BarButtonItem(back, menu));
    menu->setHidesBottomBarWhenPushed(false);
    nav->pushViewController(menu, true);
}

// --- Landscape --------------------------------------------------------------------------------------------

bool NowPlayingViewController::shouldAutorotateToInterfaceOrientation(Orientation) { return true; }

// orientation_ holds the orientation last laid out, so a turn that ends where it began skips the
// layout.
void NowPlayingViewController::didRotateFromInterfaceOrientation(Orientation from)
{
    ViewController::didRotateFromInterfaceOrientation(from);
    if (interfaceOrientation() == orientation_)
        return;
    layoutOrientationApprearance();
    layoutMainArtwork();
}

// Swaps the two presentations: landscape hides the navigation bar, volume strip, pager and page
// control, and portrait brings them back. orientation_ is recorded last for the test in
// didRotateFromInterfaceOrientation.
void NowPlayingViewController::layoutOrientationApprearance()
{
    const bool landscape = Window::isLandscape(interfaceOrientation());
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(landscape, false);
    for (View* v : {static_cast<View*>(o_.volumeView), static_cast<View*>(o_.scrollView), o_.pageControlView})
        v->setHidden(landscape);
    // The overlay needs both landscape and the user's choice, so in portrait it is hidden whatever
    // landscapeOverlayOn_ says.
    o_.landscapeOverlay->setHidden(!(landscape && landscapeOverlayOn_));
    if (landscape) {
        view()->bringSubviewToFront(o_.landscapeOverlay);
        Application::setStatusBarStyle(Application::StatusBarStyle::BlackTranslucent);
    }
    orientation_ = interfaceOrientation();
}

// Can run before viewDidLoad has made the cover, hence the early return. mirrorImage_ is made
// straight after artwork_, so the one test serves for both.
void NowPlayingViewController::layoutMainArtwork()
{
    if (!artwork_)
        return;
    if (Window::isLandscape(interfaceOrientation())) {
        const bool big = AppDelegate::shared().boolAppStateForKey(AppStateKey::useBigCover);
        // The small cover is centred across a width of 480, with 80 on each side of its 320. The
        // big one fills that width and starts 100 above the top edge, so its upper part is cut
        // off.
        artwork_->setFrame(big ? Rect(0, -100, 480, 480) : Rect(80, -20, 320, 320));
        mirrorImage_->setHidden(true);
    } else {
        artwork_->setFrame(Rect(0, 0, 320, 320));
        mirrorImage_->setHidden(false);
        picSize_ = 320;
    }
    view()->setNeedsDisplay();
}

// A tap on the cover flips the choice and keeps it in landscapeOverlayOn_, so the overlay returns
// in the same state after a turn to portrait and back.
void NowPlayingViewController::toggleLandscapeOverlay()
{
    landscapeOverlayOn_ = !landscapeOverlayOn_;
    o_.landscapeOverlay->setHidden(!landscapeOverlayOn_);
}

void NowPlayingViewController::landscapeHome()
{
    if (NavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
}

// --- Life cycle ---------------------------------------------------------------------------------------------

void NowPlayingViewController::viewWillAppear(bool animated)
{
    // Layout is repeated on each appearance, because viewWillDisappear shows the navigation bar
    // again and the device may have been turned while another screen was on top.
    layoutOrientationApprearance();
    layoutMainArtwork();
    ViewController::viewWillAppear(animated);
    if (ViewController* page = getCurrentPage())
        page->viewWillAppear(animated);
    makeNavigationBarOpaque();
    fixupPageButtons(o_.pageControl->currentPage());
}

void NowPlayingViewController::makeNavigationBarOpaque()
{
    if (NavigationController* nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
}

void NowPlayingViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // A reference into state shared by the class, so setting it below also counts for screens made
    // later.
    bool& considered = NowPlayingClassState::get().tutorialConsidered;
    if (considered)
        return;
    // Set before the stored value is read, so the tutorial is considered once per run whether or
    // not it is shown. A nowPlayingHelp value of "1.0" keeps it away; otherwise it opens on the
    // next scheduler pass, after this callback has returned.
    considered = true;
    if (AppDelegate::shared().getAppStateForKey(AppStateKey::nowPlayingHelp).toString() != QLatin1String("1.0"))
        Scheduler::instance().nextPass(this, [this] { showSplashHelp(); });
}

// The maker returns null until a tutorial factory has been set, and then nothing is presented.
void NowPlayingViewController::showSplashHelp()
{
    if (ViewController* tutorial = NowPlayingSeams::makeTutorial())
        presentModalViewController(tutorial, true);
}

void NowPlayingViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    makeNavigationBarOpaque();
    // Landscape may have hidden the bar, which belongs to the navigation controller and so is
    // shared with the next screen.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(false, false);
    AppScreenDelegate::shared().registerForServerChange();
    if (ViewController* page = getCurrentPage())
        page->viewWillDisappear(animated);
}

// --- The elapsed-time tick -----------------------------------------------------------------------------------

void NowPlayingViewController::startSecondsTimer()
{
    // Without this test the calls from viewDidLoad and wakeup could restart a tick that is already
    // running.
    if (Scheduler::instance().isPending(this, kSecondsTimer))
        return;
    Scheduler::instance().every(this, kSecondsTimer, 1.0, [this] { secondsTrigger(); });
}

// Moves the player's time on by one second per tick while its mode is "play", so a paused or
// stopped player keeps its time. With no main player the tick does nothing.
void NowPlayingViewController::secondsTrigger()
{
    ZVPlayer* m = mainPlayer();
    if (m && m->mode() == QLatin1String("play"))
        m->setTime(m->time() + 1);
}

// The class state outlives any one screen, so it is replaced by a fresh object to keep one test
// from affecting the next.
void NowPlayingViewController::resetClassStateForTests() { NowPlayingClassState::get() = NowPlayingClassState(); }
