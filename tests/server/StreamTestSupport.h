// Shared set-up of the stream and server tests: a loopback server double, the
// manual clock, a recording request road and a log sink; for the server
// status tests also the application state and the player model.
#pragma once

#include "AppDelegate.h"
#include "CredentialStore.h"
#include "HostLookupsSettled.h"
#include "Log.h"
#include "RecordingRequests.h"
#include "Scheduler.h"
#include "ServerDouble.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_ = &Scheduler::useManualClock();
        Log::setSink([this](const QString& line) { logs_.append(line); });
        ZVServer::setRequests(&requests_);
        ASSERT_TRUE(double_.start());
    }
    void TearDown() override
    {
        ZVServer::resetForTests();
        // A named server is looked up when it is made.
        EXPECT_TRUE(settleHostLookups());
        CredentialStore::shared().resetForTests();
        Log::setSink({});
    }

    ZVServer* open(const QString& address = QString())
    {
        server_ = ZVServer::initWithURLString(address.isEmpty() ? double_.address() : address);
        return server_;
    }
    ZVNotificationStream* stream() const { return server_ ? server_->notificationStream() : nullptr; }
    // Real socket events are waited for, never slept through.
    bool reach(int state, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return stream() && stream()->sState() == state; }, ms);
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }
    bool logged(const QString& text) const { return logs_.contains(text); }
    int loggedCount(const QString& text) const { return int(logs_.count(text)); }

    ServerDouble double_;
    ManualClock* clock_ = nullptr;
    RecordingRequests requests_;
    QStringList logs_;
    ZVServer* server_ = nullptr;
};

// What a server status changes lands in the application state and the player
// model: the state is installed around each test, the players go after it.
class StatusLoopbackTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        AppDelegate::install(&app_);
        LoopbackTest::SetUp();
    }
    void TearDown() override
    {
        ZVPlayer::resetForTests();
        LoopbackTest::TearDown();
        AppDelegate::install(nullptr);
    }
    // The status as pushed on the server's status subscription.
    static void deliver(ZVServer* server, const Dict& status)
    {
        server->updateServerCometCallback(Dict{{"channel", "/" + server->clientId() + "/slim/serverstatus"}, {"id", "1"}, {"data", status}});
    }

    AppDelegate app_;
};
