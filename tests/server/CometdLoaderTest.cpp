// The paged Cometd loader over the wire: page words and sizes, the server's
// own offset, one page only, a page prepared while its POST is open, the
// wait for a subscribed stream, and the replies it cannot read.
#include "RequestsTestSupport.h"

#include "ZVCometdLoader.h"

namespace {
// The receiver of a loader's reply and error actions.
class Pages : public QObject {
public:
    QList<Dict> replies;
    QStringList errors;
    void attach(ZVCometdLoader& loader)
    {
        loader.setTarget(
            this, [this](const Dict& m, ZVPlayer*) { replies.append(m); }, [this](const QString& e, QObject*) { errors.append(e); });
    }
};

Dict albumsCommand(const Value& tags = QStringLiteral("l"))
{
    return Dict{{"cmd", List{"albums"}}, {"params", Dict{{"tags", tags}}}};
}
}

class CometdLoaderTest : public RequestsTest {
protected:
    ZVServer* current()
    {
        ZVServer* s = subscribed();
        ZVServer::setCurrentServer(s);
        return s;
    }
    LibraryDouble& library() { return double_.library(); }
    // The start and count of every page the library was asked for.
    QList<QPair<int, int>> pages(const QString& command = QStringLiteral("albums")) const
    {
        QList<QPair<int, int>> out;
        for (const auto& q : const_cast<ServerDouble&>(double_).library().queries(command))
            out.append({q.start, q.count});
        return out;
    }
    // Waits until nothing more arrives for a while of real socket traffic.
    bool settles(const Pages& p, int expected) { return waitFor([&] { return p.replies.size() + p.errors.size() >= expected; }); }
};

TEST_F(CometdLoaderTest, PagesGoOutWithTheCommandWordsUntilTheTotalIsRead)
{
    library().generate(250);
    current();
    ZVCometdLoader loader(server_, nullptr);
    Pages pages;
    pages.attach(loader);
    Dict command = albumsCommand();
    command.value("params").toDict().insert("artist_id", Value());  // a null parameter gives no word
    loader.setJiveCommand(command);
    loader.setStartIncrement(100, 200);
    loader.setCountKey("count", "albums_loop");
    loader.startLoading();
    ASSERT_TRUE(settles(pages, 2));
    EXPECT_EQ(this->pages(), (QList<QPair<int, int>>{{0, 100}, {100, 150}}));
    EXPECT_EQ(library().queries().first().params, QStringList{"tags:l"});
    EXPECT_EQ(loader.hasRead(), 250);
    EXPECT_TRUE(pages.errors.isEmpty());

    // The words on the wire: the command, then start and count as numbers, then the parameters.
    const List request = double_.cometd().messages("/slim/request").first().value("data").toDict().value("request").toList();
    EXPECT_EQ(request.at(1).toList(), (List{"albums", 0, 100, "tags:l"}));
    EXPECT_FALSE(loader.busy());
}

TEST_F(CometdLoaderTest, PageSizesFollowTheIncrements)
{
    struct Case {
        int first, further;
        QList<QPair<int, int>> pages;
    };
    const QList<Case> cases{
        {0, 0, {{0, 100}, {100, 200}, {300, 100}}},  // the defaults
        {50, -1, {{0, 50}}},                        // the first page only
        {100, 300, {{0, 100}, {100, 300}}},
    };
    library().generate(400);
    current();
    for (const Case& c : cases) {
        ZVCometdLoader loader(server_);
        Pages p;
        p.attach(loader);
        loader.setJiveCommand(albumsCommand());
        loader.setStartIncrement(c.first, c.further);
        loader.setCountKey("count", "albums_loop");
        const int before = int(library().queries().size());
        loader.startLoading();
        ASSERT_TRUE(settles(p, int(c.pages.size())));
        QTest::qWait(50);  // no further page follows
        EXPECT_EQ(pages().mid(before), c.pages) << c.first << "/" << c.further;
    }
}

TEST_F(CometdLoaderTest, TheServersOffsetDecidesWhereTheNextPageStarts)
{
    current();
    int asked = 0;
    double_.cometd().addResponder([&](const QString&, const List& words) -> Value {
        if (words.at(0).toString() != "paged")
            return Value();
        ++asked;
        if (asked == 1)
            return Dict{{"count", 100}, {"offset", "40"}, {"item_loop", List{Dict{{"id", 1}}, Dict{{"id", 2}}}}};
        return Dict{{"count", 100}, {"item_loop", List{}}};
    });
    ZVCometdLoader loader(server_);
    Pages p;
    p.attach(loader);
    loader.setJiveCommand(Dict{{"cmd", List{"paged"}}, {"params", Dict()}});
    loader.startLoading();
    ASSERT_TRUE(settles(p, 2));
    const List second = double_.cometd().messages("/slim/request").last().value("data").toDict().value("request").toList().at(1).toList();
    EXPECT_EQ(second, (List{"paged", 42, 58}));
}

TEST_F(CometdLoaderTest, APageReadyWhileItsPostIsOpenGoesWhenThePostEndsOnce)
{
    library().generate(150);
    current();
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::BeforeAck);
    ZVCometdLoader loader(server_);
    Pages p;
    p.attach(loader);
    loader.setJiveCommand(albumsCommand());
    loader.setCountKey("count", "albums_loop");
    loader.startLoading();
    ASSERT_TRUE(settles(p, 2));
    QTest::qWait(50);
    EXPECT_EQ(pages(), (QList<QPair<int, int>>{{0, 100}, {100, 50}}));
}

TEST_F(CometdLoaderTest, NothingGoesOutUntilTheStreamIsSubscribedThenTheCurrentServerServes)
{
    library().generate(30);
    double_.cometd().setStallStreams(true);
    open();
    ZVServer::setCurrentServer(server_);
    ZVCometdLoader loader(server_, nullptr);
    Pages p;
    p.attach(loader);
    loader.setJiveCommand(albumsCommand());
    loader.setCountKey("count", "albums_loop");
    loader.startLoading();
    EXPECT_TRUE(loader.isWaitingForStream());
    EXPECT_TRUE(loader.busy());
    clock_->advance(10);
    EXPECT_TRUE(loader.isWaitingForStream());
    EXPECT_TRUE(library().queries().isEmpty());

    // The stream comes back: the next try sends, to the server that is current then.
    double_.cometd().setStallStreams(false);
    stream()->createStream();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    clock_->advance(10);
    ASSERT_TRUE(settles(p, 1));
    EXPECT_EQ(pages(), (QList<QPair<int, int>>{{0, 100}}));
    EXPECT_EQ(loader.server(), server_);
}

TEST_F(CometdLoaderTest, CancelDuringTheWaitPreventsTheRestart)
{
    double_.cometd().setStallStreams(true);
    open();
    ZVServer::setCurrentServer(server_);
    ZVCometdLoader loader(server_);
    Pages p;
    p.attach(loader);
    loader.setJiveCommand(albumsCommand());
    loader.startLoading();
    loader.cancel();
    EXPECT_FALSE(loader.isWaitingForStream());
    clock_->advance(30);
    EXPECT_FALSE(loader.isWaitingForStream());
    EXPECT_TRUE(double_.cometd().messages("/slim/request").isEmpty());
}

TEST_F(CometdLoaderTest, RepliesItCannotReadEndTheLoadWithAListError)
{
    struct Case {
        const char* what;
        Value data;
    };
    const QList<Case> cases{
        {"no data", Value("not a dictionary")},
        {"no items before the total", Dict{{"count", 500}}},
        {"no progress", Dict{{"count", 500}, {"item_loop", List{}}}},
    };
    current();
    for (const Case& c : cases) {
        double_.cometd().setReply("broken", c.data);
        ZVCometdLoader loader(server_);
        Pages p;
        p.attach(loader);
        loader.setJiveCommand(Dict{{"cmd", List{"broken"}}, {"params", Dict()}});
        loader.startLoading();
        ASSERT_TRUE(waitFor([&] { return !p.errors.isEmpty(); })) << c.what;
        EXPECT_TRUE(p.errors.first().startsWith("[LIST] Unexpected response '")) << c.what;
        QTest::qWait(30);
        EXPECT_EQ(p.errors.size(), 1) << c.what;
    }
    // A total of none with no items is simply complete.
    double_.cometd().setReply("empty", Dict{{"count", 0}});
    ZVCometdLoader loader(server_);
    Pages p;
    p.attach(loader);
    loader.setJiveCommand(Dict{{"cmd", List{"empty"}}, {"params", Dict()}});
    loader.startLoading();
    ASSERT_TRUE(settles(p, 1));
    QTest::qWait(30);
    EXPECT_TRUE(p.errors.isEmpty());
}

TEST_F(CometdLoaderTest, ACancelledLoaderHearsNothingMore)
{
    library().generate(300);
    current();
    ZVCometdLoader loader(server_);
    Pages p;
    loader.setTarget(
        &p,
        [&](const Dict& m, ZVPlayer*) {
            p.replies.append(m);
            loader.cancel();
        },
        {});
    loader.setJiveCommand(albumsCommand());
    loader.setCountKey("count", "albums_loop");
    loader.startLoading();
    ASSERT_TRUE(settles(p, 1));
    QTest::qWait(50);
    EXPECT_EQ(p.replies.size(), 1);
    EXPECT_EQ(pages().size(), 1);
}

TEST_F(CometdLoaderTest, ALoaderThatIsItsOwnTargetLoadsAndGoesAwayCleanly)
{
    library().generate(150);
    current();
    QList<Dict> replies;
    // Destroyed idle, and destroyed with a page on its way.
    for (const bool midLoad : {false, true}) {
        auto loader = std::make_unique<ZVCometdLoader>(server_);
        loader->setTarget(loader.get(), [&](const Dict& m, ZVPlayer*) { replies.append(m); }, {});
        loader->setJiveCommand(albumsCommand());
        loader->setCountKey("count", "albums_loop");
        replies.clear();
        loader->startLoading();
        ASSERT_TRUE(waitFor([&] { return replies.size() == (midLoad ? 1 : 2); })) << midLoad;
        loader.reset();
        QTest::qWait(30);
        EXPECT_EQ(replies.size(), midLoad ? 1 : 2) << midLoad;
    }
}
