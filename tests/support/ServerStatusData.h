// ServerStatusData: what the server double answers to "serverstatus",
// "getstring" and "can", taken from the captures of the real server, and
// the parts of a status that tests change.
#pragma once

#include "Value.h"

#include <QString>

namespace ServerStatusData {
// The status as the server answered the system's own request (prefs and
// player prefs asked for), as a fresh copy, typed as the server types it:
// "lastscan" and "httpport" are texts, the totals numbers.
Dict captured();
// The captured player entry with another id and name.
Dict player(const QString& id, const QString& name, bool connected = true);
// The captured status listing these players, with their "player count"
// (the server counts those that are not connected too).
Dict withPlayers(const List& players);
// The server's answer to a command of these words; null when it has none.
Value answer(const List& words);
}
