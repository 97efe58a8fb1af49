// Shared set-up of the request tests: the loopback double with the real
// request road (nothing recorded in between), and a target that keeps what
// each action heard.
#pragma once

#include "StreamTestSupport.h"

#include "ZVAuthChallenge.h"
#include "ZVCometdRequest.h"
#include "ZVImageLoader.h"
#include "ZVJSONRPCRequest.h"
#include "ZVPlayer.h"
#include "ZVRequestHeap.h"

#include <QImage>

// The largest reply a test's request keeps: small, so that a host that never stops costs
// little, and more than one read holds.
inline constexpr qint64 kSmallReplyLimit = 1 << 20;

// The receiver of a request's actions.
class Listener : public QObject {
public:
    QList<Value> results;
    QList<ZVPlayer*> resultPlayers;
    QStringList errors;
    QList<QObject*> errorRequests;
    QList<Dict> messages;
    QList<Dict> acknowledgements;
    QList<QImage> images;

    ResultAction result()
    {
        return [this](const Value& v, ZVPlayer* p) {
            results.append(v);
            resultPlayers.append(p);
        };
    }
    ErrorAction error()
    {
        return [this](const QString& text, QObject* request) {
            errors.append(text);
            errorRequests.append(request);
        };
    }
    MessageAction data(const QString& name = QStringLiteral("data"))
    {
        return {name, [this](const Dict& m) { messages.append(m); }};
    }
    FeedbackAction feedback()
    {
        return [this](const Dict& ack, ZVPlayer*) { acknowledgements.append(ack); };
    }
    ZVImageLoader::ImageAction image()
    {
        return [this](const QImage& i) { images.append(i); };
    }
    int heard() const { return int(results.size() + errors.size() + messages.size() + acknowledgements.size() + images.size()); }
};

class RequestsTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        ZVServer::setRequests(nullptr);  // the real road
    }
    void TearDown() override
    {
        ZVAuthChallenge::setPasswordQuestProvider({});
        ZVJSONRPCRequest::collect_garbage();
        ZVPlayer::resetForTests();
        dummy_.reset();
        LoopbackTest::TearDown();
    }

    // A server on the double that opens no stream: for the requests that need none.
    ZVServer* offline(const QString& address = QString())
    {
        dummy_ = ZVServer::dummyServer(address.isEmpty() ? double_.address() : address);
        return dummy_.get();
    }
    ZVServer* subscribed()
    {
        open();
        EXPECT_TRUE(reach(ZVNotificationStream::Subscribed));
        return server_;
    }
    // Until the listener heard at least n things, or the heap let go of everything.
    bool heardAtLeast(const Listener& l, int n, int ms = 5000)
    {
        return waitFor([&] { return l.heard() >= n; }, ms);
    }
    // The heap's requests aimed at the target (the server's own traffic runs alongside).
    static int heapRequestsFor(const QObject* target)
    {
        int n = 0;
        for (const QPointer<ZVJSONRPCRequest>& r : ZVRequestHeap::requests())
            n += r && r->target() == target ? 1 : 0;
        return n;
    }
    bool heapEmpties(int ms = 5000)
    {
        return waitFor([] { return ZVJSONRPCRequest::heapSize() == 0; }, ms);
    }
    std::unique_ptr<ZVServer> dummy_;
};
