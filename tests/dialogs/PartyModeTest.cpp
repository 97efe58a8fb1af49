// Party mode: the password kept only salted and hashed (an old plain one
// re-stored so after its first match, the default a setting), asked for by
// the settings screen before party mode is switched or its screen opened;
// the party-mode screen's options, password and hidden menu items.
#include "UiTestSupport.h"

#include "AlertView.h"
#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "AppStateKeys.h"
#include "BarButtonItem.h"
#include "BVSPartyMode.h"
#include "BVSettings.h"
#include "Button.h"
#include "Label.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PartyModePassword.h"
#include "ScreenClasses.h"
#include "ServerEvents.h"
#include "SettingsDefaults.h"
#include "PickerView.h"
#include "Switch.h"
#include "TableView.h"
#include "TextField.h"
#include "Toolbar.h"
#include "ZVMenuRegistry.h"
#include "ZVOptionsPicker.h"
#include "ZVServer.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace ui_test;

namespace {
// Stands in for the application's delegate and counts the saves asked of it instead of writing
// anything, always reporting success. Tests compare saves before and after a step to tell whether
// a change was handed on for storage or only made in memory.
class CountingDelegate : public AppDelegate {
public:
    bool storeAppData() override
    {
        ++saves;
        return true;
    }
    int saves = 0;
};

// The shell over which pickers slide in: the window's root screen.
class Shell : public AppScreenDelegate {
public:
    explicit Shell(Window* window) : window_(window) {}
    // Looked up at each call and not kept, because showScreen() gives the window a new root
    // controller. It returns null while the window has none.
    View* shellView() override { return window_->rootViewController() ? window_->rootViewController()->view() : nullptr; }

private:
    Window* window_;
};

// Runs the settings and party-mode screens in a test window, with state held in app_ and menu
// items in the shared registry. A test usually opens a screen with showScreen(), reaches its cells
// through row(), answers the password prompt with answer(), and then reads app_ or rebuilds_ for
// the outcome. The registry, the installed delegates and the prompt's owner are shared by the
// whole process, so TearDown() has to undo what a test did to them.
class PartyModeTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        shell_ = std::make_unique<Shell>(window_.get());
        AppScreenDelegate::install(shell_.get());
        AppDelegate::install(&app_);
        BVSettings::registerScreen();
        BVSPartyMode::registerScreen();
        // Comes after app_ is installed, since the tests read these defaults back from it. Party
        // mode, for instance, starts as 1, which the switch test relies on.
        SettingsDefaults().setDefaults();
        ZVMenuRegistry::shared().resetForTests();
        // A rebuild of the menus shows itself as this notification, so counting it counts
        // rebuilds. The lambda holds the fixture's address; the window serves as the observer key
        // by which TearDown() takes it out again.
        NotificationCenter::defaultCenter().addObserver(
            window_.get(), ServerEvent::notificationName(ServerEvent::CurrentServerChanged), nullptr, [this](const Notification&) { ++rebuilds_; });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(window_.get());
        // The screens go first, while app_ and the shell are still installed, because a party-mode
        // screen stores its password and options as it closes. Settling then lets that work finish
        // before the delegates are taken away.
        nav_.reset();
        settle();
        ZVMenuRegistry::shared().resetForTests();
        PartyModeAccess::install(nullptr);
        ScreenClasses::unregisterScreen(BVSPartyMode::kClassName);
        ScreenClasses::unregisterScreen(BVSettings::kClassName);
        AppDelegate::install(nullptr);
        AppScreenDelegate::install(nullptr);
        UiTest::TearDown();
    }
    template <class Screen>
    Screen* showScreen(const QString& className)
    {
        auto* screen = qobject_cast<Screen*>(ScreenClasses::makeWithRootTitle(className, QString(), Value()));
        EXPECT_NE(screen, nullptr);
        nav_ = std::make_unique<NavigationController>(screen);
        // The navigation controller becomes the screen's parent, so resetting nav_ ends the screen
        // too. The options test closes its screen in just that way.
        screen->setParent(nav_.get());
        window_->setRootViewController(nav_.get());
        settle();
        return screen;
    }
    TableViewCell* row(TableViewController* screen, int section, int index)
    {
        const IndexPath path = IndexPath::indexPathForRow(index, section);
        // Scrolled to the middle without animation and settled first, so that the cell handed back
        // is laid out where a finger can tap it.
        screen->tableView()->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, false);
        settle();
        return screen->tableView()->cellForRowAtIndexPath(path);
    }
    TableViewCell* partyModeRow(BVSettings* screen)
    {
        // Searched by key, so that the tests don't depend on where the row stands among the
        // settings. Null means that no row has the key.
        for (int i = 0; i < screen->rows().size(); ++i) {
            if (screen->rows()[i].key == AppStateKey::partyModeEnabled)
                return row(screen, 0, i);
        }
        return nullptr;
    }
    // A screen popped goes at the next pass.
    void leave()
    {
        settle();
        // Advancing by zero runs what is due now without letting any delay elapse, so a delayed
        // rebuild stays pending. The second settle handles what that pass set off.
        advance(0);
        settle();
    }
    ZVAlertPrompt* prompt() const { return BVSPartyModeClass::shared().prompt(); }
    // Types into the prompt and presses OK (or Cancel).
    void answer(const QString& password, bool ok = true)
    {
        ZVAlertPrompt* p = prompt();
        // An assertion that fails here ends only this helper, not the test that called it. The
        // prompt must already be on screen, so callers ask the question before they answer.
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->isShowing());
        p->textField()->setText(password);
        // Button 1 is OK and button 0 is Cancel. The password is typed in both cases, which lets a
        // test cancel with the right one in the field.
        finger_->tap(p->buttonAtIndex(ok ? 1 : 0));
        settle();
        advance(0);
    }
    static Switch* switchOf(TableViewCell* cell) { return qobject_cast<Switch*>(cell->viewWithTag(BVSettings::kSwitchTag)); }
    QString stored() const { return app_.getAppStateForKey(AppStateKey::partyModePassword).toString(); }

    std::unique_ptr<Shell> shell_;
    CountingDelegate app_;
    std::unique_ptr<NavigationController> nav_;
    int rebuilds_ = 0;
};
}

TEST_F(PartyModeTest, OnlyTheDefaultPasswordPassesWhileNoneIsStoredAndTheDefaultIsASetting)
{
    EXPECT_EQ(PartyModePassword::defaultPassword().size(), 6);
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("guests")));
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("Guests")));
    EXPECT_FALSE(PartyModePassword::check(QString()));
    // The setting takes the place of the built-in default at once: "hunter" now passes and
    // "guests" no longer does.
    app_.addAppState(QStringLiteral("hunter"), AppStateKey::partyModeDefaultPassword);
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("hunter")));
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("guests")));
    // Matching the default stores nothing, unlike matching an old plain password, which is
    // rewritten. A later change of the default setting therefore still counts.
    EXPECT_TRUE(app_.getAppStateForKey(AppStateKey::partyModePassword).isNull());
}

TEST_F(PartyModeTest, AStoredPasswordIsSaltedAndHashedNeverKeptAsText)
{
    PartyModePassword::store(QStringLiteral("let me in"));
    const QString first = stored();
    // The salt takes the first 16 characters and the hash the other 40, which makes 56. The last
    // check of this test splits the text at the same place.
    EXPECT_EQ(first.size(), 56);
    EXPECT_TRUE(PartyModePassword::isSaltedForm(first));
    EXPECT_FALSE(first.contains(QStringLiteral("let me in")));
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("let me in")));
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("let me out")));
    // Once a password is stored, the default is no longer accepted beside it.
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("guests")));
    PartyModePassword::store(QStringLiteral("let me in"));
    EXPECT_NE(stored(), first);  // a new salt each time
    // Hashing the same password again with the stored salt must give the same last 40 characters.
    // That is what lets an entry be checked although the text itself is not kept.
    EXPECT_EQ(stored().mid(16), PartyModePassword::salted(stored().left(16), QStringLiteral("let me in")).mid(16));
}

TEST_F(PartyModeTest, AnOldPlainPasswordIsStoredSaltedAfterItsFirstMatch)
{
    // Put into the state directly, not through store(), so that it lies there as plain text.
    app_.addAppState(QStringLiteral("secret"), AppStateKey::partyModePassword);
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("wrong")));
    EXPECT_EQ(stored(), QStringLiteral("secret"));  // a wrong entry changes nothing
    // Taken just before the match, so that earlier saves don't count. The comparison below then
    // shows that the salted form was also handed on for saving.
    const int saves = app_.saves;
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("secret")));
    EXPECT_TRUE(PartyModePassword::isSaltedForm(stored()));
    EXPECT_GT(app_.saves, saves);
    // This second match goes through the salted form, so it proves that the conversion kept the
    // same password.
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("secret")));
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("wrong")));
}

TEST_F(PartyModeTest, TheSettingsSwitchAsksForThePasswordAndTurnsBackWhenRefused)
{
    auto* settings = showScreen<BVSettings>(BVSettings::kClassName);
    TableViewCell* cell = partyModeRow(settings);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(switchOf(cell)->isOn());
    const struct {
        const char* typed;
        bool ok;
    } refusals[] = {{"wrong", true}, {"guests", false}};  // a wrong password; the right one, cancelled
    // The tap turns the switch off at once and the prompt follows; a refusal must turn it back on
    // and leave the setting at 1. The second case types the right password but cancels, so it
    // shows that the button decides and not the text alone. Each round starts from the switch the
    // last one turned back.
    for (const auto& r : refusals) {
        finger_->tap(switchOf(cell));
        ASSERT_NE(prompt(), nullptr);
        EXPECT_EQ(prompt()->title(), QStringLiteral("Password Protection"));
        EXPECT_TRUE(prompt()->textField()->isSecureTextEntry());
        answer(QString::fromLatin1(r.typed), r.ok);
        EXPECT_TRUE(switchOf(cell)->isOn()) << r.typed;
        EXPECT_EQ(app_.getAppStateForKey(AppStateKey::partyModeEnabled).toInt(), 1) << r.typed;
    }
    finger_->tap(switchOf(cell));
    savePng(window_.get(), QStringLiteral("party-mode-password"));
    // Return in the field is OK.
    prompt()->textField()->setText(QStringLiteral("guests"));
    prompt()->textField()->pressReturn();
    settle();
    advance(0);
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::partyModeEnabled), Value(0));
    EXPECT_FALSE(switchOf(cell)->isOn());
    // The setting changes at once, but the menus are rebuilt only after kRebuildDelay. The zero
    // advance above must not have set it off.
    EXPECT_EQ(rebuilds_, 0);
    advance(BVSPartyModeClass::kRebuildDelay);
    EXPECT_EQ(rebuilds_, 1);
}

TEST_F(PartyModeTest, ALaterQuestionReplacesOneNotYetAnswered)
{
    QObject context;
    QStringList ran;
    // The second question takes over before the first is answered. Neither callback of the first
    // may run, not even the refusal, so the list ends up with "second accepted" alone.
    BVSPartyModeClass::shared().queryPassword(&context, [&] { ran << "first accepted"; }, [&] { ran << "first refused"; });
    BVSPartyModeClass::shared().queryPassword(&context, [&] { ran << "second accepted"; }, [&] { ran << "second refused"; });
    settle();
    answer(QStringLiteral("guests"));
    EXPECT_EQ(ran, QStringList{"second accepted"});
    // A context that went away hears nothing.
    {
        QObject gone;
        BVSPartyModeClass::shared().queryPassword(&gone, [&] { ran << "gone"; }, [&] { ran << "gone"; });
        prompt()->textField()->setText(QStringLiteral("guests"));
        // Dismissed by hand with OK and the right password, because answer() would run the next
        // pass while the context still lives. The callback waits for that pass, and by then the
        // context has been destroyed, so "gone" must not appear.
        prompt()->dismissWithClickedButtonIndex(1, false);
    }
    advance(0);
    EXPECT_EQ(ran, QStringList{"second accepted"});
}

TEST_F(PartyModeTest, ANewPasswordTakesEffectWhenTheScreenClosesAndTheDefaultRemovesIt)
{
    auto* settings = showScreen<BVSettings>(BVSettings::kClassName);
    const IndexPath partyPath = settings->tableView()->indexPathForCell(partyModeRow(settings));
    // The accessory leads to the party-mode screen, but the password is asked for first. The
    // screen is on the stack only after the right answer.
    settings->tableViewAccessoryButtonTappedForRowWithIndexPath(settings->tableView(), partyPath);
    answer(QStringLiteral("guests"));
    settle();
    auto* party = qobject_cast<BVSPartyMode*>(nav_->topViewController());
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->title(), QStringLiteral("Party Mode"));
    savePng(window_.get(), QStringLiteral("party-mode-settings"));
    TableViewCell* passwordRow = row(party, BVSPartyMode::PasswordSection, 0);
    auto* field = qobject_cast<TextField*>(passwordRow->viewWithTag(BVSPartyMode::kPasswordTag));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isSecureTextEntry());
    finger_->tap(field);
    ASSERT_TRUE(field->isEditing());
    QTest::keyClicks(field->editor(), QStringLiteral("disco"));
    field->pressReturn();
    EXPECT_EQ(party->password(), QStringLiteral("disco"));
    // Party mode is switched off behind the open screen, so that the 1 found after closing can
    // only come from the screen: setting a new password turns party mode on.
    app_.addAppState(0, AppStateKey::partyModeEnabled);
    nav_->popViewControllerAnimated(false);
    leave();
    EXPECT_TRUE(PartyModePassword::isSaltedForm(stored()));
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("disco")));
    EXPECT_FALSE(PartyModePassword::check(QStringLiteral("guests")));
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::partyModeEnabled), Value(1));

    // Back to the default: nothing stored any more.
    settings->tableViewAccessoryButtonTappedForRowWithIndexPath(settings->tableView(), partyPath);
    // The way in now needs "disco", the password stored when the screen closed before.
    answer(QStringLiteral("disco"));
    settle();
    party = qobject_cast<BVSPartyMode*>(nav_->topViewController());
    ASSERT_NE(party, nullptr);
    party->setPassword(QStringLiteral("guests"));
    nav_->popViewControllerAnimated(false);
    leave();
    // Choosing the default removes the stored entry instead of hashing "guests". With nothing
    // stored, the check falls back to the default.
    EXPECT_TRUE(app_.getAppStateForKey(AppStateKey::partyModePassword).isNull());
    EXPECT_TRUE(PartyModePassword::check(QStringLiteral("guests")));
}

TEST_F(PartyModeTest, TheDefaultIgnoreListTakesTheRegistrysItemsAndReplacesAListThatIsNone)
{
    const Dict extras{{"id", "extras"}, {"node", "home"}, {"text", "Extras"}, {"weight", 80}};
    ZVMenuRegistry::shared().addMenuItem(extras, true);
    // A value of the wrong kind, here a text, counts as no list and is replaced by the defaults.
    app_.addAppState(Value(QStringLiteral("not a list")), AppStateKey::partyModeIgnoreItems);
    QObject sender;
    SettingsDefaults::setPartyModeDefaults(&sender);
    const Dict stored = app_.getAppStateForKey(AppStateKey::partyModeIgnoreItems).toDict();
    EXPECT_EQ(stored.size(), 11);
    // A registered item is taken over whole, so "extras" keeps its weight of 80. "myMusicYears" is
    // not registered in this test and is stored with its text alone.
    EXPECT_EQ(stored.value(QStringLiteral("extras")).toDict().value(QStringLiteral("weight")), Value(80));
    EXPECT_EQ(stored.value(QStringLiteral("myMusicYears")), Value(Dict{{"text", "Years"}}));

    // A stored list is kept as it is.
    app_.addAppState(Value(Dict{{"favorites", Dict{{"text", "Favorites"}}}}), AppStateKey::partyModeIgnoreItems);
    SettingsDefaults::setPartyModeDefaults(&sender);
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::partyModeIgnoreItems).toDict().size(), 1);
}

TEST_F(PartyModeTest, OptionsAreStoredAndAnnouncedAndHiddenItemsRebuildTheMenusAfterClosing)
{
    ZVMenuRegistry& registry = ZVMenuRegistry::shared();
    // Each item tries one rule of what may be hidden. Two are hidden by default and "favorites" is
    // free to add; the other five must never be offered, each for the reason beside it. They are
    // registered before the screen is made.
    const Dict items[] = {
        {{"id", "randomplay"}, {"node", "home"}, {"text", "Random Mix"}},
        {{"id", "myMusicYears"}, {"node", "myMusic"}, {"text", "Years"}, {"homeMenuText", "Years (home)"}},
        {{"id", "favorites"}, {"node", "home"}, {"text", "Favorites"}},
        {{"id", "radioTuneIn"}, {"node", "radios"}, {"text", "TuneIn"}},            // under an excluded node
        {{"id", "settingsAudio"}, {"node", "settingsAudio"}, {"text", "Audio"}},     // likewise
        {{"id", "ZorvoSettings"}, {"node", "home"}, {"text", "Settings"}},          // an excluded id
        {{"id", "nodeless"}, {"text", "No Node"}},                                  // the null node
        {{"id", "untitled"}, {"node", "home"}},                                     // no label to offer
    };
    for (const Dict& item : items)
        registry.addMenuItem(item, true);
    auto* party = showScreen<BVSPartyMode>(BVSPartyMode::kClassName);
    // Of the eleven hidden by default, those the registry holds now, in the stored order.
    EXPECT_EQ(party->myIgnoredItems(), (QStringList{"randomplay", "myMusicYears"}));
    EXPECT_EQ(row(party, BVSPartyMode::Ignored, 0)->textLabel()->text(), QStringLiteral("Random Mix"));
    // The label for the home menu wins over the plain text when an item has one. "Random Mix" has
    // none and shows its text.
    EXPECT_EQ(row(party, BVSPartyMode::Ignored, 1)->textLabel()->text(), QStringLiteral("Years (home)"));
    // The row for adding follows the last hidden item, so its index equals their number: 2 here, 1
    // after a removal.
    EXPECT_EQ(row(party, BVSPartyMode::Ignored, 2)->textLabel()->text(), QStringLiteral("Add Menu"));

    QStringList heard;
    NotificationCenter::defaultCenter().addObserver(party, QStringLiteral("ZorvoBoolSettingChanged"), nullptr, [&](const Notification& n) {
        heard << n.userInfo.value(QStringLiteral("ZorvoSettingName")).toString() + QStringLiteral("=") +
                     n.userInfo.value(QStringLiteral("ZorvoSettingValue")).debugText();
    });
    finger_->tap(switchOf(row(party, BVSPartyMode::Options, 0)));
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::partyModeBlockPlayerManagement), Value("1"));
    EXPECT_EQ(heard, QStringList{"PartyModeBlockPlayerManagement=1"});

    // Removed, then added again through the picker, in one visit.
    party->tableViewCommitEditingStyle(party->tableView(), TableViewCell::EditingStyle::Delete, IndexPath::indexPathForRow(1, BVSPartyMode::Ignored));
    EXPECT_EQ(party->myIgnoredItems(), QStringList{"randomplay"});
    // The removal reaches the stored list at once, without waiting for the screen to close. Only
    // the rebuilding of the menus waits.
    EXPECT_FALSE(app_.getAppStateForKey(AppStateKey::partyModeIgnoreItems).toDict().contains(QStringLiteral("myMusicYears")));
    finger_->tap(row(party, BVSPartyMode::Ignored, 1));  // "Add Menu"
    settle();
    auto* picker = qobject_cast<ZVOptionsPicker*>(party->picker());
    ASSERT_NE(picker, nullptr);
    // On top of the shell, its bottom on the shell's bottom edge, as wide as the shell.
    View* shell = shell_->shellView();
    View* panel = picker->view();
    // The panel may be destroyed once the picker is released. This pointer turns null by itself
    // then, so it can still be examined further down.
    const QPointer<View> shownPanel(panel);
    ASSERT_EQ(panel->superview(), shell);
    EXPECT_EQ(shell->subviews().last(), panel);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_DOUBLE_EQ(panel->frame().bottom(), shell->bounds().height());
    EXPECT_DOUBLE_EQ(panel->frame().width(), shell->bounds().width());
    savePng(window_.get(), QStringLiteral("party-mode-add-menu"));
    // Offered: what may be hidden and is not yet, by label, as the wheel shows them.
    PickerView* wheel = picker->picker();
    QStringList offered;
    for (int i = 0; i < wheel->numberOfRowsInComponent(0); ++i)
        offered << wheel->titleForRow(i, 0);
    // Only the copy is sorted, as the test does not fix the order of the wheel. The unsorted list
    // still gives the row at which "Favorites" stands.
    QStringList sorted = offered;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"Favorites", "Years (home)"}));
    // Turned to "Favorites" by a finger, then Done.
    const Point below(wheel->bounds().width() / 2, (wheel->bounds().height() + PickerView::kRowHeight) / 2 + 10);
    for (int i = 0; i < offered.indexOf(QStringLiteral("Favorites")); ++i)
        finger_->tap(wheel, below);
    settle();
    EXPECT_EQ(wheel->titleForRow(wheel->selectedRowInComponent(0), 0), QStringLiteral("Favorites"));
    const auto done = [&](ZVPicker* p) { finger_->tap(p->toolbar()->viewForItem(p->toolbar()->items().last())); };
    done(picker);
    settle();
    // The choice joins the end of the list when Done is pressed, before the panel has finished
    // sliding away.
    EXPECT_EQ(row(party, BVSPartyMode::Ignored, 1)->textLabel()->text(), QStringLiteral("Favorites"));
    EXPECT_EQ(row(party, BVSPartyMode::Ignored, 2)->textLabel()->text(), QStringLiteral("Add Menu"));
    // The picker is let go only after its slide and a further delay, so the clock has to pass
    // both.
    advance(ZVPicker::kSlideDuration + ZVPicker::kReleaseDelay);
    settle();
    EXPECT_EQ(party->picker(), nullptr) << "released once dismissed";
    EXPECT_TRUE(shownPanel.isNull() || shownPanel->superview() != shell) << "its panel gone from the shell";

    // The item removed above, added again in the same visit.
    finger_->tap(row(party, BVSPartyMode::Ignored, 2));
    settle();
    ASSERT_NE(party->picker(), nullptr);
    EXPECT_EQ(party->picker()->view()->superview(), shell);
    // With "Favorites" now hidden, one item is left to offer. It is row 0 and already selected, so
    // Done takes it without turning the wheel.
    EXPECT_EQ(qobject_cast<ZVOptionsPicker*>(party->picker())->picker()->titleForRow(0, 0), QStringLiteral("Years (home)"));
    done(party->picker());
    settle();
    EXPECT_EQ(row(party, BVSPartyMode::Ignored, 2)->textLabel()->text(), QStringLiteral("Years (home)"));
    // Items stay in the order in which they were added. "myMusicYears" stood second at first and
    // comes last after its removal and return.
    EXPECT_EQ(party->myIgnoredItems(), (QStringList{"randomplay", "favorites", "myMusicYears"}));
    EXPECT_TRUE(party->enforceReload());

    // Closes the screen by destroying its controller. The changes of the whole visit lead to one
    // rebuild, after the delay.
    nav_.reset();
    settle();
    EXPECT_EQ(rebuilds_, 0);
    advance(BVSPartyModeClass::kRebuildDelay);
    EXPECT_EQ(rebuilds_, 1);
    const Dict hidden = app_.getAppStateForKey(AppStateKey::partyModeIgnoreItems).toDict();
    EXPECT_TRUE(hidden.contains(QStringLiteral("myMusicYears")));
    EXPECT_TRUE(hidden.contains(QStringLiteral("favorites")));
}

TEST_F(PartyModeTest, APickerStillShowingGoesWithItsScreen)
{
    ZVMenuRegistry::shared().addMenuItem(Dict{{"id", "favorites"}, {"node", "home"}, {"text", "Favorites"}}, true);
    // Settings lies underneath, so that popping the party-mode screen leaves a screen and a shell
    // in the window.
    showScreen<BVSettings>(BVSettings::kClassName);
    auto* party = qobject_cast<BVSPartyMode*>(ScreenClasses::makeWithRootTitle(BVSPartyMode::kClassName, QString(), Value()));
    ASSERT_NE(party, nullptr);
    nav_->pushViewController(party, false);
    settle();
    finger_->tap(row(party, BVSPartyMode::Ignored, int(party->myIgnoredItems().size())));  // "Add Menu"
    settle();
    const QPointer<ZVPicker> picker(party->picker());
    ASSERT_FALSE(picker.isNull());
    const QPointer<View> panel(picker->view());
    View* shell = shell_->shellView();
    ASSERT_EQ(panel->superview(), shell);

    // The screen is left while the picker shows, never dismissed.
    const QPointer<BVSPartyMode> closing(party);
    nav_->popViewControllerAnimated(false);
    leave();
    // The screen must really be gone, or the two checks after it would say nothing about a picker
    // outliving its screen.
    ASSERT_TRUE(closing.isNull());
    EXPECT_TRUE(picker.isNull());
    EXPECT_TRUE(panel.isNull() || panel->superview() != shell);
}
