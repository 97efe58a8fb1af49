// HostLookup: a host name or address to its IPv4 address, and whether a host
// can be reached at all.
#pragma once

#include <QString>

#include <optional>

namespace HostLookup {
// The first IPv4 address of the host; 0 when it has none. A name is resolved
// synchronously (answered at once for address texts): call it off the main
// thread or for hosts known to be addresses.
quint32 ipv4(const QString& host);
// Dotted text of an IPv4 address in host order ("192.168.1.2"); empty for 0.
QString ipv4Text(quint32 address);
// 0 when the text is no dotted IPv4 address.
quint32 parseIPv4(const QString& text);
}

namespace Reachability {
// The host resolves and, where the platform reports it, the network is up
// (a loopback host is always reachable).
bool isHostReachable(const QString& host);

// What the machine's links offer: the internet, and a local network (Wi-Fi
// or wired, anything but a cellular link). Where the platform cannot tell,
// a link that is up with an IPv4 address counts for both.
struct NetworkStatus {
    bool internet = false;
    bool localWiFi = false;
};
NetworkStatus networkStatus();
// Tests: answer this instead of the platform (none: the platform again).
void overrideNetworkStatus(std::optional<NetworkStatus> status);
}
