// LiveServerTest: the set-up of a test against the real server named by
// KALVEX_LIVE_SERVER=host:port: skipped when none is named; otherwise on the
// system clock (a real server answers in real time) and the real request road.
#pragma once

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

class LiveServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        address_ = qEnvironmentVariable("KALVEX_LIVE_SERVER");
        if (address_.isEmpty())
            GTEST_SKIP() << "KALVEX_LIVE_SERVER=host:port names no server";
        Scheduler::useSystemClock();
        ZVServer::setRequests(nullptr);
    }
    // The server named, made the current one (no player remembered) with its
    // stream subscribed; none when it does not get there within 30 s.
    ZVServer* openCurrentServer()
    {
        AppDelegate::shared().removeAppStateForKey(AppStateKey::currentPlayer);
        ZVServer* server = ZVServer::initWithURLString(address_);
        ZVServer::setCurrentServer(server);
        const bool subscribed =
            QTest::qWaitFor([&] { return server->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 30000);
        return subscribed ? server : nullptr;
    }
    // The ids of the players the server lists as connected right now, asked of it
    // directly: a player that went away can stay in an older status a while.
    QSet<QString> connectedPlayerIDs() const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QStringLiteral("http://%1/jsonrpc.js").arg(address_)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray body = R"({"id":1,"method":"slim.request","params":["",["serverstatus",0,999]]})";
        QPointer<QNetworkReply> reply = network.post(request, body);
        QSet<QString> ids;
        if (!QTest::qWaitFor([&] { return !reply || reply->isFinished(); }, 30000) || !reply)
            return ids;
        const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("result")).toObject();
        for (const QJsonValue& entry : result.value(QStringLiteral("players_loop")).toArray()) {
            const QJsonObject player = entry.toObject();
            if (player.value(QStringLiteral("connected")).toVariant().toInt() == 1)
                ids.insert(player.value(QStringLiteral("playerid")).toString());
        }
        delete reply.data();
        return ids;
    }

    QString address_;
};
