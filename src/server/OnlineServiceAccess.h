// What start-up and the settings ask of the online service as a server
// (ZVSqueezeNetwork). The service installs itself; until then the stand-in
// knows no address of the service and says so once.
#pragma once

#include "Installable.h"

#include <QString>

class ZVServer;

class OnlineServiceAccess : public Installable<OnlineServiceAccess> {
public:
    virtual ~OnlineServiceAccess() = default;
    // isSqueezeNetwork: the address names the online service; isTestSN: its test instance.
    virtual bool isSqueezeNetwork(const QString& url) const;
    virtual bool isTestSN(const QString& url) const;
    // The service as a server when it is reachable, else none; from any thread.
    virtual ZVServer* reachableSqueezeNetwork();
    virtual ZVServer* reachableTestSqueezeNetwork();
};
