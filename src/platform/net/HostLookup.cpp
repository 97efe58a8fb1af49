#include "HostLookup.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInformation>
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

}
