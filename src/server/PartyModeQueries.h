// PartyModeQueries: what every screen asks before it offers an action while
// the handheld may be in guests' hands. Read from the application state at
// each call, so a changed setting counts at once.
#pragma once

#include "Value.h"

namespace PartyModeQueries {
// "partyModeEnabled" reads as true (a number or the texts "0"/"1").
bool isEnabled();
// Only adding and inserting are offered, not playing.
bool blockPlay();
// Playlist editing is refused.
bool blockPlaylist();
// Synchronising, moving players and player settings are refused.
bool blockPlayerManagement();
// Menu ids to hide (id -> item): empty while party mode is off; else a copy of
// the stored choice, with "settingsPlayer" while player management is blocked.
Dict ignoreItems();
}
