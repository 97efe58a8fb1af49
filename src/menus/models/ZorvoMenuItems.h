// ZorvoMenuItems: the application's built-in menu items (settings, extras,
// help, player and audio settings, and the library screens a server asks
// for), each selected by one bit of a flag set and registered as an item the
// application made (type 128), replacing earlier entries of the same id.
#pragma once

#include "Value.h"

namespace ZorvoMenuItems {
enum Flag : int {
    Albums = 0x1,
    Artists = 0x2,
    Genres = 0x4,
    Playlists = 0x8,
    Search = 0x10,
    NewMusic = 0x20,
    MusicFolder = 0x40,
    Radios = 0x80,
    Podcasts = 0x100,
    Settings = 0x400,  // "settings" and "advancedSettings"
    Extras = 0x800,
    ZorvoSettings = 0x1000,
    ZorvoHelp = 0x2000,
    SettingsAudio = 0x4000,
    Reserved = 0x8000,  // registers nothing
    SettingsPlayer = 0x10000,
};
// Every flag of the application's own items, as launch registers them.
inline constexpr int kApplicationItems = Settings | Extras | ZorvoSettings | ZorvoHelp | SettingsAudio | Reserved | SettingsPlayer;

// initZorvoMenuItems: the items of the flags set, in the fixed order of flags.
void initZorvoMenuItems(int flags);
// removeZorvoMenuItems: removes them again (enforced); nothing in the system calls it.
void removeZorvoMenuItems(int flags);
// The items one flag registers, as new dictionaries.
List itemsForFlag(int flag);
}
