// BVSPartyMode: party mode, which hands the handheld to guests: chosen
// main-menu items hidden and, by its options, playing, playlist editing and
// player management blocked. The screen sets the options, the password and
// the hidden items; its class side asks for the password (ZVAlertPrompt)
// before party mode is switched or its screen opened, and switches it.
#pragma once

#include "AlertView.h"
#include "AlertViewDelegate.h"
#include "BVFundament.h"
#include "BVSettings.h"
#include "PartyModeQueries.h"
#include "SettingsCells.h"
#include "SettingsRows.h"
#include "TextFieldDelegate.h"
#include "ZVPicker.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class Button;
class Switch;
class TableViewCell;

// The password prompt: an alert with one secure field; Return is OK.
class ZVAlertPrompt : public AlertView, public TextFieldDelegate {
    Q_OBJECT
public:
    ZVAlertPrompt(const QString& title, const QString& message, AlertViewDelegate* delegate, const QString& cancelButtonTitle,
                  const QString& okButtonTitle);
    TextField* textField() const;
    QString enteredText() const;
    bool textFieldShouldReturn(TextField* field) override;
};

// The class side: the password question and switching party mode.
class BVSPartyModeClass : public QObject, public PartyModeAccess, public AlertViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRebuildDelay = 0.7;
    static BVSPartyModeClass& shared();

    // queryPasswordForTarget:action:andErrorAction: a later question replaces
    // one not answered yet; the answer runs one pass later while the context lives.
    void queryPassword(QObject* context, std::function<void()> accepted, std::function<void()> refused) override;
    void executeSettingWithValue(bool on, ViewController* screen) override;
    void alertViewWillDismissWithButtonIndex(AlertView* alert, int buttonIndex) override;

    void enablePartyMode(bool on);
    // The menus and screens rebuild with the new state: the current server "changes" to itself.
    void _launchSCNotification();
    void executeSettingsKey(const QString& key, int value);
    ZVAlertPrompt* prompt() const { return prompt_.data(); }

private:
    QPointer<QObject> context_;
    std::function<void()> accepted_;
    std::function<void()> refused_;
    QPointer<ZVAlertPrompt> prompt_;
};

class BVSPartyMode : public BVFundament, public ZVPickerDelegate {
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("BVSPartyMode");
    static constexpr int kPasswordTag = -2;
    static constexpr int kLabelTag = SettingsCells::kLabelTag;
    static constexpr int kSwitchTag = SettingsCells::kSwitchTag;
    enum Section { Options = 0, PasswordSection = 1, Ignored = 2 };

    BVSPartyMode(const QString& rootTitle = QString(), const Value& command = Value(), QObject* parent = nullptr);
    // Closing the screen: a new password takes effect (party mode on), a changed list rebuilds the menus.
    ~BVSPartyMode() override;
    // The screen by class name, and the class side as the settings screen's party mode.
    static void registerScreen();

    // What the other screens ask before they offer an action.
    static bool isEnabled() { return PartyModeQueries::isEnabled(); }
    static bool blockPlay() { return PartyModeQueries::blockPlay(); }
    static bool blockPlaylist() { return PartyModeQueries::blockPlaylist(); }
    static bool blockPlayerManagement() { return PartyModeQueries::blockPlayerManagement(); }
    static Dict ignoreItems() { return PartyModeQueries::ignoreItems(); }
    // Like isEnabled, but only a stored number counts; nothing asks it.
    static bool partyModeEnabled();

    // The option rows.
    static const QList<SettingsRow>& optionRows();
    // The items that may be hidden: the menu registry's, without the excluded ids and nodes.
    static Dict _allMenuItems();
    // The stored ignore list when it is a dictionary, else none.
    static Dict _ignoreItems();
    static void _writeIgnoreItems(const Dict& items);

    QString password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    bool enforceReload() const { return enforceReload_; }
    QStringList myIgnoredItems() const { return myIgnoredItems_; }

    void viewDidLoad() override;
    void doSwitch(Switch* control);
    void accessoryButtonTapped(Button* button);
    // "Add Menu": the candidates offered in a picker.
    void addMenu();
    bool ZVPickerShouldReturn(ZVPicker* picker) override;
    bool textFieldShouldReturn(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;

    int numberOfSectionsInTableView(TableView*) override { return 3; }
    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    QString tableViewTitleForHeaderInSection(TableView*, int section) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& path) override;
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath& path) override;
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath& path) override { return path.section() == Ignored; }
    IndexPath tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& path) override;
    void tableViewCommitEditingStyle(TableView* table, TableViewCell::EditingStyle style, const IndexPath& path) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    void didRotateFromInterfaceOrientation(Orientation from) override;

    TextField* passwordField() const { return passwordField_.data(); }
    // The picker of "Add Menu" while it shows.
    ZVPicker* picker() const { return picker_.data(); }

private:
    void configureCell(TableViewCell* cell, const IndexPath& path);
    int optionOfView(View* view) const;
    bool isAddRow(const IndexPath& path) const { return path.section() == Ignored && path.row() == myIgnoredItems_.size(); }
    QString ignoredLabel(const QString& id);

    QString password_;
    bool enforceReload_ = false;
    QStringList myIgnoredItems_;
    QPointer<TextField> passwordField_;
    QPointer<ZVPicker> picker_;
};
