// LiveServerTest: the set-up of a test against the real server named by
// KALVEX_LIVE_SERVER=host:port: skipped when none is named; otherwise on the
// system clock (a real server answers in real time) and the real request road.
#pragma once

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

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

    QString address_;
};
