// BVSettings: the application's settings screen: a grouped table of
// switches, each stored in the application state and announced as
// "ZorvoBoolSettingChanged", with the help of each row behind its info
// button, and a "Flush Cache" button. The party-mode row needs the party-mode
// password to change and to open its details.
#pragma once

#include "BVFundament.h"
#include "Installable.h"
#include "SettingsCells.h"
#include "SettingsRows.h"

#include <QPointer>

#include <functional>

class Button;
class Switch;

// What the settings screen asks of party mode's class side (BVSPartyMode).
// Party mode installs itself; until then no password is ever accepted.
class PartyModeAccess : public Installable<PartyModeAccess> {
public:
    virtual ~PartyModeAccess() = default;
    // queryPasswordForTarget:action:andErrorAction: exactly one of the two runs later.
    virtual void queryPassword(QObject* context, std::function<void()> accepted, std::function<void()> refused);
    // executeSettingWithValue:forVC: switches party mode and takes the screen's stack to its root.
    virtual void executeSettingWithValue(bool on, ViewController* screen);
};

class BVSettings : public BVFundament {
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("BVSettings");
    static constexpr int kLabelTag = SettingsCells::kLabelTag;
    static constexpr int kSwitchTag = SettingsCells::kSwitchTag;
    static constexpr int kFlushTag = -5;

    BVSettings(const QString& rootTitle = QString(), const Value& command = Value(), QObject* parent = nullptr);
    // Registers the screen under its class name.
    static void registerScreen();

    const QList<SettingsRow>& rows() const { return general_; }
    // The announcement with the screen as sender, and the side effect of "preventSleep".
    void executeSettingsKey(const QString& key, int value);

    void doSwitch(Switch* control);
    void accessoryButtonTapped(Button* button);
    void askFlush();
    void doFlush();

    int numberOfSectionsInTableView(TableView*) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    QString tableViewTitleForHeaderInSection(TableView*, int section) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& path) override;
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&) override
    {
        return TableViewCell::EditingStyle::None;
    }
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath&) override { return false; }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView* table, const IndexPath& path) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    void didRotateFromInterfaceOrientation(Orientation from) override;

private:
    void configureSwitchCell(TableViewCell* cell, const SettingsRow& row);
    void updateSpokenLabel(TableViewCell* cell, const SettingsRow& row, bool on);
    int rowOfView(View* view);
    void openDetails(const SettingsRow& row);

    QList<SettingsRow> general_;
    // The password question pending for the party-mode switch: the cell and its new state.
    QPointer<TableViewCell> pendingCell_;
    bool pendingState_ = false;
};
