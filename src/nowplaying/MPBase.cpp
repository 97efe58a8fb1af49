/*
 * Supplies the table, the cells and the check marks shared by the player-management screens. For a
 * row, the table path is mapped to a model path, that path gives a reuse identifier, and the
 * identifier selects a create and a configure function. Subclasses change a screen by overriding
 * one of these steps. Create functions build the fixed parts once; configure functions run for new
 * and reused cells alike and must therefore set whatever an earlier row may have left. Checks are
 * kept by player id and not by row, so they outlast a reload.
 */
#include "MPBase.h"

#include "BVTableView.h"
#include "Button.h"
#include "Color.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NPUIMultiStateButton.h"
#include "NPUISliders.h"
#include "PartyModeQueries.h"
#include "NPText.h"
#include "TableViewCell.h"
#include "Toolbar.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

#include <QHash>

#include <algorithm>

const QString MPBase::kEmptyCell = QStringLiteral("EmptyCell");
const QString MPBase::kSyncedListCell = QStringLiteral("SyncedListCell");
const QString MPBase::kPlayerCell = QStringLiteral("PlayerCell");
const QString MPBase::kServerCell = QStringLiteral("ServerCell");
const QString MPBase::kServerPlayerCell = QStringLiteral("ServerPlayerCell");
const QString MPBase::kUnconPlayerCell = QStringLiteral("UnconPlayerCell");

namespace {

// The background of every management row: its image view either fills the
// row or keeps the width and height it was given.
class RowBackground final : public View {
public:
    RowBackground()
    {
        image_ = new ImageView();
        image_->setTag(MPBase::kTagBackground);
        addSubview(image_);
    }
    ImageView* image() const { return image_; }
    // Turning filling off does not restore an earlier frame: the image keeps its last one, so
    // callers set the frame themselves afterwards.
    void setFills(bool fills)
    {
        fills_ = fills;
        setNeedsLayout();
    }
    void layoutSubviews() override
    {
        // Without this test, each layout pass would stretch the fixed-height pictures of server
        // and spacer rows over the whole row.
        if (fills_)
            image_->setFrame(bounds());
    }

private:
    ImageView* image_;
    bool fills_ = true;
};

using Create = TableViewCell* (MPBase::*)(const QString&, const IndexPath&);
using Configure = void (MPBase::*)(TableViewCell*, const IndexPath&);

// The table holds member pointers and no object, so one copy serves all screens. Calling through
// such a pointer still dispatches virtually, which is how a subclass's own configureServerCell
// gets used. A new cell type needs an entry here or an override of cellOperations.
const QHash<QString, std::pair<Create, Configure>>& baseCells()
{
    static const QHash<QString, std::pair<Create, Configure>> table{
        {MPBase::kEmptyCell, {&MPBase::createEmptyCell, &MPBase::configureEmptyCell}},
        {MPBase::kServerCell, {&MPBase::createServerCell, &MPBase::configureServerCell}},
        {MPBase::kServerPlayerCell, {&MPBase::createServerPlayerCell, &MPBase::configureServerPlayerCell}},
        {MPBase::kUnconPlayerCell, {&MPBase::createUnconPlayerCell, &MPBase::configureUnconPlayerCell}},
        {MPBase::kPlayerCell, {&MPBase::createPlayerCell, &MPBase::configurePlayerCell}},
        {MPBase::kSyncedListCell, {&MPBase::createSyncedListCell, &MPBase::configureSyncedListCell}},
    };
    return table;
}

const QString kSpacerImage = QStringLiteral("MPein_pixel_abstand.png");
const QString kClosingImage = QStringLiteral("MPabschlusszelle.png");
const QString kServerImage = QStringLiteral("MPserverhead.png");
const QString kServerAloneImage = QStringLiteral("MPserverhead_ohne_player.png");
const QString kPlayerImage = QStringLiteral("MPEplayer_inaktiv.png");
const QString kCurrentPlayerImage = QStringLiteral("player_aktiv_01.png");
const QString kUnconnectedImage = QStringLiteral("MPplayer_unconnected.png");
constexpr int kPlayerTopCap = 30;

QColor darkGray() { return QColor(85, 85, 85); }

// Gives null for a cell whose background was not set by makeCell.
RowBackground* rowBackground(TableViewCell* cell) { return dynamic_cast<RowBackground*>(cell->backgroundView()); }

template <typename T>
T* tagged(TableViewCell* cell, int tag)
{
    return dynamic_cast<T*>(cell->contentView()->viewWithTag(tag));
}

}

// Null and empty dictionaries both count as nothing selected, and so does one whose entries are
// all false. With A false and B true the result is true.
bool hasSelectedBoolEntry(const Dict& dictionary)
{
    if (dictionary.isNull())
        return false;
    const auto& entries = dictionary.entries();
    return std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.second.toBool(); });
}

MPBase::MPBase(QObject* parent) : ViewController(parent) {}

MPBase::~MPBase() = default;

Image MPBase::checkedImage()
{
    static const Image image = Image::named(QStringLiteral("redChecked.png"));
    return image;
}

Image MPBase::unCheckedImage()
{
    static const Image image = Image::named(QStringLiteral("unchecked.png"));
    return image;
}

QColor MPBase::cellBackgroundColor() { return Color::rgb255(117, 163, 217); }

// Pictures are loaded and stretched once per name and cap, then kept for the life of the program.
// The cap is part of the key because the same picture may be wanted with different caps:
// "MPserverhead.png" with cap 22 is stored as "MPserverhead.png/22".
Image MPBase::rowImage(const QString& name, int topCap)
{
    static QHash<QString, Image> loaded;
    const QString key = name + u'/' + QString::number(topCap);
    if (auto it = loaded.constFind(key); it != loaded.constEnd())
        return *it;
    const Image image = Image::named(name).stretchableImage(150, topCap);
    loaded.insert(key, image);
    return image;
}

// Before loadView there is no table, and the screen then counts as not editing.
bool MPBase::tableIsEditing() const { return tableView_ && tableView_->isEditing(); }

// For "Kitchen" and "Player" this gives "Kitchen. Player"; the full stop separates the name from
// its kind when spoken.
QString MPBase::spokenName(const QString& name, const QString& what) { return fillTemplate(QStringLiteral("%@. %@"), {name, what}); }

void MPBase::dressLabel(Label* label, qreal size, bool bold, const QColor& shadow)
{
    label->setTextColor(QColor(255, 255, 255));
    label->setBackgroundColor(QColor(0, 0, 0, 0));
    label->setFont(bold ? Font::boldSystemFontOfSize(size) : Font::systemFontOfSize(size));
    label->setShadowColor(shadow);
    label->setShadowOffset(Size(0, -1));
}

// May return null. Create functions use the result unchecked because makeCell has just installed
// the background; configure functions test it.
ImageView* MPBase::backgroundImageView(TableViewCell* cell)
{
    RowBackground* background = rowBackground(cell);
    return background ? background->image() : nullptr;
}

// --- The table --------------------------------------------------------------------------------------

void MPBase::loadView()
{
    auto* root = new View(Rect(0, 0, 320, 416));
    root->setAutoresizesSubviews(true);
    tableView_ = new BVTableView(Rect(), TableView::Style::Plain);
    // The table takes the root's size before the flexible mask is set, so that later resizing
    // keeps it filling the root.
    tableView_->setFrame(root->bounds());
    tableView_->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    // This object answers both as delegate and as data source, so the table's callbacks arrive at
    // the overrides of the concrete screen.
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    tableView_->setBackgroundColor(QColor(0, 0, 0, 0));
    tableView_->setSeparatorStyle(TableViewCell::SeparatorStyle::None);
    tableView_->setCanCancelContentTouches(false);
    tableView_->setDelaysContentTouches(true);
    root->addSubview(tableView_);
    setView(root);
}

// Does nothing before loadView. All sections go into one update block, so they fade together and
// not one after another.
void MPBase::reloadAllSections()
{
    if (!tableView_)
        return;
    QList<int> sections;
    for (int s = 0; s < tableView_->numberOfSections(); ++s)
        sections << s;
    tableView_->beginUpdates();
    tableView_->reloadSections(sections, TableView::RowAnimation::Fade);
    tableView_->endUpdates();
}

// --- The cell mechanism ------------------------------------------------------------------------------

MPBase::CellOperations MPBase::cellOperations(const QString& identifier)
{
    // An unknown identifier yields a pair of empty functions. Callers test each function before
    // using it, and tableViewCellForRowAtIndexPath then falls back to a plain cell.
    const auto it = baseCells().constFind(identifier);
    if (it == baseCells().constEnd())
        return {};
    const auto [create, configure] = *it;
    // Both functions capture this object, so they must not be kept longer than the screen lives.
    return {[this, create](const QString& id, const IndexPath& path) { return (this->*create)(id, path); },
            [this, configure](TableViewCell* cell, const IndexPath& path) { (this->*configure)(cell, path); }};
}

IndexPath MPBase::playerIndexForTableIndex(const IndexPath& tablePath) const
{
    // Section 0 holds the sync groups and section 2 the servers, each with a row mapping of its
    // own; section 1 rows are used unchanged. Any other section gives an empty path, which is why
    // code that indexes into a path checks its size first.
    switch (tablePath.section()) {
    case 0:
        return ZVSyncedPlaylist::indexPath4Row(tablePath.row());
    case 1:
        return tablePath;
    case 2:
        return ZVServer::indexPath4Row(tablePath.row());
    default:
        return IndexPath();
    }
}

// A screen that does not override this shows nothing but spacer cells.
QString MPBase::reuseIdentifierForModelPath(const IndexPath&, const IndexPath&) const { return kEmptyCell; }

TableViewCell* MPBase::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& tablePath)
{
    // The order matters: the identifier depends on the model path, and both the reuse queue and
    // the functions depend on the identifier. From here on the cell functions see the model path,
    // not the table path.
    const IndexPath modelPath = playerIndexForTableIndex(tablePath);
    const QString identifier = reuseIdentifierForModelPath(tablePath, modelPath);
    const CellOperations operations = cellOperations(identifier);
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
    // A new cell is configured just like a reused one, so create functions need not fill in any
    // content.
    if (!cell)
        cell = operations.create ? operations.create(identifier, modelPath) : new TableViewCell(TableViewCell::Style::Default, identifier);
    if (operations.configure)
        operations.configure(cell, modelPath);
    return cell;
}

void MPBase::configureCell(TableViewCell* cell, const IndexPath& tablePath)
{
    if (!cell)
        return;
    // The function is chosen by the cell's own identifier, while the path is mapped afresh. This
    // refreshes a visible cell without replacing it, and fits as long as the row has kept its
    // kind; a row that has become another kind needs a reload.
    if (const CellOperations operations = cellOperations(cell->reuseIdentifier()); operations.configure)
        operations.configure(cell, playerIndexForTableIndex(tablePath));
}

// The cell identifier decides which list the path is looked up in, since the same path can mean
// different things in different sections. Server, title and spacer rows give null, so doSelectAll
// passes over them.
ZVPlayer* MPBase::playerAtTablePath(const IndexPath& tablePath) const
{
    const IndexPath modelPath = playerIndexForTableIndex(tablePath);
    const QString identifier = reuseIdentifierForModelPath(tablePath, modelPath);
    if (identifier == kPlayerCell)
        return listPlayer4IndexPath(modelPath);
    if (identifier == kServerPlayerCell)
        return serverPlayer4IndexPath(modelPath);
    if (identifier == kUnconPlayerCell)
        return unconPlayer4IndexPath(modelPath);
    return nullptr;
}

// The create functions here start from this one, and the installed RowBackground is what
// rowBackground and backgroundImageView look for later.
TableViewCell* MPBase::makeCell(const QString& identifier, TableViewCell::Style style)
{
    auto* cell = new TableViewCell(style, identifier);
    cell->setBackgroundColor(cellBackgroundColor());
    auto* background = new RowBackground();
    background->setBackgroundColor(cellBackgroundColor());
    cell->setBackgroundView(background);
    cell->setOpaque(true);
    return cell;
}

// A cell whose path names nobody shows nothing of an earlier row.
void MPBase::blankCell(TableViewCell* cell)
{
    cell->textLabel()->setText(QString());
    cell->setAccessibilityLabel(QString());
    cell->setAccessibilityHint(QString());
    cell->setAccessoryType(TableViewCell::AccessoryType::None);
    if (View* accessory = cell->accessoryView())
        accessory->setHidden(true);
    cell->setSelected(false);
    // Negative tags mark the row's own controls, and other subviews are left alone. What is hidden
    // here stays hidden when the cell is reused, so the configure functions have to show their
    // controls again.
    for (View* v : cell->contentView()->subviews()) {
        if (v->tag() < 0)
            v->setHidden(true);
    }
}

// --- Spacer and closing rows --------------------------------------------------------------------

TableViewCell* MPBase::createEmptyCell(const QString& identifier, const IndexPath&)
{
    TableViewCell* cell = makeCell(identifier);
    cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
    RowBackground* background = rowBackground(cell);
    // The picture keeps its own height here, so the row may be taller than the spacer without
    // stretching it.
    background->setFills(false);
    const Image spacer = rowImage(kSpacerImage);
    background->image()->setImage(spacer);
    background->image()->setFrame(Rect(0, 0, 320, spacer.size().height()));
    return cell;
}

void MPBase::configureEmptyCell(TableViewCell* cell, const IndexPath& modelPath)
{
    ImageView* image = backgroundImageView(cell);
    if (!image)
        return;
    // These values stand for a path that is too short or lies behind the last block: no picture
    // and a height of 2.
    Image shown;
    qreal height = 2;
    if (modelPath.size() >= 2) {
        // The closing row is recognised by a bit, not by equality, and is tested first, so it gets
        // its picture in whichever block it lies. Other rows get the spacer if their block comes
        // before AfterLastBlock.
        if (modelPath[1] & RowKind::LastRow) {
            shown = rowImage(kClosingImage);
            height = shown.size().height();
        } else if (modelPath[0] < RowKind::AfterLastBlock) {
            shown = rowImage(kSpacerImage);
        }
    }
    image->setImage(shown);
    image->setFrame(Rect(0, 0, 320, height));
}

// --- Server rows ------------------------------------------------------------------------------------

TableViewCell* MPBase::createServerCell(const QString& identifier, const IndexPath&)
{
    TableViewCell* cell = makeCell(identifier);
    RowBackground* background = rowBackground(cell);
    // The head picture keeps its natural height, so configureServerCell has to set the frame again
    // whenever it changes the picture.
    background->setFills(false);
    const Image head = rowImage(kServerAloneImage);
    background->image()->setImage(head);
    background->image()->setFrame(Rect(0, 0, 320, head.size().height()));
    dressLabel(cell->textLabel(), 14, true, darkGray());
    cell->setAccessibilityHint(QStringLiteral("Double tap to switch to this Source"));
    cell->setAccessoryType(TableViewCell::AccessoryType::DetailDisclosureButton);
    auto* wake = new NPUIMultiStateButton(Rect(11, 4.5, 30, 28));
    wake->setTag(kTagPowerButton);
    wake->addStateWithMode("WOL_ON", Action(this, &MPBase::doSelectWol), Image::named(QStringLiteral("smallOn.png")));
    wake->addStateWithMode("WOL_OFF", Action(this, &MPBase::doSelectWol), Image::named(QStringLiteral("smallOff.png")));
    wake->setAccessibilityLabel(QStringLiteral("Suspend server"), Value("WOL_ON"));
    wake->setAccessibilityLabel(QStringLiteral("Wake up server"), Value("WOL_OFF"));
    wake->setMode("WOL_OFF");
    wake->setAccessibilityLabel(QStringLiteral("Configure Music Source"));
    cell->contentView()->addSubview(wake);
    cell->setIndentationLevel(0);
    return cell;
}

void MPBase::configureServerCell(TableViewCell* cell, const IndexPath& modelPath)
{
    // The size check also protects the read of modelPath[1] further down, which is reached with a
    // server in hand and thus with a path of at least two parts.
    ZVServer* server = modelPath.size() >= 2 ? server4IndexPath(modelPath) : nullptr;
    if (!server) {
        blankCell(cell);
        return;
    }
    cell->textLabel()->setText(server->name());
    cell->setAccessibilityLabel(spokenName(server->name(), npText("SERVER", "Server")));
    if (ImageView* image = backgroundImageView(cell)) {
        const Image head = rowImage(modelPath[1] == RowKind::ServerWithoutPlayers ? kServerAloneImage : kServerImage);
        image->setImage(head);
        image->setFrame(Rect(0, 0, 320, head.size().height()));
    }
    // The settings button needs all four: a server with such a menu, a screen that can open it,
    // and neither party mode block in force.
    const bool configurable = server->hasOtherConfigMenu() && supportsServerConfig() && !PartyModeQueries::blockPlay() &&
                              !PartyModeQueries::blockPlayerManagement();
    cell->setAccessoryType(configurable ? TableViewCell::AccessoryType::DetailDisclosureButton : TableViewCell::AccessoryType::None);
    if (View* accessory = cell->accessoryView()) {
        accessory->setHidden(!configurable);
        accessory->setAccessibilityLabel(QStringLiteral("Configure Music Source"));
    }
    // Every bit of kWakeFlags must be set, not just one of them; if the mask had two bits, a
    // server with one of them would not count. The screen must also handle the button's action.
    const bool wakeable = (server->useWOL() & kWakeFlags) == kWakeFlags && answersSelectWol();
    if (View* wake = cell->contentView()->viewWithTag(kTagPowerButton))
        wake->setHidden(!wakeable);
    // The wake button covers 11 to 41 from the left edge, so the name is indented further when it
    // is shown and moves back when it is not.
    cell->setIndentationLevel(wakeable ? 3 : 0);
}

// --- Player rows under a server and players without a server ----------------------------------------

TableViewCell* MPBase::createCheckedPlayerCell(const QString& identifier, const QString& backgroundName)
{
    TableViewCell* cell = makeCell(identifier);
    backgroundImageView(cell)->setImage(rowImage(backgroundName, kPlayerTopCap));
    const bool editing = tableIsEditing();
    const Size mark = unCheckedImage().size();
    auto* check = new ImageView(unCheckedImage());
    check->setTag(kTagCheckMark);
    // Half of the height left over goes above the mark, which centres it: a mark 20 high in a row
    // of 60 would start at 20.
    check->setFrame(Rect(-20, (kPlayerRowHeight - mark.height()) / 2, mark.width(), mark.height()));
    // Editing is shown through alpha and blanking through the hidden flag, so neither undoes the
    // other by accident.
    check->setAlpha(editing ? 1 : 0);
    cell->contentView()->addSubview(check);
    cell->setIndentationLevel(editing ? 2 : 1);
    dressLabel(cell->textLabel(), 14, true, QColor(0, 0, 0));
    // Shown only where the screen lets its rows move.
    cell->setShowsReorderControl(true);
    return cell;
}

TableViewCell* MPBase::createServerPlayerCell(const QString& identifier, const IndexPath&)
{
    return createCheckedPlayerCell(identifier, kPlayerImage);
}

TableViewCell* MPBase::createUnconPlayerCell(const QString& identifier, const IndexPath&)
{
    return createCheckedPlayerCell(identifier, kUnconnectedImage);
}

void MPBase::configureServerPlayerCell(TableViewCell* cell, const IndexPath& modelPath)
{
    // The two simple player rows differ in which lookup turns the path into a player; the filling
    // is shared.
    configureNamedPlayerCell(cell, serverPlayer4IndexPath(modelPath));
}

void MPBase::configureUnconPlayerCell(TableViewCell* cell, const IndexPath& modelPath)
{
    configureNamedPlayerCell(cell, unconPlayer4IndexPath(modelPath));
}

// A row that shows only the player's name and its check mark.
void MPBase::configureNamedPlayerCell(TableViewCell* cell, ZVPlayer* player)
{
    if (!player) {
        blankCell(cell);
        return;
    }
    cell->imageView()->setImage(Image());
    cell->textLabel()->setText(player->name());
    cell->setAccessibilityLabel(spokenName(player->name(), npText("PLAYER", "Player")));
    // Set again although the create function did it, because editing may have started or ended
    // since the cell was made.
    cell->setIndentationLevel(tableIsEditing() ? 2 : 1);
    configureCheckedPlayerCell(cell, player, QString());
}

// The check mark, the selected look and the hints of a player row.
void MPBase::configureCheckedPlayerCell(TableViewCell* cell, ZVPlayer* player, const QString& hintOutsideEditing)
{
    const bool editing = tableIsEditing();
    // Goes through isChecked, which a subclass can override, so the mark follows the screen's own
    // idea of what is checked.
    const bool checked = isChecked(player->playerID());
    if (auto* check = tagged<ImageView>(cell, kTagCheckMark)) {
        // Undoes blankCell, which may have hidden the mark while the cell stood for nobody.
        check->setHidden(false);
        check->setImage(checked ? checkedImage() : unCheckedImage());
        check->setAccessibilityTraits(checked ? View::TraitSelected : View::TraitNone);
        check->setAlpha(editing ? 1 : 0);
    }
    cell->setSelected(checked);
    cell->setAccessibilityTraits(checked ? View::TraitSelected : View::TraitNone);
    // While editing, a tap changes the check, so the blue highlight is turned off and the hint
    // speaks of selecting. Otherwise the caller's hint is used, which may be empty.
    if (editing) {
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        cell->setAccessibilityHint(QStringLiteral("Double tap to select or unselect"));
    } else {
        cell->setSelectionStyle(TableViewCell::SelectionStyle::Blue);
        cell->setAccessibilityHint(hintOutsideEditing);
    }
}

// --- Player rows of a sync group ----------------------------------------------------------------------

TableViewCell* MPBase::createPlayerCell(const QString& identifier, const IndexPath&)
{
    // Editing at the time of creation sets just the starting layout; configurePlayerCell works out
    // the positions and visibility again for each row.
    const bool editing = tableIsEditing();
    TableViewCell* cell = makeCell(identifier);
    View* content = cell->contentView();
    // 1. The row's image, not spoken.
    ImageView* background = backgroundImageView(cell);
    background->setImage(rowImage(kPlayerImage, kPlayerTopCap));
    background->setAccessibilityTraits(View::TraitNone);
    // 2. The name.
    auto* name = new Label(editing ? Rect(70, 0, 210, 53) : Rect(60, 8, 210, 22));
    name->setTag(kTagName);
    dressLabel(name, 14, true, QColor(0, 0, 0));
    content->addSubview(name);
    // 3. The check mark.
    const Size mark = unCheckedImage().size();
    auto* check = new ImageView(unCheckedImage());
    check->setTag(kTagCheckMark);
    check->setFrame(Rect(-20, (kPlayerRowHeight - mark.height()) / 2, mark.width(), mark.height()));
    check->setAlpha(editing ? 1 : 0);
    content->addSubview(check);
    // 4. The volume slider.
    auto* slider = new NPUISmallVolumeSlider(Rect(60, 33, 210, 22));
    slider->setTag(kTagVolumeSlider);
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    // While editing, the name label takes the full 53 of height and would overlap the slider, so
    // the slider is hidden.
    slider->setHidden(editing);
    // A drag reports through doVolume, a cancelled touch through cancelVolume, and the first touch
    // through doMute, which is added with zvAddTarget and not with addTarget.
    slider->addTarget(Action(this, &MPBase::doVolume), Control::ValueChanged);
    slider->addTarget(Action(this, &MPBase::cancelVolume), Control::TouchCancel);
    slider->zvAddTarget(Action(this, &MPBase::doMute), Control::TouchDown);
    slider->setAccessibilityLabel(npText("VOLUME", "Volume"));
    content->addSubview(slider);
    // 5. The power button.
    auto* power = new NPUIMultiStateButton(editing ? Rect(21, 6.5, 40, 40) : Rect(11, 12, 40, 40));
    power->setTag(kTagPowerButton);
    power->addStateWithMode("on", Action(this, &MPBase::doPower), Image::named(QStringLiteral("kalvex_on.png")));
    power->addStateWithMode("off", Action(this, &MPBase::doPower), Image::named(QStringLiteral("kalvex_off.png")));
    power->setAccessibilityLabel(npText("POWER", "Power"));
    power->setAccessibilityTraits(View::TraitButton);
    content->addSubview(power);
    // 6. Alarm bell and sleep sign.
    auto* bell = new ImageView(Image::named(QStringLiteral("bell.png")));
    bell->setTag(kTagAlarm);
    bell->setFrame(Rect(230, 5, bell->frame().width(), bell->frame().height()));
    // Bell and sleep sign start hidden, and configurePlayerCell shows them according to the
    // player's state.
    bell->setHidden(true);
    content->addSubview(bell);
    auto* sleep = new ImageView(Image::named(QStringLiteral("zzzsmall.png")));
    sleep->setTag(kTagSleep);
    sleep->setFrame(Rect(251, 4, sleep->frame().width(), sleep->frame().height()));
    sleep->setHidden(true);
    content->addSubview(sleep);
    // 7. The volume buttons of a player that only steps.
    auto* strip = new View(Rect(58, 29, 214, 32));
    strip->setTag(kTagVolumeStrip);
    // The strip and the slider occupy the same area, and configurePlayerCell shows one of them at
    // most.
    strip->setHidden(true);
    const auto stepButton = [this](const QString& image, const QString& pressed, int tag, const QString& spoken) {
        auto* b = new Button();
        const Image normal = Image::named(image);
        b->setImage(normal, Control::Normal);
        b->setImage(Image::named(pressed), Control::Highlighted);
        // The button takes the size of its normal picture; the position is left at 0, 0, which
        // already suits the softer button at the left end.
        b->setFrame(Rect(0, 0, normal.size().width(), normal.size().height()));
        b->setTag(tag);
        b->setAccessibilityLabel(spoken);
        return b;
    };
    Button* softer = stepButton(QStringLiteral("voldownButton.png"), QStringLiteral("voldownButtonPressed.png"), kTagSofter,
                                npText("VOLUME_SOFTER", "Softer"));
    softer->addTarget(Action(this, &MPBase::doVolumeDown), Control::TouchDown);
    Button* louder = stepButton(QStringLiteral("volupButton.png"), QStringLiteral("volupButtonPressed.png"), kTagLouder,
                                npText("VOLUME_LOUDER", "Louder"));
    // Shifts the button to the right end of the strip, which is 214 wide: a button 40 wide moves
    // by 174 and ends at 214.
    louder->setFrame(louder->frame().translated(214 - louder->frame().width(), 0));
    louder->addTarget(Action(this, &MPBase::doVolumeUp), Control::TouchDown);
    // Centred in the strip: 87 on either side of 40 makes 214, and 8 above and below 16 makes 32.
    auto* ramp = new ImageView(Rect(87, 8, 40, 16));
    ramp->setImage(Image::named(QStringLiteral("volumeRamp.png")));
    strip->addSubview(softer);
    strip->addSubview(ramp);
    strip->addSubview(louder);
    content->addSubview(strip);
    cell->setShowsReorderControl(true);
    return cell;
}

void MPBase::configurePlayerCell(TableViewCell* cell, const IndexPath& modelPath)
{
    ZVPlayer* p = listPlayer4IndexPath(modelPath);
    if (!p) {
        blankCell(cell);
        return;
    }
    const bool current = p == ZVPlayer::currentPlayer();
    const bool editing = tableIsEditing();
    // Level 8 gives a slider that can be moved and level 1 the two step buttons instead. Any other
    // level shows the slider, but disabled.
    const int level = p->volumeFeatureLevel();
    // 1.
    if (ImageView* background = backgroundImageView(cell))
        background->setImage(rowImage(current ? kCurrentPlayerImage : kPlayerImage, kPlayerTopCap));
    // 2.
    if (View* sleep = cell->contentView()->viewWithTag(kTagSleep))
        sleep->setHidden(p->sleep() == 0);
    if (View* bell = cell->contentView()->viewWithTag(kTagAlarm))
        bell->setHidden(!p->alarm_state());
    // 3.
    if (auto* power = tagged<NPUIMultiStateButton>(cell, kTagPowerButton)) {
        // Any power value other than 0 counts as on, and mode, selected look and spoken traits all
        // follow this one flag.
        const bool on = p->power() != 0;
        power->setHidden(false);
        power->setMode(on ? "on" : "off");
        // An entry that is not a real player, going by isplayer(), keeps a visible button that
        // cannot be pressed.
        power->setEnabled(p->isplayer());
        power->setFrame(editing ? Rect(21, 6.5, 40, 40) : Rect(11, 12, 40, 40));
        power->setSelected(on);
        power->setAccessibilityTraits(View::TraitButton | (on ? View::TraitSelected : View::TraitNone));
    }
    // 4. and 5.
    const QString spoken = current ? npText("CURRENT_PLAYER", "Current player:") : npText("PLAYER", "Player");
    if (auto* name = tagged<Label>(cell, kTagName)) {
        // The label may still be hidden from an earlier blankCell.
        name->setHidden(false);
        name->setText(p->name());
        name->setFrame(editing ? Rect(70, 0, 210, 53) : Rect(60, 8, 210, 22));
    }
    // The name has a label of its own in this cell, so the built-in one is kept empty to avoid
    // drawing text twice.
    cell->textLabel()->setText(QString());
    cell->setAccessibilityLabel(spokenName(p->name(), spoken));
    // 6.
    if (auto* slider = tagged<NPUISlider>(cell, kTagVolumeSlider)) {
        slider->setValue(p->volume());
        slider->visualize(p->mute(), current);
        // Enabled and hidden are separate: at level 5, for instance, the slider is visible outside
        // editing but does not react.
        slider->setEnabled(level == 8);
        slider->setHidden(editing || level == 1);
    }
    // 7.
    if (View* strip = cell->contentView()->viewWithTag(kTagVolumeStrip))
        strip->setHidden(editing || level != 1);
    // 8.
    configureCheckedPlayerCell(cell, p, current ? QString() : QStringLiteral("Double tap to activate"));
    // 9.
    cell->setAccessoryType(current && !PartyModeQueries::blockPlayerManagement() ? TableViewCell::AccessoryType::DetailDisclosureButton
                                                                                 : TableViewCell::AccessoryType::None);
}

// --- Title rows of a sync group ---------------------------------------------------------------------------

TableViewCell* MPBase::createSyncedListCell(const QString& identifier, const IndexPath&)
{
    TableViewCell* cell = makeCell(identifier);
    backgroundImageView(cell)->setImage(rowImage(QStringLiteral("MPtitel.png")));
    auto* button = new NPUIMultiStateButton(Rect(0, 0, 32, 20));
    button->addStateWithMode("play", Action(this, &MPBase::doPlayPause), Image::named(QStringLiteral("play50.png")));
    button->addStateWithMode("pause", Action(this, &MPBase::doPlayPause), Image::named(QStringLiteral("pause50.png")));
    button->setMode("play");
    cell->setAccessoryView(button);
    dressLabel(cell->textLabel(), 14, false, darkGray());
    return cell;
}

void MPBase::configureSyncedListCell(TableViewCell* cell, const IndexPath& modelPath)
{
    // A title row's path also leads to a player, and its track and play mode stand for the whole
    // group.
    ZVPlayer* p = listPlayer4IndexPath(modelPath);
    if (!p) {
        blankCell(cell);
        return;
    }
    const Dict track = p->currentTrack();
    QString text = track.isNull() ? QString() : track.value(QStringLiteral("title")).toString();
    // Empty parts are left out together with their dash. Title "Blue", artist "Ann" and no album
    // give "Blue - Ann", followed by the three spaces added below.
    for (const char* key : {"artist", "album"}) {
        const QString part = track.isNull() ? QString() : track.value(QLatin1String(key)).toString();
        if (!part.isEmpty())
            text += QStringLiteral(" - ") + part;
    }
    // These three spaces are there even without a track, and playingText counts on them; the two
    // must be changed together.
    text += QStringLiteral("   ");
    cell->textLabel()->setText(text);
    const bool playing = p->mode() == QLatin1String("play");
    cell->setAccessibilityLabel(playingText(text, playing));
    auto* button = dynamic_cast<NPUIMultiStateButton*>(cell->accessoryView());
    if (!button)
        return;
    // Set in both directions, since blankCell may have hidden the button. On a screen that does
    // not handle play and pause it stays hidden, and its mode is not touched.
    button->setHidden(!answersPlayPause());
    if (!answersPlayPause())
        return;
    // The button shows what a tap will do, not the present state: a playing group gets "pause".
    button->setMode(playing ? "pause" : "play");
    button->setAccessibilityLabel(playing ? npText("PAUSE", "Pause") : npText("PLAY", "Play"));
}

QString MPBase::playingText(const QString& text, bool playing)
{
    // A text of three characters or fewer is just the trailing spaces from
    // configureSyncedListCell, so there is no track. A one-letter title already makes four.
    if (text.size() <= 3)
        return npText("NOTHING_CURRENTLY_PLAYING", "Nothing currently playing");
    const QString format = playing ? npText("JIVE_POPUP_NOW_PLAYING", "Now Playing %@") : npText("PAUSED", "Paused... %@");
    return fillTemplate(format, {text});
}

// --- Selection ------------------------------------------------------------------------------------------------

void MPBase::clearSelections() { selections_ = Dict(); }

// A player without an entry counts as unchecked, just like one stored as false.
bool MPBase::checkedInSelections(const QString& playerID) const { return !selections_.isNull() && selections_.value(playerID).toBool(); }

// Unchecking stores false and does not remove the entry, so readers of the selection have to test
// the value and not whether the id is present.
void MPBase::storeCheck(bool checked, const QString& playerID)
{
    if (selections_.isNull())
        clearSelections();
    selections_.insert(playerID, checked);
}

void MPBase::doSelectAll(QObject*)
{
    // Only the players the rows show: a check on a row nobody sees would be acted on unseen.
    if (tableView_) {
        // The counts come from this object's own data source methods, so rows scrolled out of view
        // are included too.
        for (int s = 0; s < numberOfSectionsInTableView(tableView_); ++s) {
            for (int r = 0; r < tableViewNumberOfRowsInSection(tableView_, s); ++r) {
                // The check goes through setCheckedState, so a subclass with its own store is
                // served as well.
                if (ZVPlayer* p = playerAtTablePath(IndexPath(s, r)))
                    setCheckedState(true, p->playerID());
            }
        }
        // Reloading redraws the marks from the stored checks; the toolbar is updated last, when
        // the selection is complete.
        tableView_->reloadData();
    }
    checkToolbarItems();
}

void MPBase::doUnselectAll(QObject*)
{
    // Drops every entry, including those of players that no row shows, whereas doSelectAll adds
    // just the ones shown.
    clearSelections();
    if (tableView_)
        tableView_->reloadData();
    checkToolbarItems();
}

// --- Headers ---------------------------------------------------------------------------------------------------

View* MPBase::makeHeaderView(const QString& text)
{
    auto* label = new Label();
    dressLabel(label, 14, true, darkGray());
    // Zero means no limit on lines. This, the font and the text must be set before measuring, or
    // the height would be that of another layout.
    label->setNumberOfLines(0);
    label->setLineBreakMode(Label::LineBreakMode::WordWrap);
    label->setText(text);
    const qreal fitted = label->sizeThatFits(Size(300, 10000)).height();
    // Long texts are cut at 120, and the header adds 10 above and below. A fitted height of 34
    // gives a header of 54; one of 150 gives a label of 120 and a header of 140.
    const qreal h = std::min<qreal>(fitted, 120);
    label->setFrame(Rect(10, 10, 300, h));
    auto* header = new View(Rect(0, 0, 320, h + 20));
    header->addSubview(label);
    return header;
}
