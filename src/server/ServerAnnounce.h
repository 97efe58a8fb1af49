// ServerAnnounce: what a target registered for server events answers, one
// operation per event bit (ServerEvents.h). Every operation is optional: it
// does nothing unless the target overrides it.
#pragma once

#include "NotificationCenter.h"

class ServerAnnounce {
public:
    virtual ~ServerAnnounce() = default;

    virtual void notifyPlayersCheckNumber(const Notification& /*n*/) {}
    virtual void notifyServerChange(const Notification& /*n*/) {}
    virtual void notifyServerAdded(const Notification& /*n*/) {}
    virtual void notifyServerRemoved(const Notification& /*n*/) {}
    virtual void notifyCacheInvalidated(const Notification& /*n*/) {}
    virtual void notifyServerNameChanged(const Notification& /*n*/) {}
    virtual void notifyServerErrorChanged(const Notification& /*n*/) {}
    virtual void notifyServerStreamConnected(const Notification& /*n*/) {}

    // Named by the interface; nothing announces them.
    virtual void announceServerChange(const Notification& /*n*/) {}
    virtual void announceServerAdded(const Notification& /*n*/) {}
    virtual void announceServerRemoved(const Notification& /*n*/) {}
    virtual void announceCacheInvalidated(const Notification& /*n*/) {}
    virtual void announceServerNameChanged(const Notification& /*n*/) {}
    virtual void announceServerErrorChanged(const Notification& /*n*/) {}
    virtual void announceServerStreamConnected(const Notification& /*n*/) {}
};
