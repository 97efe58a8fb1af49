// NetworkInterfaces: the own hardware address from the interface list.
//
// Linux has no "en0": the own address is that of the interface named by
// KALVEX_INTERFACE (or setPreferredInterface()), else of the first interface
// that is up, not loopback and has a hardware address.
#pragma once

#include <QByteArray>
#include <QString>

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
}
