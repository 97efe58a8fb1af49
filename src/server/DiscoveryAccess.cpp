/*
 * Gives the start, stop and suspend calls a body that only logs; each class shares one helper, so
 * its two calls log the same text.
 */
#include "DiscoveryAccess.h"

#include "Log.h"

namespace {
void serverDiscoveryNotThere() { Log::once(QStringLiteral("Server discovery: not there")); }
void udapNotThere() { Log::once(QStringLiteral("UDAP discovery: not there")); }
}

void ServerDiscoveryAccess::startDiscovery() { serverDiscoveryNotThere(); }
void ServerDiscoveryAccess::stopDiscovery() { serverDiscoveryNotThere(); }
void UdapAccess::callDiscoveryIfSuspended() { udapNotThere(); }
void UdapAccess::suspendDiscovery() { udapNotThere(); }
