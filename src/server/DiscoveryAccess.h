// What start-up and the sleep-state machine ask of server discovery
// (ZVServerDiscoverer) and of the UDAP agent (ZVUDAP). The parts install
// themselves; until then the stand-ins do nothing and say so once.
#pragma once

#include "Installable.h"

class ServerDiscoveryAccess : public Installable<ServerDiscoveryAccess> {
public:
    virtual ~ServerDiscoveryAccess() = default;
    // addDiscovery: the discoverer is made and starts discovering.
    virtual void startDiscovery();
    virtual void stopDiscovery();
    virtual bool isDiscovering() const { return false; }
};

class UdapAccess : public Installable<UdapAccess> {
public:
    virtual ~UdapAccess() = default;
    // Starts UDAP discovery again when it was suspended.
    virtual void callDiscoveryIfSuspended();
    virtual void suspendDiscovery();
    virtual bool isDiscovering() const { return false; }
};
