/*
 * Runs a browse screen: a table with letter sections, and optionally a special section on top,
 * over a list that may still be loading. Table callbacks turn table sections into list sections
 * and answer with empty values while no list is attached. When the list reports in, the title,
 * progress strip, error banner and rows are brought up to date, and a list of one entry may open
 * that entry by itself. Whether this happens at once or waits until the screen has appeared is
 * settled by flags shared with the view life methods. Timers, notifiers and the strip refer to the
 * screen, so the destructor withdraws them.
 */
#include "BVBase.h"

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "NowPlayingAccess.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenClasses.h"
#include "ServerEvents.h"
#include "TableViewControllerZorvo.h"
#include "ZVAlbums.h"
#include "ZVBaseList.h"
#include "ZVCoverAddresses.h"
#include "ZVError.h"
#include "ZVImageControl.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QPainter>

namespace {
const QString kShowSplashHelp = QStringLiteral("showSplashHelp");

// One flag for all screens: once one of them has shown the help, the others do not schedule it
// again.
bool tutorialShown = false;
}

BVBase::BVBase(TableView::Style style, QObject* parent) : BVFundament(style, parent)
{
    setHidesBottomBarWhenPushed(false);
    ZVCoverAddresses::setScreenScale(Screen::scale());
    ZVServer::registerServerNotifier(this, ServerEvent::CurrentServerChanged);
}

BVBase::~BVBase()
{
    // Timer actions capture this screen, so they go before anything they could touch.
    Scheduler::instance().cancelAll(this);
    // The overlay sits on the navigation controller's view: it must not outlive the screen.
    if (ZVCacheProgress* overlay = myCacheProgress_.data()) {
        // The delegate is removed before the dismissal, so the strip cannot call back into a
        // screen that is being destroyed.
        overlay->setDelegate(nullptr);
        overlay->dismissMe();
    }
    if (ZVServer* server = ZVServer::currentServer()) {
        if (ZVNotificationStream* stream = server->notificationStream())
            stream->removeNotifiersForTarget(this);
    }
    ZVAlbums::classSide().unregisterNotifiersForTarget(this);
    // A shared list outlives the screen and must not keep it as a target.
    if (ZVBaseList* list = list_.data())
        list->unregisterNotifiersForTarget(this);
    // Cancelled while the object still exists; the reset below frees it.
    if (ownedList_)
        ownedList_->cancel();
    ownedList_.reset();
    ZVServer::unregisterNotifiersForTarget(this);
}

void BVBase::setTitle(const QString& title)
{
    ViewController::setTitle(title);
    // Before the view is loaded the bar is left alone; viewWillAppear() sets the title there
    // later.
    if (isViewLoaded())
        setTitleInBar();
}

// --- The list ------------------------------------------------------------------------------------

void BVBase::setList(std::unique_ptr<ZVBaseList> list)
{
    // ownedList_ only holds the ownership, while the other methods read through list_, so the two
    // have to change together. A list owned before is freed by the assignment.
    ownedList_ = std::move(list);
    list_ = ownedList_.get();
}

// The master belongs to someone else: only list_ points to it, and a list the screen owned until
// now is freed.
void BVBase::setSharedList(ZVBaseList* master)
{
    ownedList_.reset();
    list_ = master;
}

// A shared master is emptied and cancelled as well, but only an owned list is deleted.
void BVBase::dropList()
{
    if (ZVBaseList* list = list_.data()) {
        list->clearList();
        list->cancel();
    }
    ownedList_.reset();
    list_.clear();
}

int BVBase::count() const { return list_ ? list_->count() : 0; }

int BVBase::numentries() const { return list_ ? list_->numentries() : 0; }

// Points into the list itself, so the result must not be kept beyond a change or the end of the
// list. Null means that no list is attached.
const QList<ZVIndexElement>* BVBase::sections() const { return list_ ? &list_->indexes() : nullptr; }

// --- The look ------------------------------------------------------------------------------------

const QStringList& BVBase::indexElements()
{
    // The position in this array is also the section number in a list sorted by letters: "#" is 0,
    // "A" is 1 and "Z" is 26.
    static const QStringList letters = [] {
        QStringList l{QStringLiteral("#")};
        for (char c = 'A'; c <= 'Z'; ++c)
            l.append(QString(QChar(c)));
        return l;
    }();
    return letters;
}

NavigationController* BVBase::navigation() const { return navigationController(); }

// Null without a navigation controller as well as in an ordinary one, so a screen not yet pushed
// takes the light colours.
PlayerManagementNavigation* BVBase::pageNavigation() const { return dynamic_cast<PlayerManagementNavigation*>(navigation()); }

bool BVBase::isInPlayerManagementPage() const { return pageNavigation() != nullptr; }

QColor BVBase::bvBackgroundColor() const
{
    return isInPlayerManagementPage() ? Color::rgb255(23, 59, 102) : Color::rgb255(243, 247, 252);
}

QColor BVBase::bvTextColor() const { return isInPlayerManagementPage() ? Color::white(1.0) : Color::darkText(); }

QColor BVBase::bvLightTextColor() const { return isInPlayerManagementPage() ? Color::white(0.667) : Color::white(0.333); }

QColor BVBase::bvSeparatorColor() const
{
    return isInPlayerManagementPage() ? Color::rgb255(29, 74, 128) : Color::rgb255(204, 232, 238, 0.8);
}

View* BVBase::bvAccessoryView() const
{
    if (!isInPlayerManagementPage())
        return nullptr;
    // A new view for each call, because a view can have only one superview and so cannot serve
    // several cells.
    return new ImageView(Image::named(QStringLiteral("white_chevron.png")));
}

Image BVBase::bvMenuImage(const Image& image) const
{
    return isInPlayerManagementPage() ? recolouredForDarkBackground(image) : image;
}

// Inverts the colours and keeps the transparency, so that dark icons show up on the dark page.
Image BVBase::recolouredForDarkBackground(const Image& image)
{
    if (image.isNull())
        return image;
    // Guards against an image without a usable scale.
    const qreal scale = image.scale() > 0 ? image.scale() : 1.0;
    const QImage source = image.toQImage(image.size(), scale);
    QImage light(source.size(), QImage::Format_ARGB32_Premultiplied);
    light.fill(Qt::white);  // "white.png" over the whole area
    QPainter painter(&light);
    // Exclusion over white gives 255 minus the source value: black becomes 255, a grey of 200
    // becomes 55. Transparent places stay white for now.
    painter.setCompositionMode(QPainter::CompositionMode_Exclusion);
    painter.drawImage(0, 0, source);
    // Keeps the inverted picture only where the source is opaque and in proportion to its alpha,
    // which clears the white around the icon.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationAtop);
    painter.drawImage(0, 0, source);
    painter.end();
    return Image::fromImage(light, scale);
}

Image BVBase::shuffleImage()
{
    static const Image image = Image::named(QStringLiteral("shuffle_list_icon.png"));
    return image;
}

// --- Rows, sections, headers and the index ----------------------------------------------------------

int BVBase::listSection(int tableSection) const { return offsetItem_ ? tableSection - 1 : tableSection; }

// Keeps the table's section number and does not apply listSection(), so whoever reads an entry
// with it has to pass on whether there is a special section.
ZVListPath BVBase::listPath(const IndexPath& indexPath) const { return ZVListPath{indexPath.section(), indexPath.row()}; }

// The number of sections does not depend on the list; a section the list does not have simply
// reports no rows.
int BVBase::numberOfSectionsInTableView(TableView*) { return offsetItem_ ? kLetterSections + 1 : kLetterSections; }

int BVBase::tableViewNumberOfRowsInSection(TableView*, int section)
{
    // With the special section on, table section 0 becomes -1 and table section 3 becomes 2; a
    // negative result marks the special section throughout this class.
    const int s = listSection(section);
    if (s < 0)
        return numberOfRowsInSpecialSection();
    const QList<ZVIndexElement>* all = sections();
    return all && s < all->size() ? all->at(s).count() : 0;
}

QStringList BVBase::sectionIndexTitlesForTableView(TableView*) { return list_ ? list_->indexArray() : QStringList(); }

// The index has no title for the special section, so with it title 0 leads to table section 1.
int BVBase::tableViewSectionForSectionIndexTitle(TableView*, const QString&, int index) { return offsetItem_ ? index + 1 : index; }

// Uses the key's place in indexElements() as the section number, so it fits only lists sectioned
// by those letters.
bool BVBase::tableViewHasSectionForKey(const QString& key) const
{
    const int position = int(indexElements().indexOf(key));
    const QList<ZVIndexElement>* all = sections();
    return position >= 0 && all && position < all->size() && all->at(position).count() != 0;
}

QString BVBase::tableViewTitleForHeaderInSection(TableView*, int section)
{
    const int s = listSection(section);
    if (s < 0)
        return QString();
    // In a short list with a special section the title stands above the first list section instead
    // of in the bar; titleInTitle() is the counterpart and must use the same limit.
    if (count() <= kTitleInHeaderUpTo)
        return s == 0 && offsetItem_ ? title() : QString();
    const QList<ZVIndexElement>* all = sections();
    // Such orders have section keys that are not letters, so the header text comes from the list.
    if (list_ && hasNumberedIndex(list_->sort()))
        return all && s < all->size() ? all->at(s).key() : QString();
    if (s >= indexElements().size())
        return QString();
    const QString letter = indexElements().at(s);
    // A letter without rows gets no header.
    return tableViewHasSectionForKey(letter) ? letter : QString();
}

bool BVBase::titleInTitle() const { return count() > kTitleInHeaderUpTo || !offsetItem_; }

void BVBase::setTitleInBar()
{
    PlayerManagementNavigation* page = pageNavigation();
    const QString universal = page ? page->universalPageTitle() : QString();
    // A title given by the page takes precedence over the screen's own, wherever that one would be
    // shown.
    if (!universal.isEmpty()) {
        navigationItem()->setTitle(universal);
        return;
    }
    navigationItem()->setTitle(titleInTitle() ? title() : QString());
}

// --- Cells ------------------------------------------------------------------------------------------

TableViewCell* BVBase::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    const bool special = listSection(indexPath.section()) < 0;
    // Special and ordinary cells have different subviews, so separate identifiers keep one from
    // being reused as the other.
    const QString identifier = special ? kSpecialCellIdentifier : cellIdentifier();
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = special ? specialTableviewCellWithReuseIdentifier(identifier) : tableviewCellWithReuseIdentifier(identifier);
    // Runs for new and reused cells alike, so whatever differs between rows has to be set there
    // each time; otherwise a cell shows traces of its former row.
    if (cell)
        configureCell(cell, indexPath);
    return cell;
}

TableViewCell* BVBase::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    return new TableViewCell(TableViewCell::Style::Default, identifier);
}

// Ordinary rows are left to the subclasses; only the special row has a default content.
void BVBase::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0)
        configureSpecialCell(cell, indexPath);
}

TableViewCell* BVBase::specialTableviewCellWithReuseIdentifier(const QString& identifier)
{
    const qreal h = bvSpecialRowHeight();
    auto* cell = new TableViewCell(TableViewCell::Style::Default, identifier);
    cell->setOpaque(true);
    cell->setBackgroundColor(bvBackgroundColor());
    auto* label = new Label(Rect(85, (h - 30) / 2, 200, 30));
    // The tags are how configureSpecialCell() finds the label and the image again in a reused
    // cell.
    label->setTag(kSpecialLabelTag);
    label->setFont(Font::boldSystemFontOfSize(19));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(15);
    label->setTextAlignment(Label::TextAlignment::Left);
    label->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
    label->setAutoresizingMask(View::FlexibleRightMargin);
    label->setBackgroundColor(bvBackgroundColor());
    label->setTextColor(Color::darkText());
    label->setHighlightedTextColor(Color::white(1.0));
    cell->contentView()->addSubview(label);
    auto* image = new ZVImageControl(Rect(0, 0, h, h));
    image->setTag(kSpecialImageTag);
    cell->contentView()->addSubview(image);
    return cell;
}

void BVBase::configureSpecialCell(TableViewCell* cell, const IndexPath&)
{
    const qreal h = bvSpecialRowHeight();
    if (auto* label = qobject_cast<Label*>(cell->viewWithTag(kSpecialLabelTag))) {
        label->setText(AppDelegate::shared().globalDictString(QStringLiteral("ALL_SONGS"), QStringLiteral("All Songs")));
        // Moves the label from 85 to 10, into the space of the image hidden below. A height of 51
        // gives (51 - 1 - 30) / 2 = 10 for the top.
        label->setFrame(Rect(10, (h - 1 - 30) / 2, 275, 30));
    }
    if (auto* image = qobject_cast<ZVImageControl*>(cell->viewWithTag(kSpecialImageTag))) {
        image->setImage(Image());
        image->setHidden(true);
    }
}

qreal BVBase::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& indexPath)
{
    // Heights differ only between the special row and the others, so without a special section no
    // height is given per row.
    if (!offsetItem_)
        return -1;
    return listSection(indexPath.section()) < 0 ? bvSpecialRowHeight() : bvRowHeight();
}

// Fills the visible cells again in place, without a reload, so the table keeps its cells.
void BVBase::redrawView()
{
    TableView* table = isViewLoaded() ? tableView() : nullptr;
    if (!table)
        return;
    for (TableViewCell* cell : table->visibleCells()) {
        const IndexPath path = table->indexPathForCell(cell);
        if (path.isValid())
            configureCell(cell, path);
    }
}

// --- List events -------------------------------------------------------------------------------------

void BVBase::announceListNew(ZVBaseList* list)
{
    if (!list)
        return;
    // The spinner is a single view shared through the app's screen delegate; it is taken off
    // whatever view it sits on.
    if (View* spinner = AppScreenDelegate::shared().spinner())
        spinner->removeFromSuperview();
    setTitleInBar();

    // A screen that has pushed out leaves on every showing: its list coming
    // again (a refresh as it shows) must not push the entry once more.
    if (!popout_ && list_ && list_->numentries() == 1 && list_->count() == 1) {
        // Pushing waits until this screen has appeared; before that only the wish is noted, and
        // viewDidAppear() carries it out.
        if (didAppear_)
            pushout();
        else
            doPushOut_ = true;
    }
    if (isMaster_)
        showCacheProgress(list);

    // The tag shows whether a banner is already up. The first failure shows one and leaves the
    // rows as they are; with a banner present the code goes on to the reload.
    if ((list->state() & ZVBaseList::Failed) && !(isViewLoaded() && view()->viewWithTag(kErrorBannerTag))) {
        showErrorBanner();
        dataInvalid_ = false;
        return;
    }
    // Editing ends before the reload, which may take away the cell that holds the text field.
    endEditForReload();
    if (isViewLoaded())
        tableView()->reloadData();
    dataInvalid_ = false;
}

void BVBase::showCacheProgress(ZVBaseList* list)
{
    const int32_t state = list->state();
    const bool partial = (state & 1) && !(state & 2) && !(state & ZVBaseList::Failed);
    NavigationController* nav = navigation();
    if (partial && !myCacheProgress_ && !suppressCacheProgress_ && nav) {
        ZVCacheProgress* overlay = ZVCacheProgress::show(QString(), overlayOffset(), nav->view());
        // The strip lies on the navigation controller's view, which other screens share, so it
        // stays hidden while one of them is on top.
        overlay->view()->setHidden(nav->topViewController() != this);
        overlay->setDelegate(this);
        myCacheProgress_ = overlay;
    }
    if (ZVCacheProgress* overlay = myCacheProgress_.data()) {
        // Both counts are converted first, since an integer division would give 0 until the end:
        // 50 of 200 entries gives 0.25. The check above keeps out a total of zero or below.
        if (list->numentries() > 0)
            overlay->setProgressValue(float(list->count()) / float(list->numentries()));
    }
    if (state & 2) {
        if (ZVCacheProgress* overlay = myCacheProgress_.data())
            overlay->dismissMe();
        // Has to follow the dismissal, because ZVCacheProgressWillDismiss() sets this flag;
        // cleared earlier, it would keep the strip away from the next load.
        suppressCacheProgress_ = false;
    }
}

qreal BVBase::overlayOffset() const
{
    // The top of the content area: just below the navigation bar, wherever the
    // platform puts the status bar.
    NavigationController* nav = navigation();
    // Without a navigation controller there is no bar to measure, so the fixed heights stand in.
    if (!nav)
        return NavigationBar::kHeight + kStatusBarHeight;
    if (nav->isNavigationBarHidden())
        return 0;
    NavigationBar* bar = nav->navigationBar();
    return bar->convertRectToView(bar->bounds(), nav->view()).bottom();
}

void BVBase::showErrorBanner()
{
    // The list's own error comes first, and the connection is examined only when the list has
    // none. If neither yields a text, no banner appears.
    QString text = list_ ? list_->lastError() : QString();
    if (text.isEmpty()) {
        ZVServer::evaluateConnectionError();
        if (ZVServer::errorState() != 0)
            text = ZVServer::currentError();
    }
    if (text.isEmpty())
        return;
    ZVError* banner = ZVError::show(text, view());
    // announceListNew() looks for this tag so as not to put up a second banner.
    banner->view()->setTag(kErrorBannerTag);
}

void BVBase::endEditForReload()
{
    TextField* field = currentEdit();
    if (!field)
        return;
    // Set before the edit ends, so code that runs on its end can tell that the data is about to be
    // replaced; announceListNew() clears it afterwards.
    dataInvalid_ = true;
    endCurrentEdit();
}

void BVBase::announceListComplete(ZVBaseList*)
{
    if (View* spinner = AppScreenDelegate::shared().spinner())
        spinner->removeFromSuperview();
}

void BVBase::ZVCacheProgressWillDismiss(ZVCacheProgress*)
{
    myCacheProgress_.clear();
    // Keeps a strip that was dismissed during loading from coming back with the next announcement;
    // showCacheProgress() lifts this when the list is complete.
    suppressCacheProgress_ = true;
}

void BVBase::refreshView(int mode)
{
    if (ZVBaseList* list = list_.data())
        list->refreshList(mode);
}

void BVBase::notifyServerChange(const Notification&) { dropList(); }

// --- View life ---------------------------------------------------------------------------------------

void BVBase::loadView()
{
    auto* table = new BVTableView(Rect(), TableView::Style::Plain);
    table->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    table->setDelegate(this);
    table->setDataSource(this);
    table->setSectionIndexMinimumDisplayRowCount(minRowsForIndex());
    table->setBackgroundColor(bvBackgroundColor());
    table->setSeparatorColor(bvSeparatorColor());
    table->setRowHeight(bvRowHeight());
    setTableView(table);
    // Reads and writes the insets through tableView(), so the table has to be set first.
    adaptContentInsets();
}

void BVBase::adaptContentInsets()
{
    if (PlayerManagementNavigation* page = pageNavigation())
        tableView()->setContentInset(page->adaptInsets(tableView()->contentInset()));
}

void BVBase::viewDidLoad()
{
    // A modal screen gets a Cancel button in the place where other screens have their own.
    if (isModal_)
        navigationItem()->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Cancel, Action(this, &BVBase::dismissMe)),
                                                false);
    else
        createRightBarButton();
    BVFundament::viewDidLoad();
}

void BVBase::viewWillAppear(bool animated)
{
    // From here until viewDidAppear() a list that arrives must not push; announceListNew() checks
    // this flag.
    didAppear_ = false;
    if (playModeButton_) {
        const Value stored = AppDelegate::shared().getAppStateForKey(playmodeKey());
        // Without a stored mode the button keeps the one it has.
        if (!stored.isNull())
            playModeButton_->setMode(stored);
    }
    TableView* table = tableView();
    if (table->indexPathForSelectedRow().isValid())
        table->deselectRowAtIndexPath(table->indexPathForSelectedRow(), false);
    // Goes past BVBase::setTitle(), which would also update the bar; that happens in the next step
    // anyway.
    if (title().isEmpty())
        ViewController::setTitle(navigationItem()->title());
    setTitleInBar();
    // Uses the full title, because the bar's title may be empty while the title stands in a
    // section header.
    navigationItem()->setBackBarButtonItem(new BarButtonItem(title(), BarButtonItem::Style::Plain));
    if (NavigationController* nav = navigation())
        nav->navigationBar()->setTranslucent(false);
    table->setSeparatorStyle(separatorStyle());
    BVFundament::viewWillAppear(animated);
    table->reloadData();
    showSpinner();
}

void BVBase::showSpinner()
{
    // A negative total means the size is not known yet. A list known to be empty has 0 and gets no
    // spinner.
    if (!list_ || list_->numentries() >= 0)
        return;
    if (View* spinner = AppScreenDelegate::shared().spinner()) {
        View* table = tableView();
        Rect frame = spinner->frame();
        frame.moveCenter(table->bounds().center());
        spinner->setFrame(frame);
        table->addSubview(spinner);
    }
}

void BVBase::viewDidAppear(bool animated)
{
    didAppear_ = true;
    BVFundament::viewDidAppear(animated);
    if (isMaster_ && myCacheProgress_ && myCacheProgress_->isViewLoaded())
        myCacheProgress_->view()->setHidden(false);
    // The order matters: a screen that has already pushed its single entry goes back, a noted push
    // is carried out next, and only a screen that stays schedules the help.
    if (popout_) {
        Scheduler::instance().after(this, QStringLiteral("backOut"), kBackOutDelay, [this] { backOut(); });
    } else if (doPushOut_) {
        // Cleared before the push, so the next showing does not repeat it.
        doPushOut_ = false;
        pushout();
    } else if (!didShowSplashHelp(false) && !isModal_) {
        Scheduler::instance().cancel(this, kShowSplashHelp);
        Scheduler::instance().after(this, kShowSplashHelp, kSplashHelpDelay, [this] { showSplashHelp(); });
    }
}

void BVBase::viewWillDisappear(bool animated)
{
    if (isMaster_ && myCacheProgress_ && myCacheProgress_->isViewLoaded())
        myCacheProgress_->view()->setHidden(true);
    // The help must not open over another screen once this one is leaving.
    Scheduler::instance().cancel(this, kShowSplashHelp);
    BVFundament::viewWillDisappear(animated);
}

void BVBase::didRotateFromInterfaceOrientation(Orientation from)
{
    BVFundament::didRotateFromInterfaceOrientation(from);
    redrawView();
    if (myCacheProgress_ && myCacheProgress_->isViewLoaded() && !myCacheProgress_->view()->isHidden()) {
        View* strip = myCacheProgress_->view();
        Rect frame = strip->frame();
        // Rotation can change the height of the bar, so the strip is placed below it anew.
        frame.moveTop(overlayOffset());
        strip->setFrame(frame);
    }
}

// With set the help is marked as shown for this run, in memory only; otherwise the call asks
// whether it has been shown.
bool BVBase::didShowSplashHelp(bool set)
{
    static const QString key = QStringLiteral("ContextmenuHelp");
    if (set) {
        tutorialShown = true;
        return true;
    }
    // The stored state is read only while the flag is false, and just the exact text "1.0" counts.
    if (!tutorialShown && AppDelegate::shared().getAppStateForKey(key).toString() == QLatin1String("1.0"))
        tutorialShown = true;
    return tutorialShown;
}

void BVBase::resetTutorialForTests() { tutorialShown = false; }

void BVBase::showSplashHelp()
{
    ViewController* help = ScreenClasses::make(QStringLiteral("ZVHContext"), ScreenClasses::kPlainInit);
    if (help)
        presentModalViewController(help, true);
    // Marked even when no help screen could be made, so it is not tried again on each showing.
    didShowSplashHelp(true);
}
