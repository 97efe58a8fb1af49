/*
 * Maps a single event bit to the text of its notification by a switch on exact values. A word with
 * several bits set, such as 512 + 1024 = 1536, matches no case and gives a null string, as does 0;
 * a new event needs its own case here.
 */
#include "ServerEvents.h"

namespace ServerEvent {
QString notificationName(uint32_t bit)
{
    switch (bit) {
    case PlayersCheckNumber:
        return QStringLiteral("ZorvoPlayersCheckNumber");
    case CurrentServerChanged:
        return QStringLiteral("ZorvoServersCurrentServerChanged");
    case ServerAdded:
        return QStringLiteral("ZorvoServersServerAdded");
    case ServerRemoved:
        return QStringLiteral("ZorvoServersServerRemoved");
    case ServerInvalidCache:
        return QStringLiteral("ZorvoServersServerInvalidCache");
    case ServerNameChanged:
        return QStringLiteral("ZorvoServersServerNameChanged");
    case ErrorState:
        return QStringLiteral("ZorvoServersErrorState");
    case ServerStreamConnected:
        return QStringLiteral("ZorvoServersServerStreamConnected");
    default:
        return QString();
    }
}
}
