/*
 * Builds the settings table from a row list fixed at construction: section 0 has one switch per
 * row, section 1 the single flush button. A view that is touched is traced back through its cell
 * to its row, and the row's data decides what follows. An ordinary switch is stored and then
 * announced; a row with a password first asks PartyModeAccess, and the answer arrives through
 * callbacks that share the pending cell and state. Frames are computed from the table width, so
 * cells are laid out when handed out and again after rotation.
 */
#include "BVSettings.h"

#include "ActionSheet.h"
#include "AppDelegate.h"
#include "Application.h"
#include "Button.h"
#include "CurrentServer.h"
#include "DeviceZorvo.h"
#include "Font.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "ScreenClasses.h"
#include "SettingsCells.h"
#include "Switch.h"
#include "TableViewControllerZorvo.h"
#include "TextScreen.h"

#include <QCoreApplication>

namespace {
// Separate identifiers keep the two kinds of cell apart, so a reused cell already has the subviews
// its section looks up by tag.
const QString kSwitchCell = QStringLiteral("SCellGen");
const QString kFlushCell = QStringLiteral("SCellFlush");

}

// --- Party mode's stand-in ------------------------------------------------------------------------

void PartyModeAccess::queryPassword(QObject*, std::function<void()>, std::function<void()> refused)
{
    // The refusal runs inside this call, so a caller must have its pending state in place before
    // asking.
    Log::once(QStringLiteral("Party mode: not there"));
    // Callers with nothing to undo pass an empty function, as the details path does, and calling
    // that would throw.
    if (refused)
        refused();
}

void PartyModeAccess::executeSettingWithValue(bool, ViewController*) { Log::once(QStringLiteral("Party mode: not there")); }

// --- The screen -----------------------------------------------------------------------------------

BVSettings::BVSettings(const QString& rootTitle, const Value&, QObject* parent)
    : BVFundament(TableView::Style::Grouped, parent), general_(SettingsRows::forDevice(DeviceZorvo::isPhone()))
{
    createRightBarButton();
    // A title given by the caller wins; only an empty one falls back to the application's
    // dictionary.
    setTitle(!rootTitle.isEmpty() ? rootTitle : AppDelegate::shared().globalDictString(QStringLiteral("SETTINGS"), QStringLiteral("Settings")));
}

void BVSettings::registerScreen()
{
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kRootTitleAndCommand,
                                  [](const ScreenArguments& a) { return new BVSettings(a.title, a.command); });
}

void BVSettings::executeSettingsKey(const QString& key, int value)
{
    // This key also acts on the device: a nonzero value disables the idle timer and turns
    // proximity monitoring on, zero reverses both. It is then announced like any other key.
    if (key == QLatin1String("preventSleep")) {
        Application::setIdleTimerDisabled(value != 0);
        Application::setProximityMonitoringEnabled(value != 0);
    }
    announceSetting(this, key, value);
}

int BVSettings::tableViewNumberOfRowsInSection(TableView*, int section) { return section == 0 ? int(general_.size()) : 1; }

QString BVSettings::tableViewTitleForHeaderInSection(TableView*, int section)
{
    if (section == 0)
        return tr("General Settings");
    // The quotes stay outside the translated pieces, and the middle piece is the same string as
    // the button's title, so the text names the button as it appears.
    const QString q = QStringLiteral("\"");
    return tr("Use ") + q + tr("Flush Cache") + q + tr(" if the information in Kalvex VYX gets out of sync with the server.");
}

TableViewCell* BVSettings::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    const qreal w = table->bounds().width();
    if (path.section() == 1) {
        TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kFlushCell);
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Style::Default, kFlushCell);
            cell->setBackgroundColor(QColor(255, 255, 255));
            auto* button = new Button(Rect());
            button->setTag(kFlushTag);
            button->setBackgroundImage(Image::named(QStringLiteral("celbutton_red.png")).stretchableImage(6, 0), Control::Normal);
            button->setBackgroundImage(Image::named(QStringLiteral("cellbutton_red.png")).stretchableImage(6, 0), Control::Highlighted);
            button->setTitle(tr("Flush Cache"), Control::Normal);
            button->setTitleColor(QColor(255, 255, 255), Control::Normal);
            button->titleLabel()->setFont(Font::boldSystemFontOfSize(19));
            button->setBackgroundColor(QColor(Qt::transparent));
            button->addTarget(Action(this, &BVSettings::askFlush), Control::TouchUpInside);
            cell->contentView()->addSubview(button);
        }
        // Set for new and reused cells alike, since the width may have changed since the cell was
        // made. A 320 wide table gives a button 302 wide.
        if (View* button = cell->viewWithTag(kFlushTag))
            button->setFrame(Rect(-1, 0, w - 18, 44));
        return cell;
    }
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kSwitchCell);
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Default, kSwitchCell);
        cell->setBackgroundColor(QColor(255, 255, 255));
        cell->setEditingAccessoryType(TableViewCell::AccessoryType::DetailDisclosureButton);
        SettingsCells::addLabelAndSwitch(cell->contentView(), 14, false, Action(this, &BVSettings::doSwitch));
    }
    if (path.row() >= 0 && path.row() < general_.size())
        configureSwitchCell(cell, general_[path.row()]);
    return cell;
}

// Fills a new or reused cell for one row and is run again after rotation, so it must set whatever
// depends on the row or the width. With width 320 and row height 44, the label spans x 10 to 158
// at y 9, and the switch starts at 158, y 8, and ends at 252.
void BVSettings::configureSwitchCell(TableViewCell* cell, const SettingsRow& row)
{
    TableView* table = tableView();
    const qreal w = table ? table->bounds().width() : 320;
    const qreal r = table ? table->rowHeight() : 44;
    auto* label = qobject_cast<Label*>(cell->viewWithTag(kLabelTag));
    auto* control = qobject_cast<Switch*>(cell->viewWithTag(kSwitchTag));
    if (!label || !control)
        return;
    const QString text = SettingsRows::label(row);
    label->setFrame(Rect(10, (r - 26) / 2, w - 172, 26));
    label->setText(text);
    control->setFrame(Rect(w - 162, (r - 1 - 27) / 2, 94, 27));
    // The switch is read from the stored state, not from the cell, which may last have shown
    // another row.
    const bool on = SettingsCells::isOn(AppDelegate::shared().getAppStateForKey(row.key));
    control->setOn(on);
    updateSpokenLabel(cell, row, on);
    if (!row.detailsClass.isEmpty()) {
        // Removes an info button left by a row without details, so that the disclosure button can
        // show.
        cell->setEditingAccessoryView(nullptr);
        cell->setEditingAccessoryType(TableViewCell::AccessoryType::DetailDisclosureButton);
    } else if (!qobject_cast<Button*>(cell->editingAccessoryView())) {
        cell->setEditingAccessoryView(SettingsCells::infoButton(Action(this, &BVSettings::accessoryButtonTapped), text));
    }
}

void BVSettings::updateSpokenLabel(TableViewCell* cell, const SettingsRow& row, bool on)
{
    cell->setAccessibilityLabel(SettingsCells::spokenLabel(SettingsRows::label(row), on));
}

// Returns the index into general_, or -1 when the view is in no cell of this table, lies in the
// flush section or is out of range. Callers must check for a negative result before indexing.
int BVSettings::rowOfView(View* view)
{
    TableViewCell* cell = TableViewControllerZorvo::cellForSubview(view);
    TableView* table = tableView();
    const IndexPath path = cell && table ? table->indexPathForCell(cell) : IndexPath();
    return path.isValid() && path.section() == 0 && path.row() < general_.size() ? path.row() : -1;
}

void BVSettings::doSwitch(Switch* control)
{
    const int index = rowOfView(control);
    if (index < 0)
        return;
    // A copy, because the callbacks below capture the row and may run after this method has
    // returned.
    const SettingsRow row = general_[index];
    TableViewCell* cell = TableViewControllerZorvo::cellForSubview(control);
    const bool on = control->isOn();
    if (!row.detailsClass.isEmpty() && row.usePassword && ScreenClasses::hasClass(row.detailsClass)) {
        // Set before the question is asked, because a refusal can come within the call. The
        // control already shows the new state while the question is open.
        pendingCell_ = cell;
        pendingState_ = on;
        PartyModeAccess::shared().queryPassword(
            this,
            [this, row] {
                // Party mode does the switching itself; nothing is stored here. The members are
                // read after this call, so the screen must still exist when it returns.
                PartyModeAccess::shared().executeSettingWithValue(pendingState_, this);
                if (pendingCell_)
                    updateSpokenLabel(pendingCell_, row, pendingState_);
                pendingCell_.clear();
            },
            [this] {
                // Puts the control back: turned from off to on, pendingState_ is true and a
                // refusal sets it to off again. The guarded pointer is null if the cell was
                // deleted in the meantime.
                if (pendingCell_) {
                    if (auto* s = qobject_cast<Switch*>(pendingCell_->viewWithTag(kSwitchTag)))
                        s->setOn(!pendingState_, true);
                }
                pendingCell_.clear();
            });
        return;
    }
    // Stored before it is announced, so that a receiver reading the state finds the new value.
    SettingsCells::storeSwitch(row.key, on);
    executeSettingsKey(row.key, on ? 1 : 0);
    if (cell)
        updateSpokenLabel(cell, row, on);
}

void BVSettings::accessoryButtonTapped(Button* button)
{
    const int index = rowOfView(button);
    NavigationController* navigation = navigationController();
    if (index < 0 || !navigation)
        return;
    const SettingsRow& row = general_[index];
    navigation->pushViewController(new TextScreen(SettingsRows::label(row), row.help, backgroundColor()), true);
}

void BVSettings::tableViewAccessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath& path)
{
    if (path.section() != 0 || path.row() < 0 || path.row() >= general_.size())
        return;
    const SettingsRow row = general_[path.row()];
    // Tested before the password is asked, so no question appears for a screen that cannot be
    // opened.
    if (row.detailsClass.isEmpty() || !ScreenClasses::hasClass(row.detailsClass))
        return;
    if (!row.usePassword) {
        openDetails(row);
        return;
    }
    // Refusal needs no callback because nothing has changed yet. The row is captured by value, as
    // the answer may come after this method ends.
    PartyModeAccess::shared().queryPassword(this, [this, row] { openDetails(row); }, {});
}

void BVSettings::openDetails(const SettingsRow& row)
{
    ViewController* details = ScreenClasses::makeWithRootTitle(row.detailsClass, QString(), Value());
    // Without a navigation controller nobody takes the new screen over, so it is deleted here;
    // deleting null is harmless if none was made.
    if (details && navigationController())
        navigationController()->pushViewController(details, true);
    else
        delete details;
}

void BVSettings::askFlush()
{
    // The action is set before the sheet shows, so it is in place when the user answers.
    setActionSelector([this](const QVariant&) { doFlush(); });
    auto* sheet = new ActionSheet(tr("Do you want to flush the cache?"), this,
                                  AppDelegate::shared().globalDictString(QStringLiteral("CANCEL"), QStringLiteral("CANCEL")), tr("OK"));
    sheet->setActionSheetStyle(ActionSheet::Style::Automatic);
    sheet->showInView(view());
}

void BVSettings::doFlush() { flushCurrentServerCaches(); }

void BVSettings::didRotateFromInterfaceOrientation(Orientation from)
{
    BVFundament::didRotateFromInterfaceOrientation(from);
    TableView* table = tableView();
    if (!table)
        return;
    // Only visible cells need new frames here; the others get theirs when the table next asks for
    // them. At width 480 the switch moves to x 318 and the flush button becomes 462 wide.
    for (TableViewCell* cell : table->visibleCells()) {
        const IndexPath path = table->indexPathForCell(cell);
        if (path.isValid() && path.section() == 0 && path.row() < general_.size())
            configureSwitchCell(cell, general_[path.row()]);
        else if (View* button = cell->viewWithTag(kFlushTag))
            button->setFrame(Rect(-1, 0, table->bounds().width() - 18, 44));
    }
}
