// The page's third section: the other servers with their players. The
// table reports two sections, so nothing here reaches the screen; what the
// section's header, rows and drops would do works on the models, and the
// table's rows are touched only where the table has the section.
#include "NPUIMultiPlayer.h"

#include "Animation.h"
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BVTableView.h"
#include "Button.h"
#include "Label.h"
#include "Log.h"
#include "MPAVSelectPlayers.h"
#include "NPText.h"
#include "NPUIMultiStateButton.h"
#include "PartyModeQueries.h"
#include "ZVImageControl.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

namespace {
QString detailsImage(bool shown) { return shown ? QStringLiteral("DetailsUp.png") : QStringLiteral("DetailsDown.png"); }
}

// The row operations ask this first, since inserting, deleting or scrolling to rows of a section
// the table does not report would not match its own counts. A section exists once the count is
// greater than its index.
bool NPUIMultiPlayer::tableShowsServers() const
{
    return isViewLoaded() && tableView() && tableView()->numberOfSections() > kServersSection;
}

// --- The header ----------------------------------------------------------------------------------------------

View* NPUIMultiPlayer::serversHeader()
{
    // Built once and kept, so the arrow and the spoken texts that toggleServerDisplay() changes
    // are always those of the view handed out here.
    if (serversHeader_)
        return serversHeader_.data();
    auto* header = new View(Rect(0, 0, 320, kHeaderHeight));
    auto* image = new ZVImageControl(Rect(0, 0, 320, 39));
    image->setImage(Image::named(QStringLiteral("MPhg_blau_verlauf4.png")).stretchableImage(150, 0));
    // The wide image and the small arrow button send the same action, so a touch on either one
    // toggles the section.
    image->addTarget(Action(this, &NPUIMultiPlayer::toggleServerDisplay), Control::TouchUpInside);
    header->addSubview(image);
    auto* label = new Label(Rect(45, 0, 264, 36));
    label->setTag(kTagName);
    dressLabel(label, 18, true, QColor(85, 85, 85));
    label->setTextAlignment(Label::TextAlignment::Right);
    label->setText(tableViewTitleForHeaderInSection(tableView(), kServersSection));
    header->addSubview(label);
    Button* button = Button::buttonWithType(Button::Type::Custom);
    const Image arrow = Image::named(detailsImage(showServers_));
    button->setTag(kTagDetails);
    button->setFrame(Rect(10, 4, arrow.size().width(), arrow.size().height()));
    button->setImage(arrow, Control::Normal);
    button->addTarget(Action(this, &NPUIMultiPlayer::toggleServerDisplay), Control::TouchUpInside);
    header->addSubview(button);
    // Has to be set before the next call: setSpokenServerDisplay() works on serversHeader_ and
    // returns at once while it is null.
    serversHeader_ = header;
    setSpokenServerDisplay();
    return header;
}

// Takes its texts from showServers_, so it has to run again after each change of that flag. The
// hint says what a tap will do, the label what is shown now.
void NPUIMultiPlayer::setSpokenServerDisplay()
{
    if (!serversHeader_)
        return;
    if (auto* label = dynamic_cast<Label*>(serversHeader_->viewWithTag(kTagName))) {
        label->setAccessibilityHint(showServers_ ? QStringLiteral("Double tap to hide other Servers") : QStringLiteral("Double tap to show other Servers"));
        label->setAccessibilityLabel(showServers_ ? QStringLiteral("Other Music Sources. Shown") : QStringLiteral("Other Music Sources. Hidden"));
    }
    if (View* button = serversHeader_->viewWithTag(kTagDetails))
        button->setAccessibilityLabel(showServers_ ? QStringLiteral("Hide other Music Sources") : QStringLiteral("Show other Music Sources"));
}

void NPUIMultiPlayer::toggleServerDisplay(QObject* sender)
{
    // The header's image control sends it too: the button is its neighbour.
    auto* button = dynamic_cast<Button*>(sender);
    // From the image control the way goes up to the header and down again to the button by its
    // tag. If no button is found the toggle still happens, only without a new arrow.
    if (!button || button->tag() != kTagDetails) {
        auto* view = dynamic_cast<View*>(sender);
        View* parent = view ? view->superview() : nullptr;
        button = parent ? dynamic_cast<Button*>(parent->viewWithTag(kTagDetails)) : nullptr;
    }
    const int rows = ZVServer::rows();
    showServers_ = !showServers_;
    // The flag is stored the other way round, as "hide": servers now shown are saved as false.
    AppDelegate::shared().addAppState(!showServers_, AppStateKey::hideServers);
    if (button)
        button->setImage(Image::named(detailsImage(showServers_)), Control::Normal);
    // The flag is already flipped here, so row counts the table asks for during the update are
    // those of the new state. The same paths serve both directions: with 4 rows, rows 0 to 3 are
    // inserted or deleted.
    if (tableShowsServers()) {
        QList<IndexPath> paths;
        for (int r = 0; r < rows; ++r)
            paths << IndexPath(kServersSection, r);
        BVTableView* table = tableView();
        Animation::begin(QStringLiteral("serverUpdate"));
        table->beginUpdates();
        if (showServers_)
            table->insertRowsAtIndexPaths(paths, TableView::RowAnimation::Bottom);
        else
            table->deleteRowsAtIndexPaths(paths, TableView::RowAnimation::Bottom);
        table->endUpdates();
        Animation::commit();
    }
    if (BVTableView* table = isViewLoaded() ? tableView() : nullptr) {
        // The first server row, or the groups' last row while the servers are hidden or not shown.
        const bool toServers = showServers_ && rows > 0 && tableShowsServers();
        // An empty first section gives -1 here, and then nothing is scrolled.
        const int last = table->numberOfRowsInSection(0) - 1;
        if (toServers)
            table->scrollToRowAtIndexPath(IndexPath(kServersSection, 0), TableView::ScrollPosition::Middle, true);
        else if (last >= 0)
            table->scrollToRowAtIndexPath(IndexPath(0, last), TableView::ScrollPosition::Middle, true);
    }
    setSpokenServerDisplay();
    checkToolbarItems();
}

// --- Touches on its rows -------------------------------------------------------------------------------------

void NPUIMultiPlayer::doSelectServerAtIndexPath(const IndexPath& tablePath)
{
    // A path without both a section and a row names nothing that can be chosen, so it ends here,
    // as does any touch while party mode blocks player management.
    const IndexPath path = playerIndexForTableIndex(tablePath);
    if (path.size() < 2 || PartyModeQueries::blockPlayerManagement())
        return;
    ZVServer* server = ZVServer::server4IndexPath(path);
    if (!server)
        return;
    ZVPlayer* player = ZVServer::player4IndexPath(path);
    Dict selection = getAllSelections();
    const int kind = kindOf(path);
    // Only a touch on a server's own row falls back to the current player's group. A touch on a
    // player's row passes the selection on as it is, even with nothing checked, together with that
    // player.
    if (!hasSelectedBoolEntry(selection) && (kind == RowKind::ServerWithPlayers || kind == RowKind::ServerWithoutPlayers)) {
        // Nothing checked: the current player's group goes along.
        selection = Dict();
        // Without a current player, or when it has no group, the selection stays empty and the
        // dialog opens all the same.
        ZVPlayer* current = ZVPlayer::currentPlayer();
        if (ZVSyncedPlaylist* group = current ? current->syncedPlaylist() : nullptr) {
            for (ZVPlayer* member : group->players())
                selection.insert(member->playerID(), true);
        }
    }
    auto* choice = new MPAVSelectPlayers(selection, this, server, player);
    putUpDialog(choice, Action(choice, &MPAVSelectPlayers::dismissDone));
    // The checks on the page are cleared as soon as the dialog is up, not when it is answered.
    doUnselectAll(nullptr);
}

// --- The operations no control starts -------------------------------------------------------------------------

void NPUIMultiPlayer::doMoveAll(QObject*)
{
    // Only the checked players are handed on, whatever the name says; the checks are then cleared.
    doMoveSelection(getAllSelections());
    doUnselectAll(nullptr);
}

void NPUIMultiPlayer::doSelectTop(QObject*)
{
    // Checks just the players of the current server. Without a current server the test fails for
    // all, so nothing ends up checked.
    const ZVServer* current = ZVServer::currentServer();
    checkExactly([current](const ZVPlayer* p) { return current && p->server() == current; }, "bottom");
}

void NPUIMultiPlayer::doSelectBottom(QObject*)
{
    // The exact opposite of doSelectTop(): every player not on the current server, and without a
    // current server every player there is.
    const ZVServer* current = ZVServer::currentServer();
    checkExactly([current](const ZVPlayer* p) { return !current || p->server() != current; }, "all");
}

void NPUIMultiPlayer::checkExactly(const std::function<bool(const ZVPlayer*)>& which, const char* mode)
{
    // Old checks go first, so afterwards exactly the players accepted by which() are checked. The
    // table is reloaded only after that, so that its rows show the new state.
    clearSelections();
    for (ZVPlayer* p : ZVPlayer::allPlayers()) {
        if (which(p))
            setCheckedState(true, p->playerID());
    }
    if (isViewLoaded() && tableView())
        tableView()->reloadData();
    if (barSelect_)
        barSelect_->setMode(mode);
    checkToolbarItems();
}

// --- Handing a player to another server ----------------------------------------------------------------------

void NPUIMultiPlayer::prepareMove(ZVPlayer* player, ZVServer* server, bool useUdap)
{
    // Both ways of moving a player start here; useUdap decides which finalize method ends them.
    // The move runs at once or after the user has agreed.
    if (!player || !server)
        return;
    // The answer to the question may come much later, when player or server may be gone. The weak
    // pointers then turn null, and the finalize methods check for that again.
    const QPointer<ZVPlayer> p = player;
    const QPointer<ZVServer> s = server;
    const auto move = [this, p, s, useUdap] {
        if (useUdap)
            finalizeMoveUdap(p, s);
        else
            finalizeMove(p, s);
    };
    // With a connected notification stream to the target server the move needs no question. A
    // missing stream counts as not connected and leads to the question.
    const ZVNotificationStream* stream = server->notificationStream();
    if (stream && stream->isConnected()) {
        move();
        return;
    }
    // The three places are filled in order: the player once, then the server's name twice.
    confirm(fillTemplate(QStringLiteral("Do you want to connect \"%@\" to %@?\n"
                                        "Without access to %@ you may not be able to pull it back.\n"
                                        "It may take up to a few minutes until the player disappears."),
                         {player->name(), server->name(), server->name()}),
            move);
}

void NPUIMultiPlayer::finalizeMove(ZVPlayer* player, ZVServer* server)
{
    // A player that is on a server is dropped to the new one; finalizeMoveUdap() is the way for
    // the waiting players, which have no server to leave.
    if (player && server)
        player->dropTo(server);
}

void NPUIMultiPlayer::finalizeMoveUdap(ZVPlayer* player, ZVServer* server)
{
    if (player && server)
        player->udapConnectTo(server);
}
