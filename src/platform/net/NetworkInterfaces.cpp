/*
 * Reports the machine's own hardware address and its IPv4 networks, with a preferred interface
 * name and a fixed network list that can replace what the system says. Both settings start from
 * environment variables on first use and sit behind one mutex. That mutex is not recursive, so
 * code holding it must not call a function that takes it.
 */
#include "NetworkInterfaces.h"

#include "HostLookup.h"
#include "MacAddress.h"

#include <QMutex>
#include <QNetworkInterface>

namespace NetworkInterfaces {
namespace {
QMutex& mutex()
{
    static QMutex m;
    return m;
}
QString& preferred()
{
    static QString name = qEnvironmentVariable("KALVEX_INTERFACE");
    return name;
}
std::optional<QList<Ipv4Network>>& overridden()
{
    // Callers hold the mutex while this runs, which works because parseNetworks() takes no lock. A
    // text with no valid entry still gives an empty list, and that replaces the system's networks.
    static std::optional<QList<Ipv4Network>> networks = [] {
        std::optional<QList<Ipv4Network>> out;
        const QString text = qEnvironmentVariable("KALVEX_BROADCAST");
        if (!text.trimmed().isEmpty())
            out = parseNetworks(text);
        return out;
    }();
    return networks;
}
}

void setPreferredInterface(const QString& name)
{
    QMutexLocker lock(&mutex());
    preferred() = name;
}

QString preferredInterface()
{
    QMutexLocker lock(&mutex());
    return preferred();
}

OwnAddress ownHardwareAddress()
{
    OwnAddress out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    out.listed = !all.isEmpty();
    const QString wanted = preferredInterface();
    for (const QNetworkInterface& itf : all) {
        const QByteArray hw = MacAddress::parse(itf.hardwareAddress());
        // A preferred interface is taken even when it is down, and with an empty address when it
        // has no Ethernet one.
        if (!wanted.isEmpty()) {
            if (itf.name() != wanted)
                continue;
        } else {
            const auto flags = itf.flags();
            if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
                continue;
            if (hw.isEmpty() || hw == QByteArray(6, '\0'))
                continue;
        }
        out.interfaceName = itf.name();
        out.hardwareAddress = hw;
        break;
    }
    return out;
}

std::optional<QList<Ipv4Network>> ipv4Networks()
{
    {
        QMutexLocker lock(&mutex());
        if (overridden())
            return *overridden();
    }
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    // None means the system listed no interfaces; an empty list means none of them has an IPv4
    // address with a netmask.
    if (all.isEmpty())
        return std::nullopt;
    QList<Ipv4Network> out;
    for (const QNetworkInterface& itf : all) {
        for (const QNetworkAddressEntry& e : itf.addressEntries()) {
            bool ipv4 = false;
            const quint32 address = e.ip().toIPv4Address(&ipv4);
            bool hasMask = false;
            const quint32 netmask = e.netmask().toIPv4Address(&hasMask);
            if (ipv4 && hasMask)
                out.append(Ipv4Network{address, netmask});
        }
    }
    return out;
}

void overrideIPv4Networks(std::optional<QList<Ipv4Network>> networks)
{
    QMutexLocker lock(&mutex());
    overridden() = std::move(networks);
}

QList<Ipv4Network> parseNetworks(const QString& text)
{
    QList<Ipv4Network> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList fields = part.trimmed().split(u'/');
        const quint32 address = HostLookup::parseIPv4(fields.at(0));
        bool ok = fields.size() == 1;
        int prefix = 32;
        if (fields.size() == 2)
            prefix = fields.at(1).toInt(&ok);
        if (!address || !ok || prefix < 0 || prefix > 32)
            continue;
        const quint32 netmask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        out.append(Ipv4Network{address, netmask});
    }
    return out;
}
}
