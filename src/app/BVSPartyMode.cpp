/*
 * Runs party mode: a password prompt, a process-wide object that switches the mode, and the
 * settings screen. The screen edits three switches, a password and a list of menu items to hide.
 * Switches and the list go into the application state at once, but a typed password is only
 * remembered and takes effect when the screen is destroyed. Changes to the mode, the password or
 * the list end in one delayed server notification, scheduled under a shared owner and key so that
 * several changes cause a single rebuild. The list in memory and the stored dictionary must be
 * changed together.
 */
#include "BVSPartyMode.h"

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "AppStateKeys.h"
#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "PartyModePassword.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "ServerEvents.h"
#include "SettingsCells.h"
#include "Switch.h"
#include "TableView.h"
#include "TableViewControllerZorvo.h"
#include "TextField.h"
#include "TextScreen.h"
#include "ZVMenu.h"
#include "ZVOptionsPicker.h"
#include "ZVServer.h"

namespace {
// One reuse identifier for each kind of row, because the subviews are added when a cell is made.
// With a shared identifier a password row could receive a cell that holds a switch.
const QString kOptionCell = QStringLiteral("CPMCellGen");
const QString kPasswordCell = QStringLiteral("CPMPassword");
const QString kMenuCell = QStringLiteral("CPMCellMenu");
// Scheduler key of the delayed notification. Together with the owner it identifies the pending
// call, so cancelling under it replaces an earlier request.
const QString kRebuild = QStringLiteral("_launchSCNotification");

QString dictString(const char* token, const char* defaultText)
{
    return AppDelegate::shared().globalDictString(QString::fromLatin1(token), QString::fromLatin1(defaultText));
}

QString itemLabel(const Value& item)
{
    const Dict d = item.toDict();
    if (d.isNull())
        return QString();
    // The first text that is not empty wins, the home menu's own one before the general one: an
    // empty homeMenuText with a text of "Radio" gives "Radio". Callers take an empty result as
    // having no label.
    for (const char* key : {"homeMenuText", "text"}) {
        const Value v = d.value(QString::fromLatin1(key));
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return QString();
}
}

// --- The prompt -----------------------------------------------------------------------------------

ZVAlertPrompt::ZVAlertPrompt(const QString& title, const QString& message, AlertViewDelegate* delegate, const QString& cancelButtonTitle,
                             const QString& okButtonTitle)
    : AlertView(title, message, delegate, cancelButtonTitle, {okButtonTitle})
{
    // The style comes first, as it is what gives the alert the text field that is set up below.
    setAlertViewStyle(Style::SecureTextInput);
    TextField* field = textField();
    field->setAutocorrectionType(TextField::Autocorrection::No);
    field->setAutocapitalizationType(TextField::Autocapitalization::None);
    field->setContentVerticalAlignment(Control::VerticalAlignment::Center);
    field->setDelegate(this);
}

TextField* ZVAlertPrompt::textField() const { return textFieldAtIndex(0); }

QString ZVAlertPrompt::enteredText() const { return textField() ? textField()->text() : QString(); }

bool ZVAlertPrompt::textFieldShouldReturn(TextField* field)
{
    if (field)
        field->resignFirstResponder();
    // The return key counts as the OK button: cancel has index 0 and the single other button index
    // 1.
    dismissWithClickedButtonIndex(1, true);
    return true;
}

// --- The class side ---------------------------------------------------------------------------------

BVSPartyModeClass& BVSPartyModeClass::shared()
{
    // Never deleted, so it outlasts the screens whose destructors call it and the delayed calls
    // scheduled on it.
    static BVSPartyModeClass* instance = new BVSPartyModeClass();  // lives for the process
    return *instance;
}

// Asks for the password and later runs one of the two functions, provided context still exists by
// then. Only one question is open at a time, and a second call replaces the first, whose functions
// are dropped without being run.
void BVSPartyModeClass::queryPassword(QObject* context, std::function<void()> accepted, std::function<void()> refused)
{
    context_ = context;
    accepted_ = std::move(accepted);
    refused_ = std::move(refused);
    if (prompt_) {
        // The earlier question goes unanswered; its prompt goes without a word.
        prompt_->setDelegate(nullptr);
        // The delegate had to go first: this dismissal would otherwise be reported as a cancel and
        // run the refusal of the new question, whose functions are stored already.
        prompt_->dismissWithClickedButtonIndex(0, false);
    }
    prompt_ = new ZVAlertPrompt(dictString("SETUP_AUTHORIZE", "Password Protection"), QString(), this, dictString("CANCEL", "Cancel"),
                                dictString("CONTROLPANEL_OK", "OK"));
    prompt_->show();
}

void BVSPartyModeClass::alertViewWillDismissWithButtonIndex(AlertView* alert, int buttonIndex)
{
    auto* prompt = qobject_cast<ZVAlertPrompt*>(alert);
    // A report from a prompt that is no longer the current one must not use up the functions of
    // its successor.
    if (!prompt || prompt != prompt_)
        return;
    // Cancelling refuses without looking at the text; any other button accepts only when the
    // password check does.
    const bool accepted = buttonIndex != prompt->cancelButtonIndex() && PartyModePassword::check(prompt->enteredText());
    std::function<void()> chosen = accepted ? std::move(accepted_) : std::move(refused_);
    // Everything is taken out of the members and cleared before the answer runs, so the chosen
    // function may call queryPassword again without its new question being wiped.
    QPointer<QObject> context = context_;
    accepted_ = nullptr;
    refused_ = nullptr;
    context_.clear();
    prompt_.clear();
    if (!chosen || !context)
        return;
    // The answer waits for the next pass, since the alert is still about to be dismissed here. The
    // context is tested again because it may be destroyed in between.
    Scheduler::instance().nextPass(context, [context, chosen] {
        if (context)
            chosen();
    });
}

void BVSPartyModeClass::executeSettingsKey(const QString& key, int value) { announceSetting(this, key, value); }

void BVSPartyModeClass::enablePartyMode(bool on)
{
    // The announcement is made before this method stores the value, so listeners should rely on
    // the value they are given and not on the stored state.
    executeSettingsKey(AppStateKey::partyModeEnabled, on ? 1 : 0);
    AppDelegate::shared().addAppState(on ? 1 : 0, AppStateKey::partyModeEnabled, true);
    // Switching on and off quickly restarts the delay, so only the last request leads to a
    // notification.
    Scheduler::instance().cancel(this, kRebuild);
    Scheduler::instance().after(this, kRebuild, kRebuildDelay, [this] { _launchSCNotification(); });
}

void BVSPartyModeClass::_launchSCNotification()
{
    ZVServer* current = ZVServer::currentServer();
    // The same server is given as the old and the new one: nothing has changed there, but
    // listeners to the event get a reason to build their menus again.
    ZVServer::launchNotifications(ServerEvent::CurrentServerChanged, current, current);
}

void BVSPartyModeClass::executeSettingWithValue(bool on, ViewController* screen)
{
    enablePartyMode(on);
    // Screens further up the stack are left behind, because the menus they came from may change
    // with the mode. Without a screen or a stack the mode is switched all the same.
    if (NavigationController* navigation = screen ? screen->navigationController() : nullptr)
        navigation->popToRootViewControllerAnimated(true);
    executeSettingsKey(AppStateKey::partyModeEnabled, on ? 1 : 0);
}

// --- The screen -----------------------------------------------------------------------------------

const QList<SettingsRow>& BVSPartyMode::optionRows()
{
    // Built once, on first use, so the texts keep the language of that moment. The position in
    // this list is also the row in the Options section, and optionOfView relies on that.
    static const QList<SettingsRow> rows = [] {
        QList<SettingsRow> r;
        const auto row = [](const QString& key, const QString& text, const QString& help, std::optional<int> defaultValue) {
            SettingsRow option;
            option.key = key;
            option.text = text;
            option.help = help;
            option.defaultValue = defaultValue;
            return option;
        };
        r.append(row(AppStateKey::partyModeBlockPlayerManagement, tr("Block Player Management"),
                  tr("When set to ON, Kalvex VYX will not allow management of players, such as synchronization or server switching"),
                  std::nullopt));
        r.append(row(AppStateKey::partyModeBlockPlaylistManagement, tr("Block Playlist Management"),
                  tr("When set to ON, Kalvex VYX will not allow management of the current playlist such as reordering or deleting tracks. "
                     "Even if this setting is OFF playlist trashing and playlist saving will not be allowed."),
                  std::nullopt));
        r.append(row(AppStateKey::partyModeKidsMode, tr("Only Block Certain Menu Items"),
                  tr("When set to ON, Kalvex VYX will only block the menu items configured below. This would be more like a 'Kids Mode' "
                     "than a Party Mode. By default, Kalvex VYX also blocks immediately playing items, trashing the playlist, and changing "
                     "shuffle mode."),
                  AppStateDefault::partyModeKidsMode));
        return r;
    }();
    return rows;
}

bool BVSPartyMode::partyModeEnabled()
{
    const Value v = AppDelegate::shared().getAppStateForKey(AppStateKey::partyModeEnabled);
    // A missing value or one that is not a number counts as off.
    return v.isNumber() && v.toBool();
}

// Gives the registered menu items that may be hidden, by their id. Settings entries and items
// under the listed nodes are left out, so an item with the node "radios" cannot be chosen. Without
// a registry the result is empty but not null, so callers can go through it unchecked.
Dict BVSPartyMode::_allMenuItems()
{
    static const QStringList excludedIds{QStringLiteral("settings"), QStringLiteral("ZorvoSettings")};
    static const QStringList excludedNodes{QStringLiteral("music_services"), QStringLiteral("radios"), QString(),
                                           QStringLiteral("settingsPlayer"), QStringLiteral("settingsAudio"), QStringLiteral("myMusicSearch"),
                                           QStringLiteral("squeezeboxDisplaySettings"), QStringLiteral("randomplay")};
    Dict choosable;
    const Dict registry = ZVMenu::allMenus();
    if (registry.isNull())
        return choosable;
    for (const auto& [id, item] : registry.entries()) {
        if (excludedIds.contains(id))
            continue;
        // An item that is not a dictionary has no node either and is dropped by the same test.
        const Value node = item.toDict().isNull() ? Value() : item.toDict().value(QStringLiteral("node"));
        // A missing node counts as the null node, which is excluded as well.
        if (node.isNull() || (node.isString() && excludedNodes.contains(node.toString())))
            continue;
        choosable.insert(id, item);
    }
    return choosable;
}

Dict BVSPartyMode::_ignoreItems()
{
    const Value stored = AppDelegate::shared().getAppStateForKey(AppStateKey::partyModeIgnoreItems);
    // Null means that no list was ever stored, which is different from a list that has been
    // emptied.
    return stored.isDict() ? stored.toDict() : Dict::null();
}

void BVSPartyMode::_writeIgnoreItems(const Dict& items) { AppDelegate::shared().addAppState(items, AppStateKey::partyModeIgnoreItems); }

BVSPartyMode::BVSPartyMode(const QString& rootTitle, const Value&, QObject* parent) : BVFundament(TableView::Style::Grouped, parent)
{
    createRightBarButton();
    setTitle(!rootTitle.isEmpty() ? rootTitle : dictString("PARTY_MODE", "Party Mode"));
    const Dict stored = _ignoreItems();
    const Dict choosable = _allMenuItems();
    if (!stored.isNull()) {
        // Ids that are not in the registry at present are not shown, but their stored entries
        // stay. Dictionary keys are unique, so no id appears twice.
        for (const auto& [id, item] : stored.entries()) {
            if (choosable.contains(id))
                myIgnoredItems_ << id;
        }
    }
}

BVSPartyMode::~BVSPartyMode()
{
    BVSPartyModeClass& party = BVSPartyModeClass::shared();
    // A password the check already accepts changes nothing. Otherwise the default one removes the
    // stored password, any other is stored, and party mode is switched on, which schedules the
    // notification itself.
    if (!password_.isEmpty() && !PartyModePassword::check(password_)) {
        if (password_ == PartyModePassword::defaultPassword())
            PartyModePassword::forget();
        else
            PartyModePassword::store(password_);
        party.enablePartyMode(true);
    } else if (enforceReload_) {
        // The shared object is the owner, not this screen, so the delayed call survives the
        // screen. The key is that of enablePartyMode, and a request pending from there is
        // replaced.
        Scheduler::instance().cancel(&party, kRebuild);
        Scheduler::instance().after(&party, kRebuild, BVSPartyModeClass::kRebuildDelay, [&party] { party._launchSCNotification(); });
        if (NavigationController* navigation = navigationController())
            navigation->popToRootViewControllerAnimated(true);
    }
    // Writes the state to disk however the screen was used, as the switches and the list have so
    // far only changed it in memory.
    AppDelegate::shared().storeAppData();
}

void BVSPartyMode::registerScreen()
{
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kRootTitleAndCommand,
                                  [](const ScreenArguments& a) { return new BVSPartyMode(a.title, a.command); });
    // Code that asks for party mode through PartyModeAccess reaches the shared object from here
    // on.
    PartyModeAccess::install(&BVSPartyModeClass::shared());
}

void BVSPartyMode::viewDidLoad()
{
    BVFundament::viewDidLoad();
    if (TableView* table = tableView())
        table->setAllowsSelectionDuringEditing(true);
}

int BVSPartyMode::tableViewNumberOfRowsInSection(TableView*, int section)
{
    switch (section) {
    case Options:
        return int(optionRows().size());
    case PasswordSection:
        return 1;
    case Ignored:
        // The extra row at the end is the one that adds a menu, so the section is never empty.
        return int(myIgnoredItems_.size()) + 1;
    }
    return 0;
}

QString BVSPartyMode::tableViewTitleForHeaderInSection(TableView*, int section)
{
    switch (section) {
    case Options:
        return tr("General Settings");
    case PasswordSection:
        return tr("Password\nIf you enter a password here you will need to provide this password to enable or disable party mode");
    case Ignored:
        return tr("Here you can specify menu items that will not be shown when party mode is enabled");
    }
    return QString();
}

TableViewCell* BVSPartyMode::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const QString identifier = path.section() == Options ? kOptionCell : path.section() == PasswordSection ? kPasswordCell : kMenuCell;
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
    // Only the parts that stay the same for a kind of row are made here. Positions, texts and
    // values follow in configureCell, which also runs for reused cells.
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Default, identifier);
        cell->setBackgroundColor(QColor(255, 255, 255));
        cell->setSelectionStyle(TableViewCell::SelectionStyle::None);
        if (path.section() == Options) {
            SettingsCells::addLabelAndSwitch(cell->contentView(), 12, true, Action(this, &BVSPartyMode::doSwitch));
        } else if (path.section() == PasswordSection) {
            auto* field = new TextField(Rect());
            field->setTag(kPasswordTag);
            field->setBackgroundColor(QColor(255, 255, 255));
            field->setBorderStyle(TextField::BorderStyle::None);
            field->setClearButtonMode(TextField::ViewMode::WhileEditing);
            field->setAutocorrectionType(TextField::Autocorrection::No);
            field->setAutocapitalizationType(TextField::Autocapitalization::None);
            field->setSecureTextEntry(true);
            field->setPlaceholder(dictString("SETUP_PASSWORD", "Password"));
            field->setDelegate(this);
            cell->contentView()->addSubview(field);
            // Remembered so that the text field callbacks can tell the password field from others.
            passwordField_ = field;
        }
    }
    configureCell(cell, path);
    return cell;
}

// Fills and lays out a cell for its row; it must be safe to repeat, as it runs again for reuse and
// after rotation.
void BVSPartyMode::configureCell(TableViewCell* cell, const IndexPath& path)
{
    TableView* table = tableView();
    const qreal w = table ? table->bounds().width() : 320;
    const qreal r = table ? table->rowHeight() : 44;
    if (path.section() == Options) {
        if (path.row() < 0 || path.row() >= optionRows().size())
            return;
        const SettingsRow& row = optionRows()[path.row()];
        auto* label = qobject_cast<Label*>(cell->viewWithTag(kLabelTag));
        auto* control = qobject_cast<Switch*>(cell->viewWithTag(kSwitchTag));
        // With a width of 320 and rows of 44 the label covers 10 to 158 and the switch 158 to 252,
        // leaving 68 points on the right for the info button. The switch is centred in 43 points,
        // at y = (43 - 27) / 2 = 8.
        label->setFrame(Rect(10, 0, w - 172, r - 1));
        label->setText(row.text);
        control->setFrame(Rect(w - 162, (r - 1 - 27) / 2, 94, 27));
        const bool on = SettingsCells::isOn(AppDelegate::shared().getAppStateForKey(row.key));
        control->setOn(on);
        cell->setAccessibilityLabel(SettingsCells::spokenLabel(row.text, on));
        // A reused cell keeps the info button it has; making one each time would replace it on
        // every pass.
        if (!qobject_cast<Button*>(cell->editingAccessoryView()))
            cell->setEditingAccessoryView(SettingsCells::infoButton(Action(this, &BVSPartyMode::accessoryButtonTapped), row.text));
        return;
    }
    if (path.section() == PasswordSection) {
        // At 320 by 44 the field starts at y = 17 / 2 + 1 = 9.5 and is 280 wide.
        if (View* field = cell->viewWithTag(kPasswordTag))
            field->setFrame(Rect(17, (r - 1 - 26) / 2 + 1, w - 40, 26));
        return;
    }
    const bool add = isAddRow(path);
    // Both outcomes are set, because one identifier serves the add row and the item rows and a
    // reused cell may have been the other kind.
    cell->setSelectionStyle(add ? TableViewCell::SelectionStyle::Blue : TableViewCell::SelectionStyle::None);
    cell->textLabel()->setText(add ? tr("Add Menu") : ignoredLabel(myIgnoredItems_.value(path.row())));
}

// Looks up the text for an ignored id. An item that has left the registry is named from its stored
// copy, which is why whole items are stored and not just ids.
QString BVSPartyMode::ignoredLabel(const QString& id)
{
    const Dict choosable = _allMenuItems();
    Dict stored = _ignoreItems();
    if (choosable.contains(id)) {
        // The registry's own item, kept in the list from now on.
        const Value item = choosable.value(id);
        // Writes only when the stored copy differs, so drawing the table does not change the state
        // each time.
        if (!stored.isNull() && !stored.value(id).same(item)) {
            stored.insert(id, item);
            _writeIgnoreItems(stored);
        }
        return itemLabel(item);
    }
    return stored.isNull() ? QString() : itemLabel(stored.value(id));
}

TableViewCell::EditingStyle BVSPartyMode::tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath& path)
{
    if (path.section() != Ignored)
        return TableViewCell::EditingStyle::None;
    return isAddRow(path) ? TableViewCell::EditingStyle::Insert : TableViewCell::EditingStyle::Delete;
}

IndexPath BVSPartyMode::tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path)
{
    // The invalid path turns the selection down; only the add row can be selected.
    return isAddRow(path) ? path : IndexPath();
}

void BVSPartyMode::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, false);
    if (isAddRow(path))
        addMenu();
}

void BVSPartyMode::tableViewCommitEditingStyle(TableView* table, TableViewCell::EditingStyle style, const IndexPath& path)
{
    if (path.section() != Ignored)
        return;
    if (style == TableViewCell::EditingStyle::Insert && isAddRow(path)) {
        addMenu();
        return;
    }
    // The upper bound also keeps the add row from being deleted, as its index equals the number of
    // ignored items.
    if (style != TableViewCell::EditingStyle::Delete || path.row() < 0 || path.row() >= myIgnoredItems_.size())
        return;
    // The list must shrink before the table is told: the row count comes from it, and three items
    // with four rows have to be two with three when the deletion is animated.
    const QString id = myIgnoredItems_.takeAt(path.row());
    Dict stored = _ignoreItems();
    if (!stored.isNull()) {
        stored.remove(id);
        _writeIgnoreItems(stored);
    }
    enforceReload_ = true;
    table->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Right);
}

void BVSPartyMode::addMenu()
{
    Dict labels;
    const Dict choosable = _allMenuItems();
    // Items that are ignored already or have no text to show are not offered. When nothing
    // remains, no picker appears.
    for (const auto& [id, item] : choosable.entries()) {
        if (myIgnoredItems_.contains(id))
            continue;
        const QString label = itemLabel(item);
        if (!label.isEmpty())
            labels.insert(id, label);
    }
    if (labels.isEmpty())
        return;
    // Frees itself once dismissed; goes with the screen when the screen goes first.
    auto* picker = new ZVOptionsPicker(labels, this);
    picker->setDelegate(this);
    picker_ = picker;
    // The picker goes into the shell's view and to its front, so that it lies above this screen
    // and its bars.
    if (View* shell = AppScreenDelegate::shared().shellView()) {
        shell->addSubview(picker->view());
        shell->bringSubviewToFront(picker->view());
    }
}

bool BVSPartyMode::ZVPickerShouldReturn(ZVPicker* picker)
{
    auto* options = qobject_cast<ZVOptionsPicker*>(picker);
    const QString id = options ? options->value().toString() : QString();
    const Dict choosable = _allMenuItems();
    Dict stored = _ignoreItems();
    // The first item ever chosen starts a new dictionary.
    if (stored.isNull())
        stored = Dict();
    // Leaving without a choice, or choosing an item that is stored already or no longer
    // registered, adds nothing, but the picker is still dismissed below.
    if (!id.isEmpty() && choosable.contains(id) && !stored.contains(id)) {
        stored.insert(id, choosable.value(id));
        _writeIgnoreItems(stored);
        myIgnoredItems_.append(id);
        enforceReload_ = true;
        // The new item takes the place of the add row, which moves down: with two items before, it
        // is inserted at row 2 and the add row becomes row 3.
        if (TableView* table = tableView())
            table->insertRowsAtIndexPaths({IndexPath(Ignored, int(myIgnoredItems_.size()) - 1)}, TableView::RowAnimation::Bottom);
    }
    if (picker)
        picker->dismissMe();
    return true;
}

bool BVSPartyMode::textFieldShouldReturn(TextField* field)
{
    if (field != passwordField_)
        return BVFundament::textFieldShouldReturn(field);
    field->resignFirstResponder();
    // Only remembered here; the destructor checks and stores it. An empty field leaves an earlier
    // entry as it was.
    if (!field->text().isEmpty())
        password_ = field->text();
    return true;
}

void BVSPartyMode::textFieldDidEndEditing(TextField* field)
{
    BVFundament::textFieldDidEndEditing(field);
    // Catches a password typed without pressing return, for example when the user moves on to
    // another field.
    if (field == passwordField_ && !field->text().isEmpty())
        password_ = field->text();
}

// Finds the option through the cell that holds the view, since a reused cell may serve another row
// than before. The result is -1 when there is no cell, no table or the row is in another section.
int BVSPartyMode::optionOfView(View* view) const
{
    TableViewCell* cell = TableViewControllerZorvo::cellForSubview(view);
    TableView* table = const_cast<BVSPartyMode*>(this)->tableView();
    const IndexPath path = cell && table ? table->indexPathForCell(cell) : IndexPath();
    return path.isValid() && path.section() == Options && path.row() < optionRows().size() ? path.row() : -1;
}

void BVSPartyMode::doSwitch(Switch* control)
{
    const int index = optionOfView(control);
    if (index < 0)
        return;
    const SettingsRow& row = optionRows()[index];
    // Stored first, so that listeners to the announcement that read the state find the new value.
    SettingsCells::storeSwitch(row.key, control->isOn());
    BVSPartyModeClass::shared().executeSettingsKey(row.key, control->isOn() ? 1 : 0);
    if (TableViewCell* cell = TableViewControllerZorvo::cellForSubview(control))
        cell->setAccessibilityLabel(SettingsCells::spokenLabel(row.text, control->isOn()));
}

void BVSPartyMode::accessoryButtonTapped(Button* button)
{
    const int index = optionOfView(button);
    NavigationController* navigation = navigationController();
    // Both are needed: the option supplies the help text, and the stack shows it.
    if (index < 0 || !navigation)
        return;
    const SettingsRow& row = optionRows()[index];
    navigation->pushViewController(new TextScreen(row.text, row.help, backgroundColor()), true);
}

void BVSPartyMode::didRotateFromInterfaceOrientation(Orientation from)
{
    BVFundament::didRotateFromInterfaceOrientation(from);
    TableView* table = tableView();
    if (!table)
        return;
    // Cell frames are computed from the table's width, which the rotation has changed. Cells out
    // of sight need nothing here, as they are configured when they are next asked for.
    for (TableViewCell* cell : table->visibleCells())
        configureCell(cell, table->indexPathForCell(cell));
}
