// Image fetches: where a path leads, what comes of bytes that are no image,
// and addresses that are not the web's.
#include "RequestsTestSupport.h"

#include "ArtworkDouble.h"

namespace {
// One row of the table. The test puts the other host's address in place of "%1" in both path and
// target, because that address is known only once the host is listening.
struct PathCase {
    const char* name;
    const char* path;  // "%1": the other host's address
    // Picks the host that must have recorded exactly one request; the other host must have
    // recorded none.
    bool onServer;
    const char* target;  // as the host receiving it sees it
    QSize size;          // empty: no image
};
// GoogleTest finds this function by argument-dependent lookup and prints the row's name instead of
// the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// The test adds a picture only for id 8fee53ce, yet id ffffffff must bring a 75x75 image as well.
// The relative row gains a leading slash on its way, and the absolute one keeps its query.
const PathCase kPaths[] = {
    {"ServerPath", "/music/8fee53ce/cover_75x75_f", true, "/music/8fee53ce/cover_75x75_f", QSize(75, 75)},
    {"UnknownIdGetsThePlaceholder", "/music/ffffffff/cover_75x75_f", true, "/music/ffffffff/cover_75x75_f", QSize(75, 75)},
    {"RelativePath", "music/8fee53ce/cover.png", true, "/music/8fee53ce/cover.png", QSize(75, 75)},
    {"AbsoluteAddressUnchanged", "http://%1/covers/a.png?w=10", false, "/covers/a.png?w=10", QSize(10, 10)},
    // Looks like another host, but a path is a path: it stays on the server (which has no such page).
    {"DoubleSlashStaysOnTheServer", "//%1/covers/a.png", true, "/%1/covers/a.png", QSize()},
};
}  // namespace

class ImagePathTest : public RequestsTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ImagePathTest, FetchedFromWhereThePathLeads)
{
    const PathCase& c = GetParam();
    HttpDouble elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    // The two hosts hold pictures of different sizes, 10x10 here and 75x75 on the server, so the
    // size that arrives also tells which host it came from.
    ArtworkDouble::serve(elsewhere, "/covers/", ArtworkDouble::png(QSize(10, 10), Qt::red), "image/png");
    double_.artwork().addImage("8fee53ce", ArtworkDouble::jpeg(QSize(75, 75), Qt::blue), "image/jpeg");

    Listener listener;
    const QString path = QString::fromUtf8(c.path).replace("%1", elsewhere.hostPort());
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(offline(), path);
    loader->setTarget(&listener, listener.image(), listener.error());
    loader->call();
    ASSERT_TRUE(heardAtLeast(listener, 1));

    const QList<RecordedRequest> got = c.onServer ? double_.http().requests() : elsewhere.requests();
    const QList<RecordedRequest> none = c.onServer ? elsewhere.requests() : double_.http().requests();
    // An assertion rather than an expectation, because got[0] is read below and would be out of
    // range on an empty list.
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(got[0].method, "GET");
    // With the other host at H, the path //H/covers/a.png must arrive at the server as
    // /H/covers/a.png: one slash goes and H is an ordinary path segment.
    EXPECT_EQ(QString::fromUtf8(got[0].target), QString::fromUtf8(c.target).replace("%1", elsewhere.hostPort()));
    EXPECT_EQ(got[0].header("User-Agent"), "Zorvo/" KALVEX_VERSION);
    // A default QSize is invalid and so counts as empty. The only such row is the double slash
    // one, where the server answers 404.
    if (c.size.isEmpty()) {
        EXPECT_EQ(listener.errors, QStringList{"[CONN] Connect error, code 404."});
    } else {
        ASSERT_EQ(listener.images.size(), 1);
        EXPECT_EQ(listener.images[0].size(), c.size);
    }
}

// GoogleTest builds the test names from these strings, so a row's name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, ImagePathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST_F(RequestsTest, BytesThatAreNoImage)
{
    // The body opens with a GIF signature and the header says image/gif, so neither of them may be
    // taken as proof of an image.
    ArtworkDouble::serve(double_.http(), "/covers/", "GIF89a? no, just text", "image/gif");
    ZVServer* server = offline();

    Listener withError;
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(server, "/covers/x");
    loader->setTarget(&withError, withError.image(), withError.error());
    loader->call();
    ASSERT_TRUE(heardAtLeast(withError, 1));
    EXPECT_EQ(withError.errors, QStringList{"[ERR]"});
    // For bytes that cannot be read the error action gets a null request, while a failed
    // connection hands over the loader itself, as the endless image below does.
    EXPECT_EQ(withError.errorRequests, QList<QObject*>{nullptr});
    EXPECT_TRUE(withError.images.isEmpty());

    // Without an error action the success action hears of it, with no image.
    Listener withoutError;
    loader = ZVImageLoader::ImageLoaderWithServer(server, "/covers/x");
    loader->setTarget(&withoutError, withoutError.image(), ErrorAction());
    loader->call();
    ASSERT_TRUE(heardAtLeast(withoutError, 1));
    ASSERT_EQ(withoutError.images.size(), 1);
    EXPECT_TRUE(withoutError.images[0].isNull());
}

TEST_F(RequestsTest, AnImageThatNeverEndsFailsAsADroppedConnectionDoes)
{
    double_.http().route("/covers/endless",
                         [](HttpDoubleConnection& c, const RecordedRequest&) { c.replyEndlessly(200, {}, "image/jpeg"); });
    Listener listener;
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(offline(), "/covers/endless");
    // The reply has no end of its own, so the failure awaited below has to come from this limit.
    loader->setMaxReplyBytes(kSmallReplyLimit);
    loader->setTarget(&listener, listener.image(), listener.error());
    loader->call();
    ASSERT_TRUE(heardAtLeast(listener, 1));
    EXPECT_EQ(listener.errors, QStringList{"[CONN] Connect error."});
    EXPECT_EQ(listener.errorRequests, QList<QObject*>{loader});
    EXPECT_TRUE(listener.images.isEmpty());
    EXPECT_TRUE(heapEmpties());
    EXPECT_TRUE(waitFor([&] { return double_.http().openConnections() == 0; }));
}

TEST_F(RequestsTest, AnAddressThatIsNotTheWebsIsNeverFetched)
{
    Listener listener;
    ZVServer* server = offline();
    for (const char* path : {"file:///etc/passwd", "ftp://127.0.0.1/cover.png", "data:image/png;base64,AAAA"}) {
        ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(server, QString::fromUtf8(path));
        loader->setTarget(&listener, listener.image(), listener.error());
        loader->call();
    }
    // Nothing here waits or runs the event loop, so each refusal must be reported from within
    // call() itself. Three addresses give the same text three times.
    EXPECT_EQ(listener.errors, QStringList(3, "[CONN] Cannot connect to server."));
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
}
