/*
 * Builds the application's own menu items from one constant table and files them in the shared
 * registry, or takes them out again by id. For each flag asked for, initZorvoMenuItems() gets new
 * dictionaries from itemsForFlag(), which has make() turn every matching row into an item. The
 * registry can therefore change an item in place without touching the table. No listener is told
 * here, so a caller that needs open screens to follow must announce the change.
 */
#include "ZorvoMenuItems.h"

#include "AppDelegate.h"
#include "ZVMenuRegistry.h"

#include <QCoreApplication>

namespace ZorvoMenuItems {
namespace {
// One row of the table. It holds only literals and numbers, which lets the table be constexpr. A
// null screenClass or command leaves the matching key out of the item.
struct BuiltIn {
    int flag;
    const char* id;
    const char* node;
    int weight;
    const char* token;  // none: the text is the application's own (localised) one
    const char* text;
    const char* screenClass;
    const char* command;
    bool isNode;
};

// In the order of registration.
constexpr BuiltIn kItems[] = {
    {Settings, "settings", "home", 900, "SETTINGS", "Settings", nullptr, nullptr, true},
    {Settings, "advancedSettings", "settings", 900, "ADVANCED_SETTINGS", "Advanced Settings", nullptr, nullptr, true},
    {Extras, "extras", "home", 800, "EXTRAS", "Extras", nullptr, nullptr, true},
    {SettingsPlayer, "settingsPlayer", "settings", 36, "PLAYER_SETTINGS", "Player Settings", nullptr, nullptr, true},
    {SettingsAudio, "settingsAudio", "settingsPlayer", 65, "AUDIO_SETTINGS", "Audio", nullptr, nullptr, true},
    {ZorvoSettings, "ZorvoSettings", "settings", 1, nullptr, "Kalvex VYX Settings", "BVSettings", nullptr, false},
    {ZorvoHelp, "ZorvoHelp", "home", 1000, "HELP", "Help", "BVHelp", nullptr, false},
    {Albums, "myMusicAlbums", "myMusic", 20, "ALBUMS", "Albums", "BVAlbums", nullptr, false},
    {Artists, "myMusicArtists", "myMusic", 10, "ARTISTS", "Artists", "BVArtists", nullptr, false},
    {Genres, "myMusicGenres", "myMusic", 30, "GENRES", "Genres", "BVGenres", nullptr, false},
    {Playlists, "myMusicPlaylists", "myMusic", 80, "PLAYLISTS", "Playlists", "BVPlaylists", nullptr, false},
    {Search, "myMusicSearch", "myMusic", 45, "SEARCH", "Search", "BVSearch", nullptr, false},
    {NewMusic, "myMusicNewMusic", "myMusic", 50, "BROWSE_NEW_MUSIC", "New Music", "BVNewMusic", nullptr, false},
    {MusicFolder, "myMusicMusicFolder", "myMusic", 70, "BROWSE_MUSIC_FOLDER", "Music Folder", "BVMusicFolder", nullptr, false},
    {Radios, "iradios", "home", 30, nullptr, "Radios", "BVRadios", nullptr, false},
    {Podcasts, "podcast", "home", 45, "PLUGIN_PODCAST", "Podcasts", "BVXML", "podcast", false},
};

// Removal knows one id per flag.
constexpr std::pair<int, const char*> kRemovable[] = {
    {Settings, "settings"},           {Extras, "extras"},
    {SettingsPlayer, "settingsPlayer"}, {ZorvoSettings, "ZorvoSettings"},
    {ZorvoHelp, "ZorvoHelp"},         {Albums, "myMusicAlbums"},
    {Artists, "myMusicArtists"},      {Genres, "myMusicGenres"},
    {Playlists, "myMusicPlaylists"},  {Search, "myMusicSearch"},
    {NewMusic, "myMusicNewMusic"},    {MusicFolder, "myMusicMusicFolder"},
    {Radios, "iradios"},              {Podcasts, "podcast"},
};

// Flags in the order their items are registered.
constexpr int kFlagOrder[] = {Settings, Extras,    SettingsPlayer, SettingsAudio, ZorvoSettings, ZorvoHelp,   Albums, Artists,
                              Genres,   Playlists, Search,         NewMusic,      MusicFolder,   Radios,      Podcasts};

Dict make(const BuiltIn& b)
{
    // Looked up each time an item is made, so registering again picks up the texts of that moment.
    // Without a token, as for "Radios", Qt's translation is used, which gives back the source text
    // when it has none.
    const QString text = b.token ? AppDelegate::shared().globalDictString(QString::fromLatin1(b.token), QString::fromLatin1(b.text))
                                 : QCoreApplication::translate("ZorvoMenuItems", b.text);
    // The row for Podcasts becomes id "podcast", node "home", weight 45 and type 128, then class
    // "BVXML" and classCMD "podcast", with no "isANode".
    Dict item{{"id", QString::fromLatin1(b.id)},
              {"node", QString::fromLatin1(b.node)},
              {"weight", b.weight},
              {"text", text},
              {"ZorvoItemType", int(MenuItemType::Application)}};
    // Left out for other items rather than set to "0", since ZVMenu::menucmd_add() too tells a
    // node by the presence of the key.
    if (b.isNode)
        item.insert(QStringLiteral("isANode"), QStringLiteral("1"));
    if (b.screenClass)
        item.insert(QStringLiteral("class"), QString::fromLatin1(b.screenClass));
    if (b.command)
        item.insert(QStringLiteral("classCMD"), QString::fromLatin1(b.command));
    return item;
}
}

List itemsForFlag(int flag)
{
    List items;
    // Flags are compared whole, so the argument must be a single flag: Settings gives "settings"
    // and "advancedSettings", Reserved an empty list, and two flags joined together match no row.
    for (const BuiltIn& b : kItems) {
        if (b.flag == flag)
            items.append(make(b));
    }
    return items;
}

void initZorvoMenuItems(int flags)
{
    // The order comes from kFlagOrder and not from the bit values: SettingsPlayer is registered
    // before SettingsAudio, whose parent it is, although its bit is higher. A new flag must be
    // entered there as well as in the table, or its items are never registered.
    for (const int flag : kFlagOrder) {
        if ((flags & flag) == 0)
            continue;
        for (const Value& item : itemsForFlag(flag))
            ZVMenuRegistry::shared().addMenuItem(item, true);
    }
}

void removeZorvoMenuItems(int flags)
{
    // The id alone is enough to name the entry. The removal is enforced because application items
    // would otherwise stay.
    for (const auto& [flag, id] : kRemovable) {
        if (flags & flag)
            ZVMenuRegistry::shared().removeMenuItem(Dict{{"id", QString::fromLatin1(id)}}, true);
    }
}
}
