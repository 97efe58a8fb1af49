/*
 * Shows the tracks of a parent item below a special first row that acts on the parent as a whole.
 * Table sections that listSection maps below zero belong to that row and go to SBSpecialCell; the
 * others go to BVMenu. A tap on the row, or on a track with a playlist index, turns into player
 * requests built from the parent's action for the current play mode, alone or in a series with
 * shuffle and index commands. Replies and errors return through cmdCompleted and cmdError, and
 * makeNextWindowCmd follows a request that got an id.
 */
#include "BVTracksMenu.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "ScreenClasses.h"
#include "StringZorvo.h"
#include "ZVImageControl.h"
#include "ZVPlayer.h"
#include "ZVTracksMenu.h"

namespace {
const QString kActions = QStringLiteral("actions");
const QString kPlaylistIndex = QStringLiteral("playlistIndex");

BVTracksMenu* trackMenuOf(ItemCellHost* host) { return dynamic_cast<BVTracksMenu*>(host); }

bool playsOtherTracks()
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    return player && player->playothertracks();
}

// The parent's action for the screen's play mode, or none.
Dict parentAction(const Dict& parent, const QString& mode)
{
    return dictionaryForKey(dictionaryForKey(parent, kActions), BVMenu::jiveMode4PlayMode(mode));
}
}

// --- The screen --------------------------------------------------------------------------------------

BVTracksMenu::BVTracksMenu(const QString& title, const Value& command, const Dict& windowFields, const Dict& parentItem)
    : BVMenu(Source::Data, title, command, windowFields, kServerOrder), parentItem_(parentItem)
{
    setIsModal(false);
    setOffsetItem(true);
    setList(ZVTracksMenu::withCommand(command, ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); })));
}

void BVTracksMenu::registerScreens()
{
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initWithTitle:andCommand:andWindowFields:andParentItem:"),
                                  [](const ScreenArguments& a) -> ViewController* { return new BVTracksMenu(a.title, a.command, a.windowFields, a.parentItem); });
}

ZVTracksMenu* BVTracksMenu::tracksList() const { return qobject_cast<ZVTracksMenu*>(myList()); }

void BVTracksMenu::createRightBarButton() { createPlayModeBar(); }

// Without playable tracks the first section stays, but without its row.
int BVTracksMenu::numberOfRowsInSpecialSection()
{
    const ZVTracksMenu* list = tracksList();
    return list && list->playableTracks() > 0 ? 1 : 0;
}

int BVTracksMenu::numberOfSectionsInTableView(TableView*)
{
    // One section for the first row plus one per index of the list: 3 indexes give 4 sections, and
    // no list gives 1.
    const int sections = myList() ? int(myList()->indexes().size()) : 0;
    return std::max(1, sections + 1);
}

TableViewCell* BVTracksMenu::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) >= 0)
        return BVMenu::tableViewCellForRowAtIndexPath(table, indexPath);
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(SBSpecialCell::cellIdentifier());
    if (!cell)
        cell = SBSpecialCell::produceCell();
    configureCell(cell, indexPath);
    return cell;
}

void BVTracksMenu::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) >= 0) {
        BVMenu::configureCell(cell, indexPath);
        return;
    }
    if (auto* special = qobject_cast<SBSpecialCell*>(cell))
        special->drawItem(parentItem_, tracksList(), this);
}

qreal BVTracksMenu::tableViewHeightForRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0)
        return SBSpecialCell::cellHeightForItem(parentItem_, tracksList(), this);
    return BVMenu::tableViewHeightForRowAtIndexPath(table, indexPath);
}

void BVTracksMenu::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    if (listSection(indexPath.section()) < 0) {
        table->deselectRowAtIndexPath(indexPath, true);
        specialItemActionForIndexPath(indexPath);
        return;
    }
    const Dict item = itemAt(indexPath);
    // Items without a playlist index have no place in the parent to start from, so BVMenu handles
    // them.
    if (item.isNull() || !item.contains(kPlaylistIndex)) {
        BVMenu::tableViewDidSelectRowAtIndexPath(table, indexPath);
        return;
    }
    table->deselectRowAtIndexPath(indexPath, true);
    playTrack(item, indexPath);
}

// Loads the whole parent and then jumps to the tapped track, as one serialised series of commands;
// in other cases the track goes through itemPlayWithIndexPath.
void BVTracksMenu::playTrack(const Dict& item, const IndexPath& indexPath)
{
    const QString mode = playMode();
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const Dict action = parentAction(parentItem_, mode);
    // Without the parent's action the list cannot play from the track: the track plays by itself.
    if (mode != kLoad || !player || !player->playothertracks() || action.isNull()) {
        itemPlayWithIndexPath(indexPath, jiveMode4PlayMode(mode));
        return;
    }
    // playlistIndex counts from 1 and the index command from 0: 5 becomes 4, while 0 or less is
    // held at 0.
    const int position = std::max<int>(0, int(intForKey(item, kPlaylistIndex)) - 1);
    List commands;
    const int shuffle = player->shuffle();
    // Shuffle goes off before the load, since in a shuffled playlist the index would point at
    // another track. For 0 and -1 nothing is sent.
    if (shuffle != 0 && shuffle != -1)
        commands.append(List{QStringLiteral("playlist"), QStringLiteral("shuffle"), 0});
    commands.append(action);
    // This must come after the action, because the index counts within the playlist that the
    // action loads.
    commands.append(List{QStringLiteral("playlist"), QStringLiteral("index"), position});
    const int id = player->requestMultipleCMDsSerialized(commands, this, [this](const Dict& reply, ZVPlayer*) { cmdCompleted(reply); },
                                                         [this](const QString& error, QObject*) { cmdError(error); });
    // An id of 0 or less means there is no request to tie a next window to.
    if (id > 0)
        makeNextWindowCmd(id, parentItem_, action);
}

void BVTracksMenu::specialItemActionForIndexPath(const IndexPath&)
{
    if (parentItem_.isNull())
        return;
    const QString mode = playMode();
    const Dict action = parentAction(parentItem_, mode);
    if (action.isNull()) {
        Log::line(fillTemplate(QStringLiteral("Track menu: the parent has no \"%@\" action; nothing sent"), {jiveMode4PlayMode(mode)}));
        return;
    }
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (!player)
        return;
    const auto completed = [this](const Dict& reply, ZVPlayer*) { cmdCompleted(reply); };
    const auto failed = [this](const QString& error, QObject*) { cmdError(error); };
    int id = -1;
    // In this mode the parent is loaded first and shuffle switched on after it; otherwise the
    // action goes alone. configureAccessoryForItem tests the same two conditions, so the shuffle
    // image on the row announces this branch.
    if (mode == kLoad && player->playothertracks())
        id = player->requestMultipleCMDsSerialized(List{action, List{QStringLiteral("playlist"), QStringLiteral("shuffle"), 1}}, this, completed, failed);
    else
        id = player->requestCMD(action, this, MessageAction{QStringLiteral("cmdCompleted"), [this](const Dict& m) { cmdCompleted(m); }}, failed);
    if (id > 0)
        makeNextWindowCmd(id, parentItem_, action);
}

void BVTracksMenu::specialItemContextMenu(const IndexPath& indexPath)
{
    if (ZVPlayer::currentPlayer())
        createContextMenu(parentItem_, indexPath, false);
}

// --- The first row ------------------------------------------------------------------------------------

SBCellBase* SBSpecialCell::produceCell() { return new SBSpecialCell(Style::Default, cellIdentifier()); }

qreal SBSpecialCell::cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }

void SBSpecialCell::findImageForItem(const Dict& item, MenuListFields*, ItemCellHost*)
{
    // "icon-id" wins over "icon"; with neither the path is null and drawItem hides the artwork.
    Value path = nonNullObjextForKey(item, QStringLiteral("icon-id"));
    if (path.isNull())
        path = nonNullObjextForKey(item, QStringLiteral("icon"));
    elements().imagePath = path;
}

void SBSpecialCell::configureAccessoryForItem(const Dict&, MenuListFields*, ItemCellHost* host)
{
    BVTracksMenu* screen = trackMenuOf(host);
    if (screen && screen->playMode() == BVBase::kLoad && playsOtherTracks()) {
        // A cell that already carries the shuffle image, known by its tag, keeps it, so redrawing
        // does not make a new view.
        if (!accessoryView() || accessoryView()->tag() != kShuffleTag) {
            auto* shuffle = new ImageView(BVBase::shuffleImage());
            shuffle->setTag(kShuffleTag);
            setAccessoryView(shuffle);
        }
        return;
    }
    // Cells are reused, so a shuffle image from an earlier draw has to be removed when the mode or
    // player changes.
    setAccessoryView(nullptr);
    setAccessoryType(AccessoryType::None);
}

void SBSpecialCell::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
    findImageForItem(item, list, host);
    // findImageForItem has just set this path; with a null one no image is asked for and the
    // artwork is hidden.
    const Image image = elements().imagePath.isNull() ? Image() : getImage();
    artwork()->setImage(image);
    artwork()->setHidden(image.isNull());
    BVTracksMenu* screen = trackMenuOf(host);
    const auto* tracks = dynamic_cast<ZVTracksMenu*>(list);
    trackText_ = screen ? screen->specialItemTrackText(screen->playMode() == BVBase::kLoad) : QString();
    QString text = trackText_;
    // With the text "Play" and 12 playable tracks the row shows "Play (12) "; without any the
    // count is left out.
    if (tracks && tracks->playableTracks() > 0)
        text = fillTemplate(QStringLiteral("%@ (%@) "), {text, QString::number(tracks->playableTracks())});
    // Without a track text the bare count is not spoken.
    spokenTrackText_ = trackText_.isEmpty() ? QString() : text;
    layoutLines(text.split(u'\n'), host, false);
}

// Takes the first text that is not empty: the shown lines, "homeMenuText", "text", then the empty
// word. An accessory label goes in front and the spoken track text behind.
QString SBSpecialCell::accessibilityLabel() const
{
    const Dict item = const_cast<SBSpecialCell*>(this)->dataset();
    QString label = textView()->textLines().join(u' ');
    if (label.isEmpty())
        label = stringForKey(item, QStringLiteral("homeMenuText"));
    if (label.isEmpty())
        label = stringForKey(item, QStringLiteral("text"));
    if (label.isEmpty())
        label = emptyWord();
    if (const auto* accessory = qobject_cast<Label*>(accessoryView()); accessory && !accessory->text().isEmpty())
        label = fillTemplate(QStringLiteral("%@. %@"), {accessory->text(), label});
    if (!spokenTrackText_.isEmpty())
        label = fillTemplate(QStringLiteral("%@. %@"), {label, spokenTrackText_});
    return label;
}
