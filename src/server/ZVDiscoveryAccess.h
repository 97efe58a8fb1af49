// The discovery parts as start-up and the sleep-state machine reach them:
// server discovery owns the one discoverer (made when discovery first starts,
// restarted and stopped after that), UDAP discovery drives the shared agent.
// The application installs both.
#pragma once

#include "DiscoveryAccess.h"
#include "ZVServerDiscoverer.h"

#include <memory>

class ZVServerDiscoveryAccess final : public ServerDiscoveryAccess {
public:
    void startDiscovery() override;
    void stopDiscovery() override;
    bool isDiscovering() const override;
    ZVServerDiscoverer* discoverer() const { return discovery_.get(); }

private:
    std::unique_ptr<ZVServerDiscoverer> discovery_;
};

class ZVUdapAccess final : public UdapAccess {
public:
    void callDiscoveryIfSuspended() override;
    void suspendDiscovery() override;
    bool isDiscovering() const override;
};
