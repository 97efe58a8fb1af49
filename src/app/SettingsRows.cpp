/*
 * Holds the table that drives the settings: its order is the order in which the launch code stores
 * and announces. all() builds the table on its first call and hands out the same list from then
 * on. forDevice() filters a copy of it and label() picks the text to show for one row.
 * announceSetting() stands apart from the table and posts one key with its value.
 */
#include "SettingsRows.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "NotificationCenter.h"

#include <QCoreApplication>

namespace {
// The context "BVSettings" and the exact text together are the key of a translation, so changing a
// text below loses its translation until the catalogue follows.
QString tr(const char* text) { return QCoreApplication::translate("BVSettings", text); }
}

namespace SettingsRows {
const QList<SettingsRow>& all()
{
    // Texts are translated while the list is built, once. A translator installed after the first
    // call has no effect on these rows.
    static const QList<SettingsRow> rows = [] {
        // Quotation marks are joined in from outside, so they are not part of the texts to
        // translate.
        const QString q = QStringLiteral("\"");
        QList<SettingsRow> r;
        // Leaving out the default, or passing nullopt, means that setDefaults() never writes the
        // key.
        const auto add = [&r](const QString& key, const QString& text, const QString& help, std::optional<int> dflt = std::nullopt) -> SettingsRow& {
            SettingsRow row;
            row.key = key;
            row.text = text;
            row.help = help;
            row.defaultValue = dflt;
            r.append(row);
            // The reference points into the list and may dangle after the next append, so it has
            // to be used before another row is added.
            return r.last();
        };
        // No default: the key stays absent until something stores it, and SettingsCells::isOn()
        // reads an absent value as off.
        add(AppStateKey::preventSleep, tr("Prevent Sleep Mode"),
                  tr("When set to ON, Kalvex VYX will keep the iPhone from going into to Sleep Mode, that is, it will not autolock and "
                     "turn on the screen saver."),
                  std::nullopt);
        add(AppStateKey::keepConnection, tr("Preserve Connection"),
                  tr("When set to ON, Kalvex VYX will keep the server connection open while going into Sleep Mode. Note that this will "
                     "consume power while Kalvex VYX is running and will affect your battery life.\nAlso note: If you are playing music "
                     "on your iPhone/iPod in the background while the device goes into sleep mode, the connection will no longer be held "
                     "as soon as the music ends."),
                  std::nullopt);
        // The label comes from the string table under the token. "Enable Playback" is passed
        // untranslated because it serves only as the fallback in label().
        add(AppStateKey::enablePlayback, QStringLiteral("Enable Playback"),
                  tr("When set to ON, Kalvex VYX will Act as a Player on your Squeezebox Server."), AppStateDefault::enablePlayback)
            .token = QStringLiteral("ENABLE_AUDIO");
        // forDevice() finds this row by its key, so its place in the list does not matter.
        add(AppStateKey::pauseOnCall, tr("Pause On Call"),
                  tr("When set to ON, Kalvex VYX will pause the playback on the currently active player if a phone call is coming in on iPhone"),
                  std::nullopt);
        // "By default" in the help texts describes the switch when off, which is also how an unset
        // value reads. A default of 1 here would make the text untrue.
        add(AppStateKey::useBigCover, tr("Big Cover Art"),
                  tr("If set to ON, Kalvex VYX will stretch the cover art over the whole background of the screen on NowPlaying. By "
                     "default, Kalvex VYX will use smaller Cover Art (320x320 points) which will fit the whole cover on the screen."),
                  std::nullopt);
        add(AppStateKey::noSyncControl, tr("Don't Group Controls"),
                  tr("When set to ON, the main volume and power controls and the information displayed on playback status on the "
                     "NowPlaying screen will only act on and refer to the current player, even when this player is a member of a "
                     "synchronization group. By default, Kalvex VYX's main controls will act on the whole group."),
                  std::nullopt);
        // Unlike the rows just before it, this one has a default, so the first launch stores and
        // announces it.
        add(AppStateKey::autoNowPlaying, tr("NowPlaying on Play"),
                  tr("When set to ON, Kalvex VYX will automatically switch to the NowPlaying screen when selecting PLAY on an item. This "
                     "has no effect when adding tracks to the playlist"),
                  AppStateDefault::autoNowPlaying);
        // The help is put together from separately translated pieces. Each keeps its own spaces at
        // the joins, and a translation without them would run the words together.
        add(AppStateKey::playotherNoOverride, tr("Play single tracks"),
                  tr("Set this to ON, if you want PLAY to only play single tracks from within an album or playlist.\n You will also have "
                     "to make sure that Squeezebox Server's ") + q + tr("Play Other Tracks In Album") + q +
                      tr(" setting is set to OFF. \nPer default, Kalvex VYX will behave like iPod and always try to play all tracks in an "
                         "album or playlist when selecting PLAY (not ADD or ADD NEXT)."),
                  std::nullopt);
        // The quoted names are pieces of their own; joined, a part of this reads "Albums", "New
        // Music" and "Artists->All Albums", each in its marks. The commas between them are not
        // translated.
        add(AppStateKey::albumsortAlbum, tr("Sort Albums by Name"),
                  tr("Set this to ON if you want to sort lower level Albums views by Album name. By default, Kalvex VYX will sort lower "
                     "level Albums views by ") + q + tr("Year, Album") + q + tr(". This does not apply to the top level ") + q +
                      tr("Albums") + q + QStringLiteral(", ") + q + tr("New Music") + q + tr(" and ") + q + tr("Artists->All Albums") + q +
                      tr(" views but only to e.g. the albums for an Artist."),
                  std::nullopt);
        add(AppStateKey::inhibitPushout, tr("Inhibit Pushout"),
                  tr("If set to ON, Kalvex VYX will never skip a level in the browsing hierarchy. By default, Kalvex VYX will push out "
                     "of album and artist levels that only contain a single element by automatically opening that element"),
                  std::nullopt);
        add(AppStateKey::connectLastServer, tr("Connect Last Server"),
                  tr("If set to ON, Kalvex VYX will try to connect to the Music Source that was used with Kalvex VYX the last time. By "
                     "default, Kalvex VYX will try to connect to the PLAYER that was used with Kalvex VYX the last time and switch to a "
                     "different Music Source if the player has since moved."),
                  std::nullopt);
        // This row comes last, so no later append can invalidate the reference while the two
        // fields are set. It has no help text, and names a details screen instead.
        SettingsRow& party = add(AppStateKey::partyModeEnabled, tr("Party Mode"), QString(), AppStateDefault::partyModeEnabled);
        party.detailsClass = QStringLiteral("BVSPartyMode");
        party.usePassword = true;
        return r;
    }();
    return rows;
}

QString label(const SettingsRow& row)
{
    // The table is asked on each call, so a row with a token follows changes in the string table,
    // while the other rows keep the text they were built with.
    return row.token.isEmpty() ? row.text : AppDelegate::shared().globalDictString(row.token, row.text);
}

QList<SettingsRow> forDevice(bool isPhone)
{
    QList<SettingsRow> rows = all();
    // The list is a copy that detaches when it is changed, so the shared rows in all() keep the
    // entry. On a phone nothing is removed and the copy stays shared.
    if (!isPhone)
        rows.removeIf([](const SettingsRow& r) { return r.key == QLatin1String(AppStateKey::pauseOnCall); });
    return rows;
}
}

void announceSetting(QObject* sender, const QString& key, int value)
{
    // Only announces; storing is left to the caller. A stored 1 for Party Mode goes out as its key
    // with the number 1, not with the text "1".
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoBoolSettingChanged"), sender,
                                             Dict{{QStringLiteral("ZorvoSettingName"), key}, {QStringLiteral("ZorvoSettingValue"), value}});
}
