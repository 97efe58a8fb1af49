// NetworkUtilities: this machine's identity on the player protocol: the
// hardware address of its network interface and a stable 16-byte device
// identifier. The interface is the one the rest of the application takes
// its own address from, so that both agree.
#pragma once

#include <QByteArray>
#include <QString>

namespace NetworkUtilities {
// Six bytes; all zero when no interface has a hardware address.
QByteArray getMacAddressForAdaptor(const QString& name = QString());
// The six bytes as lower-case hex pairs joined by colons.
QString getMacAddressAsStringForAdaptor(const QString& name = QString());
QByteArray getUUIDforDevice();
// 32 lower-case hex digits.
QString getUUIDAsString();
}
