// NetworkInterfaces: the own hardware address and the IPv4 networks from the
// interface list.
//
// Linux has no "en0": the own address is that of the interface named by
// KALVEX_INTERFACE (or setPreferredInterface()), else of the first interface
// that is up, not loopback and has a hardware address.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace NetworkInterfaces {
// Empty: choose the first suitable interface.
void setPreferredInterface(const QString& name);
QString preferredInterface();

struct OwnAddress {
    bool listed = false;     // the interface list could be read at all
    QString interfaceName;   // empty when none qualifies
    QByteArray hardwareAddress;  // 6 bytes, or empty
};
OwnAddress ownHardwareAddress();

// One IPv4 address of an interface with its netmask (both in host order).
struct Ipv4Network {
    quint32 address = 0;
    quint32 netmask = 0;
    // The directed broadcast address of the network: the address with every host bit set.
    quint32 directedBroadcast() const { return address | ~netmask; }
    bool operator==(const Ipv4Network&) const = default;
};
// Every IPv4 entry of the interface list that has a netmask, in list order;
// none when the list cannot be read. KALVEX_BROADCAST ("address[/prefix],...",
// a bare address counting as /32) stands in for the list, so that tests and
// side-by-side runs broadcast to the loopback address only.
std::optional<QList<Ipv4Network>> ipv4Networks();
// Tests: these entries instead of the platform's (none: the platform again).
void overrideIPv4Networks(std::optional<QList<Ipv4Network>> networks);
// "a.b.c.d[/prefix]" entries separated by ","; malformed ones are left out.
QList<Ipv4Network> parseNetworks(const QString& text);
}
