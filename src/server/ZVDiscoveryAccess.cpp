/*
 * Forwards discovery calls to the objects that do the work; stopping cancels the discoverer but
 * keeps it, so the pointer from discoverer() stays good across restarts and only the first start
 * makes one.
 */
#include "ZVDiscoveryAccess.h"

#include "ZVUDAP.h"

void ZVServerDiscoveryAccess::startDiscovery()
{
    if (!discovery_)
        discovery_ = std::make_unique<ZVServerDiscoverer>();
    else
        discovery_->callIfSuspended();
}

void ZVServerDiscoveryAccess::stopDiscovery()
{
    if (discovery_)
        discovery_->cancel();
}

bool ZVServerDiscoveryAccess::isDiscovering() const { return discovery_ && discovery_->isRunning(); }

void ZVUdapAccess::callDiscoveryIfSuspended() { ZVUDAP::sharedUDAP().callDiscoveryIfSuspended(); }

void ZVUdapAccess::suspendDiscovery() { ZVUDAP::sharedUDAP().suspendUDAP(); }

bool ZVUdapAccess::isDiscovering() const { return ZVUDAP::sharedUDAP().isRunning(); }
