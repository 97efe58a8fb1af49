// ZVCoverAddresses: where a cover is fetched: the server's resized cover of an
// artwork id, or an image address resized on the server's own host, sent
// through the online service's image proxy, or fetched as it is.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ZVCoverAddresses {
// The cover edge N in pixels: 150 on a tablet, else 75 times the screen's
// pixels per point, truncated.
int coverSize();
int coverSize(bool isPad, double pixelsPerPoint);
// The widget side tells the pixels per point of its screen (1 until told).
void setScreenScale(double pixelsPerPoint);

// "/music/<artwork id>/cover_<N>x<N>_f".
QString albumCoverPath(const QString& artworkId, int size);

// "http://<web host>/public/imageproxy?w=<N>&mode=o&u=".
QString proxyPrefix(const QString& webHost, int size);
// The "{resizeParams}" marker, else the first image suffix that ends the
// address, filled with "_<N>x<N>_f"; the address as it is otherwise.
QString resizedOnServer(const QString& address, int size);

// What decides an address cover's address.
struct AddressContext {
    QUrl serverBase;                        // the loader's server's base address
    bool serverIsOnlineService = false;
    std::optional<QString> proxyPrefix;     // known once the online service is among the servers
    std::function<bool(const QString& address)> isOnSubnet;  // none: nothing counts as local
    int size = 75;
};
QString addressCoverURL(const QString& address, bool dontScale, const AddressContext& context);

// The online service's web host, a setting of the application state.
QString onlineServiceWebHost();
// Whether an address's host lies on the local network, as the server
// discovery last saw it (nothing counts as local before its first cycle).
bool isOnSubnet(const QString& address);
}
