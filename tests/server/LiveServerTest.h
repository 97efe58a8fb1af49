// LiveServerTest: the set-up of a test against the real server named by
// KALVEX_LIVE_SERVER=host:port: skipped when none is named; otherwise on the
// system clock (a real server answers in real time) and the real request road.
#pragma once

#include "Scheduler.h"
#include "ZVServer.h"

#include <QString>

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

    QString address_;
};
