// The page's structure: sections, rows and headers, the toolbar, following
// the players and servers, and the life cycle.
#include "NPUIMultiPlayer.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "Color.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NPText.h"
#include "NavigationItem.h"
#include "NPUIMultiStateButton.h"
#include "NPUISliders.h"
#include "NowPlayingViewController.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ServerEvents.h"
#include "TableViewCell.h"
#include "Toolbar.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

namespace {
const QString kReload = QStringLiteral("reload");
const QString kTutorial = QStringLiteral("showSplashHelp");
// Followed from construction on; the player events below are registered only once the view has
// loaded.
constexpr uint32_t kServerEvents = ServerEvent::CurrentServerChanged | ServerEvent::ServerAdded | ServerEvent::ServerRemoved |
                                   ServerEvent::ServerNameChanged;
constexpr uint32_t kPlayerEvents = PlayerEvent::CurrentPlayerChanged | PlayerEvent::PlayerAdded | PlayerEvent::PlayerRemoved |
                                   PlayerEvent::PlayersReordered;

// Once per run of the application the tutorial is considered.
bool& tutorialConsidered()
{
    // Shared by all pages of the run, so a page created later does not consider the tutorial
    // again.
    static bool considered = false;
    return considered;
}

}

// Each key needs an entry in handlers(), because observed() drops a change whose key has none.
const QStringList& NPUIMultiPlayer::observedKeys()
{
    static const QStringList keys{QStringLiteral("volume"), QStringLiteral("power"), QStringLiteral("mode"),
                                  QStringLiteral("name"), QStringLiteral("mute"), QStringLiteral("sleep"),
                                  QStringLiteral("alarm_state"), QStringLiteral("digitalVolumeControl"),
                                  QStringLiteral("volFeatures"), QStringLiteral("currentTrack")};
    return keys;
}

NPUIMultiPlayer::NPUIMultiPlayer(NowPlayingViewController* nowPlaying, QObject* parent) : MPBase(parent), nowPlaying_(nowPlaying)
{
    view()->setBackgroundColor(cellBackgroundColor());
    // The stored setting says hide, the member says show, so the value is inverted. It feeds the
    // servers section's row count and the toolbar check.
    showServers_ = !AppDelegate::shared().boolAppStateForKey(AppStateKey::hideServers);
    ZVServer::registerServerNotifier(this, kServerEvents);
    setTitle(pageTitle());
}

NPUIMultiPlayer::~NPUIMultiPlayer()
{
    // Pending tasks such as the reload and the tutorial capture this, so they must be cancelled
    // before the page is gone.
    Scheduler::instance().cancelAll(this);
    ZVPlayer::unregisterNotifiersForTarget(this);
    ZVServer::unregisterNotifiersForTarget(this);
    // Goes over all players and not just the current server's, since a server change adds
    // observers without removing those on the former server's players.
    for (ZVPlayer* p : ZVPlayer::allPlayers())
        p->removeObserver(this);
    // The servers' header is the page's own until a table shows it, and no table does.
    if (serversHeader_ && !serversHeader_->parentWidget())
        delete serversHeader_.data();
}

void NPUIMultiPlayer::resetClassStateForTests() { tutorialConsidered() = false; }

QString NPUIMultiPlayer::pageTitle() const { return QStringLiteral("MultiPlayer Control"); }

// The title follows what was opened last. For a player it is the current player's name, which need
// not be the opened one; for a server it is that server's own name. With neither, or without a
// current player, it is empty.
QString NPUIMultiPlayer::universalPageTitle() const
{
    if (qobject_cast<ZVPlayer*>(lastOpened_.data())) {
        ZVPlayer* current = ZVPlayer::currentPlayer();
        return current ? current->name() : QString();
    }
    if (auto* server = qobject_cast<ZVServer*>(lastOpened_.data()))
        return server->name();
    return QString();
}

// Uses the same condition as the edit button in viewWillAppear, so the two must change together.
bool NPUIMultiPlayer::hasToggleEdit() const { return !PartyModeQueries::blockPlayerManagement(); }

void NPUIMultiPlayer::showSplashHelp()
{
    ViewController* tutorial = ScreenClasses::make(QStringLiteral("ZVHMultiPlayer"), ScreenClasses::kPlainInit);
    if (!tutorial)
        return;
    // Without a Now Playing screen nobody would take the tutorial, so it is deleted here.
    if (nowPlaying_)
        nowPlaying_->presentModalViewController(tutorial, true);
    else
        delete tutorial;
}

// --- The view -------------------------------------------------------------------------------------------

void NPUIMultiPlayer::loadView()
{
    MPBase::loadView();
    BVTableView* table = tableView();
    // Without this a table ignores taps on rows while it is being edited.
    table->setAllowsSelectionDuringEditing(true);
    table->setSectionHeaderHeight(kHeaderHeight);
    EdgeInsets inset = table->contentInset();
    // Added to the inset already there. The extra space lets the last rows scroll clear of the
    // toolbar, which lies over the page from y 358.
    inset.bottom += 96;
    table->setContentInset(inset);
    buildToolbar();
}

// Creates the bar invisible and keeps the items whose enabling changes in members.
// checkToolbarItems later switches them according to the checked players.
void NPUIMultiPlayer::buildToolbar()
{
    auto* bar = new Toolbar(Rect(0, 358, 320, 44));
    bar->setTintColor(Color::rgb255(23, 59, 102));
    bar->setAlpha(0);  // shown only while editing
    barSelect_ = new NPUIMultiStateButton(Rect(0, 0, 28, 28));
    // The button has a single state, so a tap runs doSelectAll whatever was selected before.
    barSelect_->addStateWithMode("all", Action(this, &MPBase::doSelectAll), Image::named(QStringLiteral("checkBar.png")));
    barSelect_->setAccessibilityLabel(QStringLiteral("Select all players"), Value("all"));
    barSelect_->setMode("all");
    barSelectItem_ = new BarButtonItem(barSelect_, this);
    auto* space2 = new BarButtonItem(BarButtonItem::SystemItem::FixedSpace, Action(), this);
    space2->setWidth(2);
    barUnselect_ = new BarButtonItem(Image::named(QStringLiteral("unCheckBar.png")), BarButtonItem::Style::Plain,
                                     Action(this, &MPBase::doUnselectAll), this);
    barUnselect_->setAccessibilityLabel(QStringLiteral("Unselect all"));
    barSync_ = new BarButtonItem(Image::named(QStringLiteral("linkedChain.png")), BarButtonItem::Style::Plain,
                                 Action(this, &NPUIMultiPlayer::doSyncAll), this);
    barSync_->setAccessibilityLabel(npText("SYNCHRONIZE", "Synchronize"));
    barUnsync_ = new BarButtonItem(Image::named(QStringLiteral("dissolvedChain.png")), BarButtonItem::Style::Plain,
                                   Action(this, &NPUIMultiPlayer::doUnsyncAll), this);
    barUnsync_->setAccessibilityLabel(npText("UNSYNC", "Unsync"));
    // Makes a new item for each call, since every position in the bar needs its own.
    const auto fixed = [this](qreal width) {
        auto* item = new BarButtonItem(BarButtonItem::SystemItem::FixedSpace, Action(), this);
        item->setWidth(width);
        return item;
    };
    const auto flexible = [this] { return new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace, Action(), this); };
    // The two flexible spaces share the spare width, which floats the sync pair between the select
    // buttons on the left and a fixed 28 points on the right.
    bar->setItems({barSelectItem_, space2, barUnselect_, flexible(), barSync_, fixed(10), barUnsync_, fixed(10), flexible(), fixed(28)});
    view()->addSubview(bar);
    setToolBar(bar);
    // Must come last: the check takes barUnselect_ as the sign that the bar is built and then uses
    // the other items without testing them.
    checkToolbarItems();
}

void NPUIMultiPlayer::viewDidLoad()
{
    MPBase::viewDidLoad();
    observeAllPlayers();
    ZVPlayer::registerPlayerNotifier(this, kPlayerEvents);
    // The handler compares the table's rows with the model's, so this event is of use only once
    // there is a table.
    ZVServer::registerServerNotifier(this, ServerEvent::PlayersCheckNumber);
}

void NPUIMultiPlayer::viewWillAppear(bool animated)
{
    // Clears the selection left from the screen opened last, without animation and before the base
    // class runs.
    if (BVTableView* table = tableView(); table && table->indexPathForSelectedRow().isValid())
        table->deselectRowAtIndexPath(table->indexPathForSelectedRow(), false);
    MPBase::viewWillAppear(animated);
    // Decided anew at each appearance, so a change of party mode takes effect the next time the
    // page comes up.
    navigationItem()->setRightBarButtonItem(PartyModeQueries::blockPlayerManagement() ? nullptr : editButtonItem());
    if (tutorialConsidered())
        return;
    // Set before the stored state is read, so later appearances in this run return above even when
    // the tutorial is not shown.
    tutorialConsidered() = true;
    if (AppDelegate::shared().getAppStateForKey(AppStateKey::multiPlayerHelp1).toString() == QLatin1String("1.0"))
        return;
    // Delayed so the page can appear first. The task is registered for this page, and the
    // destructor's cancelAll drops it if it is still waiting.
    Scheduler::instance().after(this, kTutorial, kTutorialDelay, [this] { showSplashHelp(); });
}

void NPUIMultiPlayer::viewWillDisappear(bool animated)
{
    // Ends editing before the page goes, so it does not come back in edit mode.
    setEditing(false, true);
    MPBase::viewWillDisappear(animated);
}

// --- Sections and rows ---------------------------------------------------------------------------------------

int NPUIMultiPlayer::tableViewNumberOfRowsInSection(TableView*, int section)
{
    // Section 0 holds the synced lists, section 1 the unconnected players, and kServersSection the
    // servers, which count 0 when they are switched off.
    int rows = 0;
    if (section == 0)
        rows = ZVSyncedPlaylist::rows();
    else if (section == 1)
        rows = ZVPlayer::unconRows();
    else if (section == kServersSection)
        rows = showServers_ ? ZVServer::rows() : 0;
    else
        return 0;
    // A drop into another section shows its row there until it acts.
    if (drop_ && drop_->from.section() != drop_->to.section()) {
        // Dragging from a section of 5 rows into one of 2 gives 4 and 3 until the drop acts.
        // Within one section the count stays the same, so nothing is corrected. The table needs
        // these counts to agree with the rows it shows.
        if (section == drop_->to.section())
            ++rows;
        else if (section == drop_->from.section())
            --rows;
    }
    return rows;
}

QString NPUIMultiPlayer::tableViewTitleForHeaderInSection(TableView*, int section)
{
    if (section == 0) {
        ZVServer* server = ZVServer::currentServer();
        // Stands in both when there is no current server and when its name is still empty.
        return server && !server->name().isEmpty() ? server->name() : QStringLiteral("No Server Found");
    }
    if (section == 1 && ZVPlayer::unconRows() > 0)
        return QStringLiteral("Unconnected Players");
    if (section == kServersSection)
        return npText("MUSICSOURCE", "Music Source");
    return QString();
}

// Builds only the fixed parts. The text, the label's final place and the wake button's visibility
// are set in tableViewViewForHeaderInSection, which finds the views by their tags.
View* NPUIMultiPlayer::createHeaderViewForSection(int section)
{
    auto* header = new View(Rect(0, 0, 320, kHeaderHeight));
    auto* label = new Label(Rect(section == 0 ? 11 : 45, 0, 264, 36));
    label->setTag(kTagName);
    dressLabel(label, section == 0 ? 14 : 18, true, QColor(85, 85, 85));
    label->setTextAlignment(section == 0 ? Label::TextAlignment::Left : Label::TextAlignment::Right);
    if (section == 0) {
        // The background goes in before the label and the buttons, otherwise it would cover them.
        auto* image = new ImageView(Rect(0, 0, 320, 36));
        image->setImage(Image::named(QStringLiteral("MPserverhead_blauer_hg.png")).stretchableImage(150, 0));
        header->addSubview(image);
        header->addSubview(label);
        Button* details = Button::buttonWithType(Button::Type::DetailDisclosure);
        details->setTag(kTagDetails);
        // Keeps the button's own size and puts its right edge at 313: a width of 29 gives x 284.
        details->setFrame(Rect(313 - details->frame().width(), 4, details->frame().width(), details->frame().height()));
        details->addTarget(Action(this, &NPUIMultiPlayer::configMenu4CurrentServer), Control::TouchUpInside);
        details->setAccessibilityLabel(QStringLiteral("Configure Music Source"));
        header->addSubview(details);
        // Takes x 10 to 40, the place where the label starts when no wake button is shown.
        auto* wake = new NPUIMultiStateButton(Rect(10, 4, 30, 28));
        wake->setTag(kTagHeaderWake);
        wake->addStateWithMode("WOL_ON", Action(this, &MPBase::doSelectWol), Image::named(QStringLiteral("smallOn.png")));
        wake->addStateWithMode("WOL_OFF", Action(this, &MPBase::doSelectWol), Image::named(QStringLiteral("smallOff.png")));
        wake->setAccessibilityLabel(QStringLiteral("Suspend server"), Value("WOL_ON"));
        wake->setAccessibilityLabel(QStringLiteral("Wake up server"), Value("WOL_OFF"));
        wake->setMode("WOL_OFF");
        header->addSubview(wake);
    } else {
        auto* image = new ImageView(Rect(0, 0, 320, 39));
        image->setImage(Image::named(QStringLiteral("MPhg_blau_verlauf4.png")).stretchableImage(150, 0));
        header->addSubview(image);
        header->addSubview(label);
    }
    return header;
}

View* NPUIMultiPlayer::tableViewViewForHeaderInSection(TableView* table, int section)
{
    // Also guards the sectionHeaders_.at() below against an index outside the sections.
    if (section < 0 || section >= numberOfSectionsInTableView(table))
        return nullptr;
    if (section == 1 && ZVPlayer::unconRows() == 0)
        return nullptr;
    // The stored pointer turns null when the header view is destroyed, and the header is then
    // built again; otherwise the same view is reused.
    QPointer<View>& stored = sectionHeaders_.at(size_t(section));
    if (!stored)
        stored = createHeaderViewForSection(section);
    auto* label = dynamic_cast<Label*>(stored->viewWithTag(kTagName));
    // Written on every request, because a reused header may still carry the name of an earlier
    // server.
    if (label)
        label->setText(tableViewTitleForHeaderInSection(table, section));
    if (section == 0 && label) {
        label->setAccessibilityHint(npText("MUSICSOURCE", "Music Source"));
        ZVServer* server = ZVServer::currentServer();
        // All the bits of kWakeFlags must be set; a server with only some of them counts as not
        // wakeable.
        const bool wakeable = server && (server->useWOL() & kWakeFlags) == kWakeFlags;
        // Starts at 45 to clear the wake button, which ends at 40, or at 11 when that button is
        // hidden.
        label->setFrame(Rect(wakeable ? 45 : 11, 0, 264, 36));
        if (auto* wake = dynamic_cast<NPUIMultiStateButton*>(stored->viewWithTag(kTagHeaderWake))) {
            wake->setHidden(!wakeable);
            if (wakeable)
                wake->setMode("WOL_OFF");
        }
    }
    return stored.data();
}

qreal NPUIMultiPlayer::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    // During a drag, rows stand away from their model places. undisplaced takes that shift out, so
    // a row keeps the height of what it shows and not of the place it hovers over.
    const IndexPath shown = undisplaced(tablePath);
    if (shown.section() == 1)
        return kPlayerRowHeight;
    const IndexPath path = playerIndexForTableIndex(tablePath);
    if (shown.section() == kServersSection) {
        switch (kindOf(path)) {
        case RowKind::Player:
        case RowKind::LastPlayer:
            return kPlayerRowHeight;
        case 0:
            return tableIsEditing() ? 38 : 2;
        case RowKind::LastRow:
            return 13;
        case RowKind::ServerWithoutPlayers:
            return serverHeight();
        default:
            return serverHeaderHeight();
        }
    }
    switch (kindOf(path)) {
    case -1:
        return 13;
    case 0:
        return 2;
    case 1:
        return 24;
    case RowKind::Player:
    case RowKind::LastPlayer:
        // Lower while editing, when update_volFeatures hides both the slider and the strip.
        return tableIsEditing() ? 53 : 64;
    default:
        return 13;
    }
}

bool NPUIMultiPlayer::playerCellAtIndexPath(const IndexPath& tablePath) const
{
    const IndexPath shown = undisplaced(tablePath);
    if (shown.section() == 0)
        return isPlayerKind(kindOf(playerIndexForTableIndex(tablePath)));
    // Rows of section 1 have no row kind, so the test is whether a player is found at the path.
    if (shown.section() == 1)
        return unconPlayer4IndexPath(shown) != nullptr;
    if (shown.section() == kServersSection)
        return isPlayerKind(kindOf(playerIndexForTableIndex(tablePath)));
    return false;
}

// Takes the drag's shift out before the base class maps the path. Callers must pass the table's
// own path; one that went through undisplaced already would be shifted twice.
IndexPath NPUIMultiPlayer::playerIndexForTableIndex(const IndexPath& tablePath) const
{
    return MPBase::playerIndexForTableIndex(undisplaced(tablePath));
}

// Needs both paths: the table path gives the section and the model path gives the row's kind. A
// kind without a cell of its own falls back to the empty cell.
QString NPUIMultiPlayer::reuseIdentifierForModelPath(const IndexPath& tablePath, const IndexPath& modelPath) const
{
    const int section = undisplaced(tablePath).section();
    if (section == 1)
        return kUnconPlayerCell;
    const int kind = kindOf(modelPath);
    if (section == kServersSection) {
        if (isPlayerKind(kind))
            return kServerPlayerCell;
        if (kind == RowKind::ServerWithPlayers || kind == RowKind::ServerWithoutPlayers)
            return kServerCell;
        return kEmptyCell;
    }
    if (section != 0)
        return kEmptyCell;
    // Kind 1 is the row that heads a synced list; update_mode and update_currentTrack work on the
    // same kind.
    if (kind == 1)
        return kSyncedListCell;
    if (kind == RowKind::Player || kind == RowKind::LastPlayer)
        return kPlayerCell;
    return kEmptyCell;
}

// --- Lookups ------------------------------------------------------------------------------------------------

ZVServer* NPUIMultiPlayer::server4IndexPath(const IndexPath& path) const { return ZVServer::server4IndexPath(path); }

ZVPlayer* NPUIMultiPlayer::serverPlayer4IndexPath(const IndexPath& path) const { return ZVServer::player4IndexPath(path); }

ZVPlayer* NPUIMultiPlayer::listPlayer4IndexPath(const IndexPath& path) const { return ZVSyncedPlaylist::player4IndexPath(path); }

ZVPlayer* NPUIMultiPlayer::unconPlayer4IndexPath(const IndexPath& path) const { return ZVPlayer::unconPlayer4IndexPath(path); }

// Climbs from the view itself through its superviews, so a cell passed in is returned as it is.
// Null means the view is in no cell.
TableViewCell* NPUIMultiPlayer::cellForSubview(View* view)
{
    for (View* v = view; v; v = v->superview()) {
        if (auto* cell = dynamic_cast<TableViewCell*>(v))
            return cell;
    }
    return nullptr;
}

// Finds the player behind a control in a row: view to cell, cell to table path, table path to
// model path. Answers only for section 0; a view outside a cell, or a cell the table no longer
// has, gives null.
ZVPlayer* NPUIMultiPlayer::player4Subview(View* view) const
{
    if (!isViewLoaded() || !tableView())
        return nullptr;
    TableViewCell* cell = cellForSubview(view);
    const IndexPath path = cell ? tableView()->indexPathForCell(cell) : IndexPath();
    if (!path.isValid() || undisplaced(path).section() != 0)
        return nullptr;
    return ZVSyncedPlaylist::player4IndexPath(playerIndexForTableIndex(path));
}

// Takes the same way as player4Subview, but answers only for the servers section.
ZVServer* NPUIMultiPlayer::server4Subview(View* view) const
{
    if (!isViewLoaded() || !tableView())
        return nullptr;
    TableViewCell* cell = cellForSubview(view);
    const IndexPath path = cell ? tableView()->indexPathForCell(cell) : IndexPath();
    if (!path.isValid() || undisplaced(path).section() != kServersSection)
        return nullptr;
    return ZVServer::server4IndexPath(playerIndexForTableIndex(path));
}

// Reaches the group through the player at the path, so a path without a player gives null.
ZVSyncedPlaylist* NPUIMultiPlayer::groupOfPath(const IndexPath& modelPath) const
{
    ZVPlayer* p = ZVSyncedPlaylist::player4IndexPath(modelPath);
    return p ? p->syncedPlaylist() : nullptr;
}

// --- Following the players --------------------------------------------------------------------------------

void NPUIMultiPlayer::observeAllPlayers()
{
    ZVServer* server = ZVServer::currentServer();
    if (!server)
        return;
    // Safe to repeat for players already observed, since registerObservers replaces an observation
    // and does not add a second one.
    for (ZVPlayer* p : ZVPlayer::playersForServer(server))
        registerObservers(p);
}

void NPUIMultiPlayer::registerObservers(ZVPlayer* player)
{
    if (!player)
        return;
    // The callback holds this guarded pointer and not the raw one, so a change that arrives after
    // the player is gone does nothing.
    QPointer<ZVPlayer> guard(player);
    for (const QString& key : observedKeys()) {
        // One observation per key and player, however often it is asked for.
        player->removeObserver(this, key);
        player->addObserver(this, key, [this, guard](const PropertyChange& change) {
            if (guard)
                observed(guard, change);
        });
    }
}

void NPUIMultiPlayer::unregisterObservers(ZVPlayer* player)
{
    if (player)
        player->removeObserver(this);
}

// Looks up the handler for the changed key and runs it on each visible row of section 0. The
// handler itself decides whether the row belongs to the player. Rows out of sight are skipped, as
// they have no cell to update.
void NPUIMultiPlayer::observed(ZVPlayer* player, const PropertyChange& change)
{
    if (!isViewLoaded() || !tableView())
        return;
    // An unknown key yields a null member pointer, which the next test catches.
    const Handler handler = handlers().value(change.key);
    if (!handler)
        return;
    for (TableViewCell* cell : tableView()->visibleCells()) {
        const IndexPath tablePath = tableView()->indexPathForCell(cell);
        if (!tablePath.isValid() || undisplaced(tablePath).section() != 0)
            continue;
        const IndexPath path = playerIndexForTableIndex(tablePath);
        // A shorter path names no row, and the handlers ask for the row's kind and player.
        if (path.size() < 2)
            continue;
        (this->*handler)(Params{cell, player, path});
    }
}

const QHash<QString, NPUIMultiPlayer::Handler>& NPUIMultiPlayer::handlers()
{
    static const QHash<QString, Handler> table{
        {QStringLiteral("volume"), &NPUIMultiPlayer::update_volume},
        {QStringLiteral("digitalVolumeControl"), &NPUIMultiPlayer::update_digitalVolumeControl},
        {QStringLiteral("volFeatures"), &NPUIMultiPlayer::update_volFeatures},
        {QStringLiteral("power"), &NPUIMultiPlayer::update_power},
        {QStringLiteral("mute"), &NPUIMultiPlayer::update_mute},
        {QStringLiteral("name"), &NPUIMultiPlayer::update_name},
        {QStringLiteral("sleep"), &NPUIMultiPlayer::update_sleep},
        {QStringLiteral("alarm_state"), &NPUIMultiPlayer::update_alarm_state},
        {QStringLiteral("mode"), &NPUIMultiPlayer::update_mode},
        {QStringLiteral("currentTrack"), &NPUIMultiPlayer::update_currentTrack},
        {QStringLiteral("syncedPlaylist"), &NPUIMultiPlayer::update_syncedPlaylist},
    };
    return table;
}

// Both tests are needed: the row that heads a list also resolves to a player, but has none of the
// controls the handlers look for.
bool NPUIMultiPlayer::ownPlayerRow(const Params& params) const
{
    return isPlayerKind(kindOf(params.indexPath)) && ZVSyncedPlaylist::player4IndexPath(params.indexPath) == params.player;
}

void NPUIMultiPlayer::update_volume(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    if (auto* slider = dynamic_cast<NPUISmallVolumeSlider*>(params.cell->contentView()->viewWithTag(kTagVolumeSlider))) {
        slider->setValue(params.player->volume());
        // Set along with the value, so the slider can be moved only at feature level 8, as in
        // update_digitalVolumeControl.
        slider->setEnabled(params.player->volumeFeatureLevel() == 8);
    }
}

void NPUIMultiPlayer::update_digitalVolumeControl(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    if (auto* slider = dynamic_cast<NPUISmallVolumeSlider*>(params.cell->contentView()->viewWithTag(kTagVolumeSlider)))
        slider->setEnabled(params.player->volumeFeatureLevel() == 8);
}

// The slider and the strip stand in for each other: level 1 shows the strip, other levels the
// slider, and editing hides both.
void NPUIMultiPlayer::update_volFeatures(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    const bool editing = tableIsEditing();
    const int level = params.player->volumeFeatureLevel();
    if (View* slider = params.cell->contentView()->viewWithTag(kTagVolumeSlider))
        slider->setHidden(editing || level == 1);
    if (View* strip = params.cell->contentView()->viewWithTag(kTagVolumeStrip))
        strip->setHidden(editing || level != 1);
}

void NPUIMultiPlayer::update_power(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    auto* button = dynamic_cast<NPUIMultiStateButton*>(params.cell->contentView()->viewWithTag(kTagPowerButton));
    if (!button)
        return;
    // Any value but 0 counts as on. Mode, accessibility trait and selection are all taken from
    // this, so they cannot disagree.
    const bool on = params.player->power() != 0;
    button->setMode(on ? "on" : "off");
    button->setEnabled(params.player->isplayer());
    button->setAccessibilityTraits(View::TraitButton | (on ? View::TraitSelected : View::TraitNone));
    button->setSelected(on);
}

void NPUIMultiPlayer::update_mute(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    if (auto* slider = dynamic_cast<NPUISmallVolumeSlider*>(params.cell->contentView()->viewWithTag(kTagVolumeSlider)))
        slider->visualize(params.player->mute(), params.player == ZVPlayer::currentPlayer());
}

void NPUIMultiPlayer::update_name(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    if (auto* label = dynamic_cast<Label*>(params.cell->contentView()->viewWithTag(kTagName)))
        label->setText(params.player->name());
}

void NPUIMultiPlayer::update_sleep(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    if (View* sign = params.cell->contentView()->viewWithTag(kTagSleep))
        sign->setHidden(params.player->sleep() == 0);
}

void NPUIMultiPlayer::update_alarm_state(const Params& params)
{
    if (!ownPlayerRow(params))
        return;
    if (View* bell = params.cell->contentView()->viewWithTag(kTagAlarm))
        bell->setHidden(!params.player->alarm_state());
}

// Works on the row that heads a list and not on player rows, so it checks for kind 1 in place of
// ownPlayerRow.
void NPUIMultiPlayer::update_mode(const Params& params)
{
    if (kindOf(params.indexPath) != 1 || ZVSyncedPlaylist::player4IndexPath(params.indexPath) != params.player)
        return;
    auto* button = dynamic_cast<NPUIMultiStateButton*>(params.cell->accessoryView());
    if (!button)
        return;
    const bool playing = params.player->mode() == QLatin1String("play");
    // The button names what a tap will do and not what is going on: a player in mode "play" gets
    // "pause".
    button->setMode(playing ? "pause" : "play");
    button->setAccessibilityLabel(playing ? npText("PAUSE", "Pause") : npText("PLAY", "Play"));
    params.cell->setAccessibilityLabel(playingText(params.cell->textLabel()->text(), playing));
}

// Does not compare the player, so each visible list heading is configured again whichever player's
// track changed.
void NPUIMultiPlayer::update_currentTrack(const Params& params)
{
    if (kindOf(params.indexPath) == 1)
        configureSyncedListCell(params.cell, params.indexPath);
}

// A change of group moves rows between lists, which updating single cells cannot show.
void NPUIMultiPlayer::update_syncedPlaylist(const Params&) { reloadSoon(); }

// --- Notifications ---------------------------------------------------------------------------------------------

void NPUIMultiPlayer::reloadSoon()
{
    // Several requests in one pass end in a single reload: three players added in a row rebuild
    // the table once, on the next pass.
    if (reloadPending_)
        return;
    reloadPending_ = true;
    Scheduler::instance().nextPass(this, [this] {
        // Cleared before the view is checked; otherwise a pass without a table would leave the
        // flag set and block later reloads.
        reloadPending_ = false;
        if (!isViewLoaded() || !tableView())
            return;
        ++reloads_;
        tableView()->reloadData();
        checkToolbarItems();
    });
}

void NPUIMultiPlayer::notifyServerChange(const Notification&)
{
    // The new server's players have to be observed before their rows can follow changes.
    observeAllPlayers();
    reloadSoon();
}

void NPUIMultiPlayer::notifyServerAdded(const Notification&) { reloadSoon(); }

void NPUIMultiPlayer::notifyServerRemoved(const Notification&) { reloadSoon(); }

void NPUIMultiPlayer::notifyServerNameChanged(const Notification&) { reloadSoon(); }

void NPUIMultiPlayer::announcePlayersReordered() { reloadSoon(); }

void NPUIMultiPlayer::announcePlayerAdded(ZVPlayer* player)
{
    // Observed first, so changes between now and the reload are not lost.
    registerObservers(player);
    reloadSoon();
}

void NPUIMultiPlayer::announcePlayerRemoved(ZVPlayer* player)
{
    unregisterObservers(player);
    reloadSoon();
}

// Configures the player's visible rows in place, without a reload, so scroll position and other
// rows stay as they are.
void NPUIMultiPlayer::refreshPlayerRows(ZVPlayer* player)
{
    if (!player || !isViewLoaded() || !tableView())
        return;
    for (TableViewCell* cell : tableView()->visibleCells()) {
        // Filters by the cell's identifier, which reuseIdentifierForModelPath gives only to player
        // rows of section 0.
        if (cell->reuseIdentifier() != kPlayerCell)
            continue;
        const IndexPath path = playerIndexForTableIndex(tableView()->indexPathForCell(cell));
        if (ZVSyncedPlaylist::player4IndexPath(path) == player)
            configurePlayerCell(cell, path);
    }
}

void NPUIMultiPlayer::announcePlayerUpdated(ZVPlayer* player) { refreshPlayerRows(player); }

void NPUIMultiPlayer::announcePlayerChange(ZVPlayer* player) { refreshPlayerRows(player); }

void NPUIMultiPlayer::notifyPlayersCheckNumber(const Notification& n)
{
    if (!isViewLoaded() || !tableView())
        return;
    auto* server = qobject_cast<ZVServer*>(n.object);
    if (!server)
        return;
    if (server == ZVServer::currentServer()) {
        // Compares the rows the table last took with what the model gives now, and reloads only
        // when they differ.
        if (tableView()->numberOfRowsInSection(0) != tableViewNumberOfRowsInSection(tableView(), 0)) {
            Log::line(QStringLiteral("Update rows, current server"));
            reloadSoon();
        }
        return;
    }
    // The servers section is never shown, so its rows always differ from the list's.
    if (ZVServer::allServers().contains(server) && ZVServer::rows() != 0) {
        Log::line(QStringLiteral("Update rows, other servers"));
        reloadSoon();
    }
}

// --- The toolbar's enabling ---------------------------------------------------------------------------------------

void NPUIMultiPlayer::checkToolbarItems()
{
    // Calls that come before the toolbar is built end here.
    if (!barUnselect_)
        return;
    const bool s = showServers_ && ZVServer::rows() != 0;
    ZVServer* current = ZVServer::currentServer();
    const int n = current ? int(ZVPlayer::playersForServer(current).size()) : 0;
    bool any = false;
    bool sync = false;
    bool unsync = false;
    int g = 0;
    ZVPlayer* reference = nullptr;
    // Goes through the checked players. g counts each ungrouped player and, once, the first group
    // met; reference is the first grouped player.
    for (ZVPlayer* p : ZVPlayer::allPlayers()) {
        if (!isChecked(p->playerID()))
            continue;
        any = true;
        ZVSyncedPlaylist* group = p->syncedPlaylist();
        // Synchronizing is offered for two different groups, or for one group plus an ungrouped
        // player, where g reaches 2. Two players of the same group leave g at 1, and ungrouped
        // players alone leave reference null, so neither enables it.
        if (!sync) {
            if (!group) {
                ++g;
            } else if (!reference) {
                ++g;
                reference = p;
            } else if (group != reference->syncedPlaylist()) {
                sync = true;
            }
            if (g >= 2 && reference)
                sync = true;
        }
        // One checked player in a list of two or more is enough to offer the split.
        if (!unsync && group && group->playerCount() >= 2)
            unsync = true;
        // Nothing can change any more: any is already true by now.
        if (sync && unsync)
            break;
    }
    barUnselect_->setEnabled(any);
    barSync_->setEnabled(sync);
    barUnsync_->setEnabled(unsync);
    // Select all needs something to select: a player of the current server, or a row in the
    // servers section while that is switched on.
    const bool selectable = n != 0 || s;
    barSelectItem_->setEnabled(selectable);
    barSelect_->setEnabled(selectable);
    // The button has only its state "all"; the modes it is given change nothing it shows.
}
