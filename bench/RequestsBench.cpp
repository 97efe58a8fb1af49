// A one-shot request's round trip on loopback (command sent to callback
// called) against a bare HTTP POST of the same body to the same server
// double: JSON-RPC (the reply is the result) and Cometd (the result comes on
// the stream after the POST's acknowledgement). The *OverBare benchmarks run
// both in turns and report the ratio as their "ratio" counter.
#include "BenchMain.h"
#include "Json.h"
#include "Log.h"
#include "RatioInTurns.h"
#include "ServerDouble.h"
#include "ZVJSONRPCRequest.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Times one small command sent through ZVServer over JSON-RPC and over Cometd, next to hand-built
// POSTs of the same command. All benchmarks share one Fixture, which holds the server double, the
// ZVServer talking to it and a separate network manager for the bare POSTs. Its constructor waits
// until the notification stream is subscribed. Each operation then runs a local event loop until
// its callback or reply arrives, so requests go out one at a time and a call lasts a whole round
// trip.
const List kCommand{QStringLiteral("version"), QStringLiteral("?")};

class Fixture {
public:
    Fixture()
    {
        Log::setSink([](const QString&) {});
        if (!double_.start())
            std::fprintf(stderr, "the server double cannot listen\n");
        // The canned answer is in place before the client connects, so the command has a reply
        // from the start.
        double_.cometd().setReply(QStringLiteral("version"), Dict{{QStringLiteral("_version"), QStringLiteral("8.3.0")}});
        server_ = ZVServer::initWithURLString(double_.address());
        QEventLoop wait;
        // Using wait as the context object ends the connection when the constructor returns; the
        // lambda refers to that local loop and must not outlive it.
        QObject::connect(server_->notificationStream(), &ZVNotificationStream::stateChanged, &wait, [&](int s) {
            if (s == ZVNotificationStream::Subscribed)
                wait.quit();
        });
        // If the stream is already subscribed, no further signal may come to end the loop, so it
        // is entered only when there is something to wait for.
        if (server_->notificationStream()->sState() != ZVNotificationStream::Subscribed)
            wait.exec();
    }

    // --- The bare POSTs ---------------------------------------------------------------

    void barePost(const QUrl& url, const QByteArray& contentType, const QByteArray& body)
    {
        QNetworkRequest request(url);
        request.setRawHeader("Content-Type", contentType);
        request.setRawHeader("User-Agent", ZVJSONRPCRequest::userAgent());
        QNetworkReply* reply = manager_.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Parsing the reply gives the baseline the JSON decoding that any client has to do to use
        // it.
        benchmark::DoNotOptimize(Json::parse(reply->readAll()));
        // The reply is deleted by a later pass of an event loop, not at once.
        reply->deleteLater();
    }
    void bareJSONRPC()
    {
        // Serialized on the first call and reused, so later turns of this baseline pay for the
        // POST and the parse of its reply, but not for building the body.
        static const QByteArray body = Json::write(
            Dict{{QStringLiteral("id"), 1}, {QStringLiteral("method"), QStringLiteral("slim.request")},
                 {QStringLiteral("params"), List{QString(), kCommand}}});
        barePost(server_->url(), "application/json", body);
    }
    void bareCometd()
    {
        const QString response = "/" + server_->clientId() + "/slim/request";
        // Unlike the JSON-RPC body, this one is rebuilt on each call because it carries a newly
        // requested id. The call ends with the POST's own reply; nothing here waits for the result
        // on the response channel.
        const Dict message{{QStringLiteral("id"), server_->newRequestID()},
                           {QStringLiteral("channel"), QStringLiteral("/slim/request")},
                           {QStringLiteral("clientId"), server_->clientId()},
                           {QStringLiteral("data"), Dict{{QStringLiteral("request"), List{QString(), kCommand}},
                                                         {QStringLiteral("response"), response}}}};
        barePost(server_->cometURL(), "text/json", Json::write(List{message}));
    }

    // --- The one-shot requests ------------------------------------------------------

    void oneShotJSONRPC()
    {
        QEventLoop loop;
        // Both callbacks quit the loop, so a failed request ends the wait too. They capture the
        // loop by reference, which holds because exec() keeps this frame alive until one of them
        // has run.
        server_->requestCMD(kCommand, nullptr, &target_, [&](const Value& v, ZVPlayer*) {
            benchmark::DoNotOptimize(v);
            loop.quit();
        }, [&](const QString&, QObject*) { loop.quit(); });
        loop.exec();
    }
    void oneShotCometd()
    {
        QEventLoop loop;
        const int id = server_->requestCometCMD(kCommand, nullptr, &target_,
                                                {QStringLiteral("version"), [&](const Dict& m) {
                                                     benchmark::DoNotOptimize(m);
                                                     loop.quit();
                                                 }},
                                                FeedbackAction(), [&](const QString&, QObject*) { loop.quit(); });
        // An id of zero or less is treated as nothing sent; entering the loop then could wait for
        // a callback that does not come.
        if (id > 0)
            loop.exec();
    }

private:
    ServerDouble double_;
    ZVServer* server_ = nullptr;
    QNetworkAccessManager manager_;
    QObject target_;
};

// The first call does the connecting and subscribing, so it takes far longer than later ones.
Fixture& fixture()
{
    static Fixture* f = new Fixture();  // lives for the run, as the server list does
    return *f;
}

template <typename F>
void run(benchmark::State& state, F&& f)
{
    for (auto _ : state)
        f();
}

void BM_BarePostJSONRPC(benchmark::State& state) { run(state, [] { fixture().bareJSONRPC(); }); }
// Wall time is the measure here, since much of a round trip is spent blocked in the event loop,
// which CPU time would leave out.
BENCHMARK(BM_BarePostJSONRPC)->UseRealTime();

void BM_OneShotJSONRPC(benchmark::State& state) { run(state, [] { fixture().oneShotJSONRPC(); }); }
BENCHMARK(BM_OneShotJSONRPC)->UseRealTime();

void BM_BarePostCometd(benchmark::State& state) { run(state, [] { fixture().bareCometd(); }); }
BENCHMARK(BM_BarePostCometd)->UseRealTime();

void BM_OneShotCometd(benchmark::State& state) { run(state, [] { fixture().oneShotCometd(); }); }
BENCHMARK(BM_OneShotCometd)->UseRealTime();

void BM_JSONRPCOverBare(benchmark::State& state)
{
    // Our side is the first argument and the baseline the second: totals of 300 ms and 200 ms
    // would report a ratio of 1.5.
    ratioInTurns(state, [] { fixture().oneShotJSONRPC(); }, [] { fixture().bareJSONRPC(); });
}
BENCHMARK(BM_JSONRPCOverBare)->UseRealTime();

void BM_CometdOverBare(benchmark::State& state)
{
    ratioInTurns(state, [] { fixture().oneShotCometd(); }, [] { fixture().bareCometd(); });
}
BENCHMARK(BM_CometdOverBare)->UseRealTime();

}  // namespace

void benchSetUp(BenchSetUp& setUp)
{
    // Connecting here keeps the wait for the subscription out of the first benchmark's figures.
    setUp.prepare = [] { fixture(); };
}
