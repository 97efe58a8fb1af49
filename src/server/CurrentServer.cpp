/*
 * Each function here looks up the current server anew on every call and gives a neutral answer
 * when there is none, so callers need no check.
 */
#include "CurrentServer.h"

#include "ZVServer.h"

#include <QUrl>

QString resolvedOnCurrentServer(const QString& path)
{
    ZVServer* server = ZVServer::currentServer();
    if (!server)
        return path;
    return server->baseURL().resolved(QUrl(path)).toString();
}

void flushCurrentServerCaches()
{
    if (ZVServer* server = ZVServer::currentServer())
        server->flushCache();
}

int currentServerZorvoMenuItems()
{
    ZVServer* server = ZVServer::currentServer();
    return server ? server->getZorvoMenuItems() : 0;
}
