// Shared set-up of the discovery and UDAP tests: the server double with its
// discovery responder, broadcasts going to the loopback address only, and the
// discovery classes forgotten after each test.
#pragma once

#include "../server/StreamTestSupport.h"

#include "DiscoveryDouble.h"
#include "NetworkInterfaces.h"
#include "UdpSocket.h"
#include "ZVServerDiscoverer.h"
#include "ZVUDAP.h"

#include <QHostAddress>

inline quint32 ipv4(const char* dotted) { return QHostAddress(QString::fromLatin1(dotted)).toIPv4Address(); }

class DiscoveryLoopbackTest : public StatusLoopbackTest {
protected:
    void SetUp() override
    {
        StatusLoopbackTest::SetUp();
        ZVServer::setRequests(nullptr);  // the real road to the double
        loopbackOnly();
    }
    void TearDown() override
    {
        ZVUDAP::resetForTests();
        ZVServerDiscoverer::resetForTests();
        NetworkInterfaces::overrideIPv4Networks(std::nullopt);
        StatusLoopbackTest::TearDown();
    }
    static void loopbackOnly() { NetworkInterfaces::overrideIPv4Networks(QList<NetworkInterfaces::Ipv4Network>{{ipv4("127.0.0.1"), 0xffffffff}}); }
    // Socket events and whatever the system queued for its next pass.
    bool until(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor([&] {
            clock_->runPending();
            return condition();
        }, ms);
    }
    // Lets datagrams in flight arrive (for checking that something did not happen).
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(10);
            clock_->runPending();
        }
    }
    // A datagram to a local port from a loopback address of its own.
    static void sendFrom(const char* sender, const QByteArray& bytes, quint16 port)
    {
        UdpSocket s;
        ASSERT_TRUE(s.open(0, ipv4(sender)));
        ASSERT_EQ(s.send(bytes, ipv4("127.0.0.1"), port), bytes.size());
    }
};
