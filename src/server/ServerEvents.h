// ServerEvents: the server events, one bit each, and the notification that
// carries each of them.
#pragma once

#include <QString>

#include <cstdint>

namespace ServerEvent {
enum : uint32_t {
    PlayersCheckNumber = 32,
    CurrentServerChanged = 256,
    ServerAdded = 512,
    ServerRemoved = 1024,
    ServerInvalidCache = 2048,
    ServerNameChanged = 4096,
    ErrorState = 8192,
    ServerStreamConnected = 16384,
};

inline constexpr uint32_t all[] = {PlayersCheckNumber, CurrentServerChanged, ServerAdded,   ServerRemoved,
                                   ServerInvalidCache, ServerNameChanged,    ErrorState,    ServerStreamConnected};

// "ZorvoServersServerAdded" and the like; empty for a word that is no single event bit.
QString notificationName(uint32_t bit);
}
