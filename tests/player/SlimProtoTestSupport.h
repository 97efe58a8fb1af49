// Shared set-up of the second client's tests: the double as the listed
// server, a client pointed at the double's SlimProto port, the manual clock,
// and what the server received, read through the double's own parser.
#pragma once

#include "StreamTestSupport.h"

#include "SlimProtoFrames.h"
#include "ZVSlimProto.h"

#include <memory>

class SlimProtoTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        open();
        client_ = ZVSlimProto::initWithHeloPacket(helo());
        ASSERT_TRUE(client_);
        client_->setSlimProtoPort(double_.slimproto().port());
    }
    void TearDown() override
    {
        client_.reset();
        LoopbackTest::TearDown();
    }
    static Dict helo()
    {
        return Dict{{"version", "1.0 beta"},
                    {"mac", "0A:0B:0C:0D:0E:0F"},
                    {"uuid", "000102030405060708090a0b0c0d0e0f"},
                    {"model", "kalvex"},
                    {"modelName", "Kalvex"}};
    }
    SlimProtoDouble& slimproto() { return double_.slimproto(); }
    // Connected to the double, its HELO received.
    bool connectClient()
    {
        const int before = int(slimproto().helos().size());
        return client_->connect(server_) && waitFor([&] { return slimproto().helos().size() > before && client_->isConnected(); });
    }
    // The STAT events the server got, once the last of them is the one awaited.
    QList<QByteArray> eventsUntil(const QByteArray& last)
    {
        waitFor([&] { return !slimproto().events().isEmpty() && slimproto().events().constLast() == last; });
        return slimproto().events();
    }
    // The frames sent so far have all been answered or dropped once this one's answer is in.
    QList<QByteArray> eventsAfterSentinel()
    {
        slimproto().send(SlimProtoFrames::aude(true, true));
        QList<QByteArray> events = eventsUntil("aude");
        events.removeLast();
        return events;
    }

    std::unique_ptr<ZVSlimProto> client_;
};
