#include "ArpTable.h"

#include "MacAddress.h"

#include <QFile>
#include <QHostAddress>

namespace ArpTable {

QByteArray hardwareAddressFor(quint32 ipv4, const QString& tablePath)
{
    if (ipv4 == 0)
        return QByteArray();
    QFile file(tablePath.isEmpty() ? QStringLiteral("/proc/net/arp") : tablePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QByteArray();
    // "IP address  HW type  Flags  HW address  Mask  Device", one entry a line.
    bool header = true;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096);
        if (header) {
            header = false;
            continue;
        }
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() < 4)
            continue;
        QHostAddress ip;
        if (!ip.setAddress(QString::fromLatin1(cols[0])) || ip.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (ip.toIPv4Address() != ipv4)
            continue;
        bool ok = false;
        const uint flags = cols[2].toUInt(&ok, 16);
        // 0x2 marks a complete entry; an incomplete one has no address yet.
        if (!ok || !(flags & 0x2))
            continue;
        const QByteArray hw = MacAddress::parse(QString::fromLatin1(cols[3]));
        if (!hw.isEmpty() && hw != QByteArray(6, '\0'))
            return hw;
    }
    return QByteArray();
}

}
