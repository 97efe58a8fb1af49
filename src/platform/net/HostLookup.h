// HostLookup: a host name or address to its IPv4 address, and whether a host
// can be reached at all. Names are resolved on a worker thread and the
// answer is kept for the run; the main thread never waits for one.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace HostLookup {

struct Answer {
    bool resolved = false;  // the name has at least one address
    quint32 ipv4 = 0;       // its first non-zero IPv4 address; 0 when none
    bool loopback = false;  // one of its addresses is a loopback address
};

// What is known without asking the network: an address text, or a name
// answered earlier in this run. A name that did not resolve is asked again
// in the background each time (its answer may change once the network is up).
std::optional<Answer> known(const QString& host);
// Resolves the name on a worker thread; done runs on the context's thread
// (at once when the answer is known), never when the context is gone.
void lookup(const QString& host, QObject* context, std::function<void(const Answer&)> done);
// The answer, waiting for it on any thread but the main one; on the main
// thread only what is known (a lookup is started when nothing is).
std::optional<Answer> resolve(const QString& host);

// The first IPv4 address of the host; 0 when it has none or (on the main
// thread) when it is not known yet.
quint32 ipv4(const QString& host);
// Dotted text of an IPv4 address in host order ("192.168.1.2"); empty for 0.
QString ipv4Text(quint32 address);
// 0 when the text is no dotted IPv4 address.
quint32 parseIPv4(const QString& text);

// Tests: resolve names with this instead of the system (none: the system
// again), and forget every answer.
void setResolver(std::function<Answer(const QString& host)> resolver);
void forgetAll();
// Lookups started and not yet answered.
int lookupsInFlight();
}

namespace Reachability {
// The host resolves and, where the platform reports it, the network is up
// (a loopback host is always reachable). On the main thread a name not
// answered yet counts as reachable while the network is up, as a
// reachability monitor answers before it has resolved the name.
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
