// The JSON-RPC list loader against the double's library: further pages made
// from the format and the items read, one page without a format, nothing
// after a cancel, and the replies it cannot use.
#include "RequestsTestSupport.h"

#include "ZVListLoader.h"

namespace {
// Collects what a loader delivers, with pages and failures kept in separate lists so that a test
// can check each alone.
class Results : public QObject {
public:
    QList<Dict> results;
    QStringList failures;
    QList<Value> details;
    // Both actions capture this object, so they must not run once it is gone. It is also handed
    // over as the target.
    void attach(ZVListLoader& loader)
    {
        loader.setTarget(
            this, [this](const Dict& r, ZVPlayer*) { results.append(r); },
            [this](const QString& text, const Value& detail) {
                // Both lists grow together, so failures[i] and details[i] belong to the same
                // failure.
                failures.append(text);
                details.append(detail);
            });
    }
    int heard() const { return int(results.size() + failures.size()); }
};
}

class ListLoaderTest : public RequestsTest {
protected:
    void SetUp() override
    {
        // The base class must be set up first, since the lines below use its double and its
        // offline().
        RequestsTest::SetUp();
        // With pages of 100, 250 albums make three pages: 100, 100 and 50.
        double_.library().generate(250);
        server_ = offline();
        ZVServer::setCurrentServer(server_);
    }
    // Starts the loader on albums pages, its target the results.
    static void start(ZVListLoader& loader, Results& results, const QString& first, const QString& more = QString())
    {
        results.attach(loader);
        // In the second format %d stands for the item to start at. An empty format means that no
        // further page is requested.
        loader.setFirstCommand(first, more);
        loader.setCountKey("count", "albums_loop");
        // Comes last, because the target, the commands and the count key have to be in place when
        // the loading starts.
        loader.startLoading();
    }
    QList<List> albumCommands() const
    {
        QList<List> out;
        // The const_cast is needed because this method is const, which makes double_ const too,
        // while its accessor is not.
        for (const auto& c : const_cast<ServerDouble&>(double_).jsonrpc().commands("albums"))
            out.append(c.words);
        return out;
    }
};

TEST_F(ListLoaderTest, FurtherPagesStartAtTheItemsRead)
{
    ZVListLoader loader(server_, nullptr);
    Results r;
    start(loader, r, R"(["albums",0,100,"tags:l"])", R"(["albums",%d,100,"tags:l"])");
    ASSERT_TRUE(waitFor([&] { return r.heard() == 3; }));
    // Leaves time for a fourth request, which must not come: after 250 items the count is reached.
    QTest::qWait(30);
    EXPECT_EQ(albumCommands(), (QList<List>{{"albums", 0, 100, "tags:l"}, {"albums", 100, 100, "tags:l"}, {"albums", 200, 100, "tags:l"}}));
    EXPECT_EQ(loader.hasRead(), 250);
    EXPECT_TRUE(r.failures.isEmpty());
    EXPECT_EQ(double_.jsonrpc().commands("albums").first().player, "");
}

TEST_F(ListLoaderTest, WithoutAFurtherFormatOnePageIsAll)
{
    ZVListLoader loader(server_, nullptr);
    Results r;
    start(loader, r, R"(["albums",0,100])");
    // The library holds 250 albums, so it is the missing format and not the count that ends the
    // loading here.
    ASSERT_TRUE(waitFor([&] { return r.heard() == 1; }));
    QTest::qWait(30);
    EXPECT_EQ(albumCommands().size(), 1);
}

TEST_F(ListLoaderTest, ACancelledLoaderDeliversNothingAndAsksForNothingMore)
{
    ZVListLoader loader(server_, nullptr);
    Results r;
    start(loader, r, R"(["albums",0,100])", R"(["albums",%d,100])");
    // Follows the start with no event loop in between, so the first command may or may not reach
    // the double. That is why the check below accepts zero or one.
    loader.cancel();
    QTest::qWait(100);
    EXPECT_EQ(r.heard(), 0);
    EXPECT_LE(albumCommands().size(), 1);
}

TEST_F(ListLoaderTest, ErrorsAndRepliesItCannotUseGoToTheFailureAction)
{
    struct Case {
        const char* what;
        std::function<void(JsonRpcDouble&)> script;
        QString text;
        bool detail;
    };
    // The last row is sound JSON without the albums_loop key, so it fails in the list loader with
    // its own [LIST] prefix.
    const QList<Case> cases{
        {"error", [](JsonRpcDouble& j) { j.setError("albums", "no such thing"); }, "[ERR]", true},
        {"html", [](JsonRpcDouble& j) { j.setRawReply("albums", 200, "<html>oops</html>"); }, "[CONN] Unexpected response '<html>oops</html>'.", false},
        {"status", [](JsonRpcDouble& j) { j.setRawReply("albums", 503, "busy"); }, "[CONN] Connect error, code 503.", false},
        {"truncated", [](JsonRpcDouble& j) { j.setRawReply("albums", 200, R"({"id":1,"result":{"count":10,"albums_loop":[{"id":1)"); },
         "[CONN] Unexpected response", false},
        {"no items", [](JsonRpcDouble& j) { j.setResult("albums", Dict{{"count", 10}}); }, "[LIST] Unexpected response", false},
    };
    for (const Case& c : cases) {
        c.script(double_.jsonrpc());
        // Each case gets a new loader and new results, so that no failure is carried over from the
        // case before.
        ZVListLoader loader(server_, nullptr);
        Results r;
        start(loader, r, R"(["albums",0,100])", R"(["albums",%d,100])");
        ASSERT_TRUE(waitFor([&] { return !r.failures.isEmpty(); })) << c.what;
        // Compares only the beginning, because the expected texts of the last two rows are not
        // complete messages.
        EXPECT_TRUE(r.failures.first().startsWith(c.text)) << c.what << ": " << r.failures.first().toStdString();
        // Only an error sent by the server brings a detail value; the other failures leave it
        // null.
        EXPECT_EQ(!r.details.first().isNull(), c.detail) << c.what;
        // Takes the scripted reply away, so that the next case starts from a double without one.
        double_.jsonrpc().clearScript("albums");
    }
}
