// Shared set-up of the stream and server tests: a loopback server double, the
// manual clock, a recording request road and a log sink.
#pragma once

#include "CredentialStore.h"
#include "Log.h"
#include "RecordingRequests.h"
#include "Scheduler.h"
#include "ServerDouble.h"
#include "ZVNotificationStream.h"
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
