/*
 * Answers each query with false or a null server after logging one shared text, so a caller must
 * be ready for a null pointer.
 */
#include "OnlineServiceAccess.h"

#include "Log.h"

namespace {
void notThere() { Log::once(QStringLiteral("Online service: not there")); }
}

bool OnlineServiceAccess::isSqueezeNetwork(const QString&) const
{
    notThere();
    return false;
}

bool OnlineServiceAccess::isTestSN(const QString&) const
{
    notThere();
    return false;
}

ZVServer* OnlineServiceAccess::reachableSqueezeNetwork()
{
    notThere();
    return nullptr;
}

ZVServer* OnlineServiceAccess::reachableTestSqueezeNetwork()
{
    notThere();
    return nullptr;
}
