#include "HostLookup.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QThread>

#include <atomic>

namespace HostLookup {

quint32 ipv4(const QString& host)
{
    if (host.isEmpty())
        return 0;
    QHostAddress literal;
    if (literal.setAddress(host))
        return literal.protocol() == QAbstractSocket::IPv4Protocol ? literal.toIPv4Address() : 0;
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && a.toIPv4Address() != 0)
            return a.toIPv4Address();
    }
    return 0;
}

QString ipv4Text(quint32 address) { return address ? QHostAddress(address).toString() : QString(); }

quint32 parseIPv4(const QString& text)
{
    QHostAddress a;
    if (!a.setAddress(text.trimmed()) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    return a.toIPv4Address();
}

}

namespace Reachability {
namespace {
// The platform's network information, loaded once on the main thread where a
// backend exists; none otherwise.
QNetworkInformation* networkInformation()
{
    static std::atomic<bool> loaded{false};
    if (!loaded && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        loaded = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return loaded ? QNetworkInformation::instance() : nullptr;
}

std::optional<NetworkStatus>& overridden()
{
    static std::optional<NetworkStatus> status;
    return status;
}

bool linkWithIPv4Up()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback())
                return true;
        }
    }
    return false;
}

bool networkDown()
{
    QNetworkInformation* info = networkInformation();
    return info && info->supports(QNetworkInformation::Feature::Reachability) &&
           info->reachability() == QNetworkInformation::Reachability::Disconnected;
}
}

bool isHostReachable(const QString& host)
{
    const QString h = host.trimmed();
    if (h.isEmpty())
        return false;
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress literal;
    if (literal.setAddress(h)) {
        if (literal.isLoopback())
            return true;
        return !literal.isNull() && !networkDown();
    }
    const QHostInfo info = QHostInfo::fromName(h);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return false;
    for (const QHostAddress& a : info.addresses()) {
        if (a.isLoopback())
            return true;
    }
    return !networkDown();
}

NetworkStatus networkStatus()
{
    if (overridden())
        return *overridden();
    const bool link = linkWithIPv4Up();
    QNetworkInformation* info = networkInformation();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return NetworkStatus{link, link};
    using R = QNetworkInformation::Reachability;
    const R r = info->reachability();
    if (r == R::Unknown)
        return NetworkStatus{link, link};
    const bool cellular = info->supports(QNetworkInformation::Feature::TransportMedium) &&
                          info->transportMedium() == QNetworkInformation::TransportMedium::Cellular;
    const bool local = r == R::Local || r == R::Site || r == R::Online;
    return NetworkStatus{r == R::Online, local && !cellular};
}

void overrideNetworkStatus(std::optional<NetworkStatus> status) { overridden() = status; }

}
