// NPUIMultiPlayer: page 0 of the Now Playing pager, player management: the
// sync groups of the current server with their players (section 0) and the
// players that wait for a server (section 1), following every player's
// volume, power, play state, name, sleep and alarm as they change. From it
// the user makes a player current, switches, mutes, starts and sets the
// volume of players, synchronises and unsynchronises them (edit mode with
// check marks and a toolbar, or by dragging rows), connects waiting players,
// and opens the player settings and the current server's settings.
//
// The page changes nothing in the models itself: it calls the player and
// group operations and redraws from what the models then announce.
//
// It also carries a third section, the other servers with their players,
// with its header, its drops and the operations on it; the table reports
// two sections, so the user never sees it. Its operations work on the
// models all the same, and leave the table's rows alone.
#pragma once

#include "Action.h"
#include "ActionSheetDelegate.h"
#include "BVBaseDelegate.h"
#include "MPBase.h"
#include "ServerAnnounce.h"
#include "ZVAnnounce.h"
#include "ZVNowPlayingPage.h"

#include <QHash>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class BarButtonItem;
class NowPlayingViewController;
class ZVSyncedPlaylist;
struct PropertyChange;

class NPUIMultiPlayer final : public MPBase,
                              public PlayerAnnounce,
                              public ServerAnnounce,
                              public ZVNowPlayingPage,
                              public BVDirectPlay,
                              public ActionSheetDelegate {
    Q_OBJECT
public:
    static constexpr int kServersSection = 2;
    static constexpr int kTagDetails = -15;
    static constexpr int kTagHeaderWake = -21;
    static constexpr qreal kHeaderHeight = 36;
    static constexpr qreal kEditInset = 38;
    static constexpr double kDropDelay = 0.5;
    static constexpr double kStepRepeat = 0.2;
    static constexpr double kEditReload = 0.3;
    static constexpr double kTutorialDelay = 0.2;
    static constexpr float kVolumeStep = 5.0f;
    // The keys observed on every player of the current server, in this order.
    static const QStringList& observedKeys();

    explicit NPUIMultiPlayer(NowPlayingViewController* nowPlaying, QObject* parent = nullptr);
    ~NPUIMultiPlayer() override;

    // --- The page ------------------------------------------------------------------------------
    QString pageName() const override { return QStringLiteral("Multi Player"); }
    QString pageTitle() const override;
    QString universalPageTitle() const override;
    // Not while party mode blocks player management: the pager then offers no edit button.
    bool hasToggleEdit() const override;
    void doToggleEdit(QObject* sender) override;
    QString getEditLabel() const override;
    void showSplashHelp();
    // The process-wide mark that the tutorial was considered in this run (tests).
    static void resetClassStateForTests();

    // --- Table --------------------------------------------------------------------------------------
    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    QString tableViewTitleForHeaderInSection(TableView*, int section) override;
    View* tableViewViewForHeaderInSection(TableView*, int section) override;
    qreal tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& path) override;
    bool tableViewCanMoveRowAtIndexPath(TableView*, const IndexPath& path) override { return playerCellAtIndexPath(path); }
    bool playerCellAtIndexPath(const IndexPath& tablePath) const override;
    IndexPath playerIndexForTableIndex(const IndexPath& tablePath) const override;
    QString reuseIdentifierForModelPath(const IndexPath& tablePath, const IndexPath& modelPath) const override;

    ZVServer* server4IndexPath(const IndexPath& path) const override;
    ZVPlayer* serverPlayer4IndexPath(const IndexPath& path) const override;
    ZVPlayer* listPlayer4IndexPath(const IndexPath& path) const override;
    ZVPlayer* unconPlayer4IndexPath(const IndexPath& path) const override;
    // The view itself or its nearest enclosing cell; none.
    static TableViewCell* cellForSubview(View* view);
    // The player of the section-0 row that holds the view; none.
    ZVPlayer* player4Subview(View* view) const;
    ZVServer* server4Subview(View* view) const;

    qreal serverHeight() const override { return 38; }
    qreal serverHeaderHeight() const override { return 37; }
    bool supportsServerConfig() const override { return true; }
    bool answersPlayPause() const override { return true; }
    bool answersSelectWol() const override { return true; }

    // --- Following the models ---------------------------------------------------------------
    void observeAllPlayers();
    void registerObservers(ZVPlayer* player);
    void unregisterObservers(ZVPlayer* player);
    void notifyServerChange(const Notification& n) override;
    void notifyServerAdded(const Notification& n) override;
    void notifyServerRemoved(const Notification& n) override;
    void notifyServerNameChanged(const Notification& n) override;
    void notifyPlayersCheckNumber(const Notification& n) override;
    void announcePlayerChange(ZVPlayer* player) override;
    void announcePlayerAdded(ZVPlayer* player) override;
    void announcePlayerRemoved(ZVPlayer* player) override;
    void announcePlayerUpdated(ZVPlayer* player) override;
    void announcePlayersReordered() override;
    // The table again at the next pass (one reload for a burst).
    void reloadSoon();
    void checkToolbarItems() override;

    // --- Touches ----------------------------------------------------------------------------------
    void setEditing(bool editing, bool animated = false) override;
    IndexPath tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath& path) override;
    void directPlayWithIndexPath(const IndexPath& path) override;
    void selectPlayerAtIndexPath(const IndexPath& path);
    void selectUnconPlayerAtIndexPath(const IndexPath& path);
    void doContextMenuAtIndexPath(const IndexPath& path);
    void deselectRowAtIndexPath(const IndexPath& path);
    void doMoveSelection(const Dict& selection);
    void configMenu4CurrentServer(QObject* sender);
    void doSelectWol(Control* sender) override;

    // --- The servers section --------------------------------------------------------------------
    bool showServers() const { return showServers_; }
    // Its header, made on first use: the title, and a button that shows or hides the servers.
    View* serversHeader();
    void toggleServerDisplay(QObject* sender);
    // A tap on a server or server-player row: the player choice for that server.
    void doSelectServerAtIndexPath(const IndexPath& tablePath);
    // The checked players to another server (the Music Source dialog).
    void doMoveAll(QObject* sender);
    // Checks exactly the current server's players, or every player not on it.
    void doSelectTop(QObject* sender);
    void doSelectBottom(QObject* sender);
    // Hands the player to the server (over UDAP for a waiting one): at once while the server's
    // stream is connected, else after the user confirms.
    void prepareMove(ZVPlayer* player, ZVServer* server, bool useUdap);
    void finalizeMove(ZVPlayer* player, ZVServer* server);
    void finalizeMoveUdap(ZVPlayer* player, ZVServer* server);

    // --- Row controls ----------------------------------------------------------------------------
    void doPower(NPUIMultiStateButton* button) override;
    void doMute(NPUISlider* slider) override;
    void doPlayPause(NPUIMultiStateButton* button) override;
    void doVolumeUp(Button* button) override;
    void doVolumeDown(Button* button) override;
    void doVolume(NPUISlider* slider) override;
    void cancelVolume(NPUISlider* slider) override;

    // --- Checks and the toolbar ----------------------------------------------------------------
    bool isChecked(const QString& playerID) const override { return checkedInSelections(playerID); }
    void setCheckedState(bool checked, const QString& playerID) override { storeCheck(checked, playerID); }
    void doSyncAll(QObject* sender);
    void doUnsyncAll(QObject* sender);
    void finalizeUnsyncAll(const Dict& selection);
    // Whether a confirmation sheet waits for its answer.
    bool confirmationPending() const { return bool(confirmed_); }
    void actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) override;
    BarButtonItem* barUnselect() const { return barUnselect_; }
    BarButtonItem* barSync() const { return barSync_; }
    BarButtonItem* barUnsync() const { return barUnsync_; }
    BarButtonItem* barSelectItem() const { return barSelectItem_; }

    // --- Drag and drop --------------------------------------------------------------------------
    IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPath(TableView*, const IndexPath& from, const IndexPath& proposed) override;
    void tableViewMoveRowAtIndexPath(TableView*, const IndexPath& from, const IndexPath& to) override;
    // A drop waits this long before it acts; whether one waits now.
    bool dropPending() const { return drop_.has_value(); }

    // --- Life cycle ---------------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    struct Params {
        TableViewCell* cell = nullptr;
        ZVPlayer* player = nullptr;
        IndexPath indexPath;
    };
    using Handler = void (NPUIMultiPlayer::*)(const Params&);
    static const QHash<QString, Handler>& handlers();
    void observed(ZVPlayer* player, const PropertyChange& change);
    // The player of a section-0 row whose kind is a player row, when it is the params' player.
    bool ownPlayerRow(const Params& params) const;
    void update_volume(const Params& params);
    void update_digitalVolumeControl(const Params& params);
    void update_volFeatures(const Params& params);
    void update_power(const Params& params);
    void update_mute(const Params& params);
    void update_name(const Params& params);
    void update_sleep(const Params& params);
    void update_alarm_state(const Params& params);
    void update_mode(const Params& params);
    void update_currentTrack(const Params& params);
    void update_syncedPlaylist(const Params& params);
    void refreshPlayerRows(ZVPlayer* player);

    View* createHeaderViewForSection(int section);
    void buildToolbar();
    void finishEditing(bool editing, bool animated);
    void repeatVolumeStep(Button* button, bool up);
    // A dialog in a tinted navigation bar with a cancel button (and a done button when given),
    // presented over Now Playing.
    void putUpDialog(MPBase* dialog, const Action& done = Action());
    // Asks the question; OK runs the operation (a later question replaces it).
    void confirm(const QString& question, std::function<void()> operation);
    void setSpokenServerDisplay();
    // Pushes a server's settings screen inside the page; anything else is let go.
    void pushServerSettings(QObject* made);
    // Whether the table has the servers section (it never has: it reports two sections).
    bool tableShowsServers() const;
    ZVSyncedPlaylist* groupOfPath(const IndexPath& modelPath) const;

    // A drop, captured when it happens and acted on after the delay.
    struct Drop {
        IndexPath from;
        IndexPath to;
        IndexPath source;       // the model path of the dragged row, section 0 only
        IndexPath destination;  // D: the model path of row to.row before the move
        QPointer<ZVPlayer> player;
        QPointer<ZVSyncedPlaylist> sourceGroup;
        QPointer<ZVSyncedPlaylist> destinationGroup;
        QPointer<ZVServer> destinationServer;  // a drop among the servers: where the player goes
        int sourceCount = 0;
        quint64 generation = 0;
    };
    // Where a displayed row was before the pending drop moved it.
    IndexPath undisplaced(const IndexPath& tablePath) const;
    void doMoveRow();
    void doSyncPlayer(const Drop& drop);
    void doGrabUdapPlayer(const Drop& drop);
    void doDropPlayer(const Drop& drop);
    void doMovePlayer(const Drop& drop);
    void doMoveUdapPlayer(const Drop& drop);
    void doGrabPlayer(const Drop& drop);
    // A drop that only hands a player on: its row goes back to where it came from.
    void putRowBack(const Drop& drop);
    // Checks exactly the players given, reloads, sets the select button's mode.
    void checkExactly(const std::function<bool(const ZVPlayer*)>& which, const char* mode);
    bool rowsAsLeft(const Drop& drop) const;
    void refillVisibleRows();

    QPointer<NowPlayingViewController> nowPlaying_;
    std::array<QPointer<View>, 2> sectionHeaders_;
    bool showServers_ = true;
    NPUIMultiStateButton* barSelect_ = nullptr;
    BarButtonItem* barSelectItem_ = nullptr;
    BarButtonItem* barUnselect_ = nullptr;
    BarButtonItem* barSync_ = nullptr;
    BarButtonItem* barUnsync_ = nullptr;
    QPointer<QObject> lastOpened_;
    QPointer<View> serversHeader_;
    // What OK on the confirmation sheet runs, until it is answered.
    std::function<void()> confirmed_;
    std::optional<Drop> drop_;
    bool reloadPending_ = false;
    std::optional<double> lastVolumeSend_;
    // Counts the table's reloads, so a drop knows whether its rows are still where it left them.
    quint64 reloads_ = 0;
};
