// What the list benches share: a server made current and subscribed, and
// the baseline of a list's cold load (every page of one query fetched and
// parsed by a paged loader alone, with the list's page sizes and loop key,
// nothing else done with them).
#pragma once

#include "Value.h"
#include "ZVCometdLoader.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

// The server at that address, current, once its stream is subscribed (30 s at most).
inline ZVServer* subscribedServer(const QString& address)
{
    ZVServer* server = ZVServer::initWithURLString(address);
    ZVServer::setCurrentServer(server);
    QEventLoop wait;
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    QObject::connect(server->notificationStream(), &ZVNotificationStream::stateChanged, &wait, [&](int s) {
        if (s == ZVNotificationStream::Subscribed)
            wait.quit();
    });
    if (server->notificationStream()->sState() != ZVNotificationStream::Subscribed)
        wait.exec();
    return server;
}

inline void fetchPagesAlone(ZVServer* server, const Dict& command, const QString& loopKey, int firstPage, int furtherPages)
{
    ZVCometdLoader loader(server, nullptr);
    QObject context;
    QEventLoop loop;
    loader.setJiveCommand(command);
    loader.setStartIncrement(firstPage, furtherPages);
    loader.setCountKey(QStringLiteral("count"), loopKey);
    loader.setTarget(
        &context,
        [&](const Dict& message, ZVPlayer*) {
            const Dict data = message.value(QStringLiteral("data")).toDict();
            const int items = data.value(loopKey).toList().size();
            if (loader.hasRead() + items >= data.value(QStringLiteral("count")).toInt())
                loop.quit();
        },
        [&](const QString&, QObject*) { loop.quit(); });
    loader.startLoading();
    loop.exec();
}
