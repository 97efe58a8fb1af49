/*
 * Checks a link against its origin, then passes it to the sink if one is set, or else to the
 * desktop.
 */
#include "UrlOpener.h"

#include "Log.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl&)>& sink()
{
    // Built on first use, so setSink() does not depend on the order of static initialisation.
    static std::function<void(const QUrl&)> s;
    return s;
}
}

namespace UrlOpener {
bool isOpenable(const QUrl& url, Origin origin)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A web link without a host names no server and is refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") && origin == Origin::Application;
}

bool open(const QUrl& url, Origin origin)
{
    if (!isOpenable(url, origin)) {
        Log::line(fillTemplate(QStringLiteral("Link not opened: %@"), {url.toDisplayString()}));
        return false;
    }
    if (sink()) {
        sink()(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void setSink(std::function<void(const QUrl&)> s) { sink() = std::move(s); }
}
