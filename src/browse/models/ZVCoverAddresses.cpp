/*
 * Builds the addresses covers are fetched from, mostly by pure text work on the values passed in.
 * addressCoverURL picks the way for an image address from its AddressContext, using
 * resizedOnServer for the server's own host. The screen scale is the one value kept here; it is
 * atomic, so coverSize can read it while another thread sets it.
 */
#include "ZVCoverAddresses.h"

#include "AppDelegate.h"
#include "DeviceZorvo.h"
#include "ZVServerDiscoverer.h"

#include <QStringList>

#include <atomic>
#include <cmath>

namespace {
std::atomic<double> screenScale{1.0};

const QStringList& imageSuffixes()
{
    static const QStringList suffixes = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".PNG"),
                                         QStringLiteral(".JPG")};
    return suffixes;
}

// Size 75 with ".png" gives "_75x75_f.png".
QString sizeMarker(int size, const QString& suffix) { return QStringLiteral("_%1x%1_f%2").arg(size).arg(suffix); }

bool sameHost(const QUrl& a, const QUrl& b)
{
    // Two addresses without a host would otherwise count as the same host.
    return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}
}

namespace ZVCoverAddresses {

int coverSize(bool isPad, double pixelsPerPoint)
{
    if (isPad)
        return 150;
    if (pixelsPerPoint > 0)
        return int(std::trunc(75 * pixelsPerPoint));
    return 75;
}

int coverSize() { return coverSize(DeviceZorvo::isPad(), screenScale.load()); }

void setScreenScale(double pixelsPerPoint)
{
    if (pixelsPerPoint > 0)
        screenScale = pixelsPerPoint;
}

QString albumCoverPath(const QString& artworkId, int size)
{
    return QStringLiteral("/music/%1/cover_%2x%2_f").arg(artworkId).arg(size);
}

QString proxyPrefix(const QString& webHost, int size)
{
    return QStringLiteral("http://%1/public/imageproxy?w=%2&mode=o&u=").arg(webHost).arg(size);
}

QString resizedOnServer(const QString& address, int size)
{
    static const QString marker = QStringLiteral("{resizeParams}");
    if (address.contains(marker)) {
        QString resized = address;
        return resized.replace(marker, sizeMarker(size, QString()));
    }
    for (const QString& suffix : imageSuffixes()) {
        // "a.jpg" at size 150 becomes "a_150x150_f.jpg". Only these exact spellings at the very
        // end count, so "a.Jpg" or "a.jpg?x=1" stays as it is.
        if (address.endsWith(suffix))
            return address.left(address.size() - suffix.size()) + sizeMarker(size, suffix);
    }
    return address;
}

QString addressCoverURL(const QString& address, bool dontScale, const AddressContext& context)
{
    if (dontScale)
        return address;
    const QUrl url(address);
    // The order matters: the server's own host is tried before the proxy, unless that server is
    // the online service, whose addresses go on to the checks below.
    if (!context.serverIsOnlineService && sameHost(url, context.serverBase))
        return resizedOnServer(address, context.size);
    if (!context.proxyPrefix)
        return address;
    if (context.isOnSubnet && context.isOnSubnet(address))
        return address;  // the proxy cannot reach it
    // Every reserved character is escaped: the address cannot add parameters to the proxy's query.
    return *context.proxyPrefix + QString::fromLatin1(QUrl::toPercentEncoding(address));
}

QString onlineServiceWebHost()
{
    const QString host = AppDelegate::shared().getAppStateForKey(QStringLiteral("onlineServiceWebHost")).toString();
    // An unset or empty setting falls back to the public host.
    return host.isEmpty() ? QStringLiteral("www.mysqueezebox.com") : host;
}

bool isOnSubnet(const QString& address) { return ZVServerDiscoverer::isOnSubnet(QUrl(address)); }
}
