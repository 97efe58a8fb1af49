// The announce interfaces of the notifier registries and their event bits.
//
// Every operation is optional: it does nothing unless a target overrides it,
// so a target is never called on an operation it does not have.
#pragma once

#include "Value.h"

#include <QString>

#include <cstdint>

class QImage;
class ZVPlayer;
class ZVBaseList;

// Player events of the player registry.
namespace PlayerEvent {
enum : uint32_t {
    CurrentPlayerChanged = 1,
    PlayerAdded = 2,
    PlayerRemoved = 4,
    PlayerUpdated = 8,
    PlayersReordered = 16,
    PlaylistChanged = 65536,
};
}

class PlayerAnnounce {
public:
    virtual ~PlayerAnnounce() = default;
    virtual void announcePlayerChange(ZVPlayer* /*currentPlayer*/) {}
    virtual void announcePlayerAdded(ZVPlayer* /*player*/) {}
    virtual void announcePlayerRemoved(ZVPlayer* /*player*/) {}
    virtual void announcePlayerUpdated(ZVPlayer* /*player*/) {}
    virtual void announcePlayersReordered() {}
    virtual void announcePlaylistChanged(ZVPlayer* /*player*/) {}
    virtual void announceOtherPlayerChange(ZVPlayer* /*player*/) {}
};

// Events of the master-list registries (the menu registry uses MenuChanged).
namespace ListEvent {
enum : uint32_t {
    ListNew = 1,
    ListComplete = 2,
    ImageLoaded = 4,
    TrackImageLoaded = 8,
    MenuChanged = 16,
};
}

class ListAnnounce {
public:
    virtual ~ListAnnounce() = default;
    // The list may be none while its master is still being made.
    virtual void announceListNew(ZVBaseList* /*list*/) {}
    virtual void announceListComplete(ZVBaseList* /*list*/) {}
    virtual void announceImageLoaded(const QImage& /*image*/, int /*row*/, const QString& /*idOrAddress*/) {}
    virtual void announceTrackImageLoaded(const QImage& /*image*/, const QString& /*trackId*/, const QString& /*albumId*/) {}
};

class MenuAnnounce {
public:
    virtual ~MenuAnnounce() = default;
    // The changed node ids, or a null list for a complete change.
    virtual void announceMenuChanged(const List& /*changedNodes*/) {}
};
