// ArpTable: the hardware address the kernel has learned for an IPv4 address.
#pragma once

#include <QByteArray>
#include <QString>

namespace ArpTable {
// 6 bytes, or empty when the address has no complete entry. The table is
// read from /proc/net/arp unless another file is named (tests).
QByteArray hardwareAddressFor(quint32 ipv4, const QString& tablePath = QString());
}
