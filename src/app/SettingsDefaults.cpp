/*
 * Brings the stored settings and their listeners into step at launch. Both passes walk
 * SettingsRows::all() in its order: one announces what is stored, the other fills gaps and
 * announces what it filled in. Party mode's option and hidden items are not rows, so setDefaults()
 * handles them separately at its end.
 */
#include "SettingsDefaults.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "SettingsRows.h"
#include "ZVMenu.h"

namespace {
bool readsAsInteger(const Value& v, int& out)
{
    if (v.isNumber()) {
        out = int(v.toInt());
        return true;
    }
    if (!v.isString())
        return false;
    // A text such as " 1 " reads as 1. One such as "yes" leaves 0 in out and returns false, so out
    // counts only after true.
    bool ok = false;
    out = v.stringPtr()->trimmed().toInt(&ok);
    return ok;
}

struct Default {
    QLatin1String key;
    int value;
};
}

void SettingsDefaults::executeSettingsKey(const QString& key, int value) { announceSetting(this, key, value); }

void SettingsDefaults::notifyAllSettingsKeys()
{
    AppDelegate& app = AppDelegate::shared();
    for (const SettingsRow& row : SettingsRows::all()) {
        int value = 0;
        if (readsAsInteger(app.getAppStateForKey(row.key), value))
            executeSettingsKey(row.key, value);
    }
}

void SettingsDefaults::setDefaults()
{
    AppDelegate& app = AppDelegate::shared();
    for (const SettingsRow& row : SettingsRows::all()) {
        // Any stored value blocks the default, a stored 0 too, so a user's choice to switch off
        // survives. A row without a default stays unset.
        if (!row.defaultValue || !app.getAppStateForKey(row.key).isNull())
            continue;
        // Stored before it is announced, so a listener that reads the state finds the new value.
        app.addAppState(*row.defaultValue, row.key);
        executeSettingsKey(row.key, *row.defaultValue);
    }
    setPartyModeDefaults(this);
}

// Static, so it has no object of its own to announce from; the caller passes the sender.
void SettingsDefaults::setPartyModeDefaults(QObject* sender)
{
    AppDelegate& app = AppDelegate::shared();
    static const Default options[] = {{AppStateKey::partyModeKidsMode, AppStateDefault::partyModeKidsMode}};
    for (const Default& d : options) {
        if (!app.getAppStateForKey(d.key).isNull())
            continue;
        app.addAppState(d.value, d.key);
        announceSetting(sender, d.key, d.value);
    }
    // A stored list that is no dictionary counts as none.
    if (app.getAppStateForKey(AppStateKey::partyModeIgnoreItems).isDict())
        return;
    // Written without an announcement, unlike the options above.
    app.addAppState(defaultIgnoreItems(ZVMenu::allMenus()), AppStateKey::partyModeIgnoreItems);
}

Dict SettingsDefaults::defaultIgnoreItems(const Dict& registry)
{
    static const std::pair<const char*, const char*> items[] = {
        {"opmlappgallery", "App Gallery"},       {"randomplay", "Random Mix"},
        {"dynamicplaylist", "Dynamic Playlists"}, {"pluginSrvrPowerCtrlMenu", "Server Power Control"},
        {"pluginFoobarActivateSomething", "Spicefly SugarCube"}, {"pluginSynchronizer", "The Synchronizer"},
        {"opmlmyapps", "My Apps"},               {"extras", "Extras"},
        {"myMusicMusicFolder", "Music Folder"},  {"myMusicYears", "Years"},
        {"settingsInformation", "Squeezebox Information"},
    };
    Dict list;
    for (const auto& [id, name] : items) {
        const QString key = QString::fromLatin1(id);
        // With a dictionary for "extras" in the registry, that item goes in whole; otherwise the
        // entry is {"text": "Extras"}. A null registry gives placeholders throughout.
        const Value known = registry.isNull() ? Value() : registry.value(key);
        list.insert(key, known.isDict() ? known : Value(Dict{{QStringLiteral("text"), QString::fromLatin1(name)}}));
    }
    return list;
}
