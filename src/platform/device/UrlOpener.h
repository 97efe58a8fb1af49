// UrlOpener: hands a web link to the system browser, or one of the
// application's own mail addresses to the mail program. Only http and https
// links are opened (and mailto where the application gives the address);
// anything else is logged and refused.
#pragma once

#include <QUrl>

#include <functional>

namespace UrlOpener {
enum class Origin { Server, Application };
// True when the link went to the desktop.
bool open(const QUrl& url, Origin origin = Origin::Server);
bool isOpenable(const QUrl& url, Origin origin);
// Tests: where links go instead of the desktop (an empty function restores it).
void setSink(std::function<void(const QUrl&)> sink);
}
