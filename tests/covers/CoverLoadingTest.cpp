// Covers over the wire and from disk: the prefetch's three loaders, the disk
// cover cache (names, reuse, corrupt files, wiping), replies that are no
// image or too large, failures while busy, and cancelled loads.
#include "CoverTestSupport.h"

#include "NetworkInterfaces.h"
#include "Paths.h"

#include "ZVCoverLoaderThread.h"
#include "ZVServerDiscoverer.h"
#include "ZVSqueezeNetwork.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <semaphore>

namespace {
QByteArray html() { return QByteArrayLiteral("<!DOCTYPE html><html><body>Not found</body></html>"); }

// A loader that notes when it has handed a fetched cover to the cover-loader thread.
class HandOverNotingLoader final : public ZVBrowseArtworkLoader {
public:
    using ZVBrowseArtworkLoader::ZVBrowseArtworkLoader;
    bool handedOver = false;

protected:
    // The flag is set after the base class has returned, so a test that sees it knows the cover's
    // job has already been given to the cover-loader thread.
    void connectionDidFinishLoading(const QByteArray& body) override
    {
        ZVBrowseArtworkLoader::connectionDidFinishLoading(body);
        handedOver = true;
    }
};

// Keeps the cover-loader thread from the jobs handed to it after this, until released.
class CoverThreadHold {
public:
    // The semaphore starts at 0, so the job blocks in acquire until release is called, and the
    // jobs queued behind it wait too. The job holds its own share of the semaphore, which
    // therefore stays alive even if this object is destroyed before the thread has woken up.
    CoverThreadHold() : go_(std::make_shared<std::binary_semaphore>(0))
    {
        ZVCoverLoaderThread::run([go = go_] { go->acquire(); });
    }
    // Also lets the thread go when a failed ASSERT leaves the test early, as it would otherwise
    // stay blocked for the tests that follow.
    ~CoverThreadHold() { release(); }
    // Can be called more than once. Only the first call reaches the semaphore, because a binary
    // semaphore must not be raised above 1, and the destructor calls this again after an explicit
    // release.
    void release()
    {
        if (!std::exchange(released_, true))
            go_->release();
    }

private:
    std::shared_ptr<std::binary_semaphore> go_;
    bool released_ = false;
};

// A failed ASSERT here marks the test as failed but returns from this helper only, so the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}
}

TEST_F(CoverTest, ThePrefetchHandsTheFirstCoversToThreeLoadersAtOnce)
{
    // The first album has no cover id, so it must neither cause a request nor take up a loader.
    // The three others fill the three loaders, which leaves the queue empty.
    master_ = List{album(Value(1), Value()), album(Value(2), Value("a2")), album(Value(3), Value("a3")), album(Value(4), Value("a4"))};
    covers().prefetch(master_);
    EXPECT_EQ(covers().loaders().size(), 3);
    EXPECT_EQ(covers().queue().size(), 0);
    for (ZVBrowseArtworkLoader* loader : covers().loaders())
        EXPECT_TRUE(loader->busy());
    ASSERT_TRUE(arrivals(3));

    QStringList paths;
    for (const RecordedRequest& r : coverRequests())
        paths.append(QString::fromUtf8(r.path));
    // Three loaders run side by side, so the order of requests and arrivals is not fixed. Paths
    // and rows are sorted before they are compared.
    paths.sort();
    EXPECT_EQ(paths, QStringList({"/music/a2/cover_75x75_f", "/music/a3/cover_75x75_f", "/music/a4/cover_75x75_f"}));
    QList<int> rows;
    for (const CoverListener::Arrival& a : listener_.arrivals)
        rows.append(a.row);
    std::sort(rows.begin(), rows.end());
    // The rows are places in the whole album list, so they start at 1: the album without a cover
    // keeps row 0.
    EXPECT_EQ(rows, QList<int>({1, 2, 3}));
    EXPECT_EQ(covers().getArtworkWithID(Value(2)).size(), QSize(75, 75));  // from memory now
    EXPECT_EQ(coverRequests().size(), 3);
}

TEST_F(CoverTest, AFetchedCoverIsKeptOnDiskAndServedFromThereNextTime)
{
    const QByteArray bytes = ArtworkDouble::jpeg(QSize(75, 75), Qt::darkGreen);
    double_.artwork().addImage("1234", bytes, "image/jpeg");
    // The cover id is a number here but is used as the text "1234", both in the request and for
    // the file name.
    master_ = List{album(Value(7), Value(1234))};
    covers().prefetch(master_);
    ASSERT_TRUE(arrivals(1));

    const QString file = ZVDiskCoverCache::folder() + "/" + getSHA1Hash("1234") + ".art";
    EXPECT_EQ(ZVDiskCoverCache::filePath("1234"), file);
    bool ok = false;
    // The file holds the bytes exactly as they were served, not an image encoded anew.
    EXPECT_EQ(Paths::readFile(file, &ok), bytes);
    // The mask covers the read, write and execute bits of the group and of others.
    EXPECT_EQ(QFileInfo(ZVDiskCoverCache::folder()).permissions() & 0x0077, 0);  // nobody else's business

    // Empties the memory, so the next request for the cover has to go to the disk. Without this it
    // would be answered from memory and the file would not be tested.
    covers().clearImageStack();
    ASSERT_TRUE(loadersIdle());
    covers().getArtworkWithID(Value(7));
    ASSERT_TRUE(arrivals(2));
    EXPECT_EQ(coverRequests().size(), 1);  // the second came from the file
    EXPECT_EQ(listener_.arrivals[1].image.size(), QSize(75, 75));
}

TEST_F(CoverTest, ACachedFileThatDoesNotDecodeIsDeletedAndFetchedAgain)
{
    const QByteArray good = ArtworkDouble::png(QSize(75, 75), Qt::blue);
    double_.artwork().addImage("55", good);
    // QFile does not create missing folders, and nothing has been fetched yet that could have made
    // this one.
    QDir().mkpath(ZVDiskCoverCache::folder());
    // Begins with a valid PNG signature, so only an attempt to decode it shows that the file is no
    // good.
    writeFile(ZVDiskCoverCache::filePath("55"), QByteArray("\x89PNG\r\n\x1a\n truncated"));

    master_ = List{album(Value(5), Value("55"))};
    covers().prefetch(master_);
    ASSERT_TRUE(arrivals(1));
    // The broken file leads to a single request, and the cover fetched by it takes the file's
    // place under the same name.
    EXPECT_EQ(coverRequests().size(), 1);
    EXPECT_FALSE(listener_.arrivals[0].image.isNull());
    EXPECT_EQ(Paths::readFile(ZVDiskCoverCache::filePath("55")), good);
}

namespace {
// A reply that arrives in full over HTTP but gives no image.
struct BadReply {
    const char* name;
    QByteArray body;
    QByteArray contentType;
};
void PrintTo(const BadReply& c, std::ostream* os) { *os << c.name; }
}

// The base fixture is an ordinary one, so the parameter comes in through GoogleTest's separate
// interface class.
class CoverBadReplyTest : public CoverTest, public ::testing::WithParamInterface<BadReply> {};

TEST_P(CoverBadReplyTest, IsFetchedOnceMoreThenGivenUpUntilAskedAgain)
{
    double_.artwork().addImage("bad", GetParam().body, GetParam().contentType);
    master_ = List{album(Value(9), Value("bad"))};
    covers().prefetch(master_);
    // The first fetch and its one retry. Waiting for idle loaders afterwards matters, as the
    // second request may have been sent but not yet answered.
    ASSERT_TRUE(waitFor([&] { return coverRequests().size() == 2; }));
    ASSERT_TRUE(loadersIdle());
    EXPECT_TRUE(listener_.arrivals.isEmpty());
    // The note of the first failure is gone once the cover has been given up. Were it kept, the
    // next time the cover is asked for it would get no retry, and the count below would stop at 3
    // instead of 4.
    EXPECT_FALSE(covers().hasFailedOnce(ZVCoverKey(Value(9))));
    EXPECT_FALSE(QFile::exists(ZVDiskCoverCache::filePath("bad")));

    // Asked for again: queued again, with its one more try.
    covers().getArtworkWithID(Value(9));
    ASSERT_TRUE(waitFor([&] { return coverRequests().size() == 4; }));
    ASSERT_TRUE(loadersIdle());
    EXPECT_TRUE(listener_.arrivals.isEmpty());
}

// The first 40 bytes of the PNG hold its signature and header chunk, 33 bytes together, but no
// complete pixel data. The image size can still be read, so the failure shows up in decoding.
INSTANTIATE_TEST_SUITE_P(Replies, CoverBadReplyTest,
                         ::testing::Values(BadReply{"Html", html(), "text/html"}, BadReply{"ZeroBytes", QByteArray(), "image/jpeg"},
                                           BadReply{"TruncatedPng", ArtworkDouble::png(QSize(75, 75), Qt::red).left(40), "image/png"}),
                         [](const ::testing::TestParamInfo<BadReply>& info) { return std::string(info.param.name); });

TEST_F(CoverTest, AHugeCoverIsDecodedSmallerAndAGiganticOneRefused)
{
    // Has to come out as 1024 by 256: the longer side is cut to 1024 and the shorter one follows
    // in proportion, 1000 * 1024 / 4000 = 256.
    QImage wide(4000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::yellow);
    QByteArray wideBytes;
    {
        QBuffer buffer(&wideBytes);
        buffer.open(QIODevice::WriteOnly);
        wide.save(&buffer, "PNG");
    }
    // Few bytes, but 64 million pixels once decoded.
    QImage gigantic(8000, 8000, QImage::Format_Mono);
    // One bit per pixel keeps the source at 8 MB in memory, and a single colour compresses to very
    // little.
    gigantic.fill(0);
    QByteArray giganticBytes;
    {
        QBuffer buffer(&giganticBytes);
        buffer.open(QIODevice::WriteOnly);
        gigantic.save(&buffer, "PNG");
    }
    double_.artwork().addImage("wide", wideBytes);
    double_.artwork().addImage("huge", giganticBytes);
    master_ = List{album(Value(1), Value("wide")), album(Value(2), Value("huge"))};
    covers().prefetch(master_);
    ASSERT_TRUE(arrivals(1));
    // One request for the wide cover and two for the refused one, which is treated like any other
    // reply that gives no image.
    ASSERT_TRUE(waitFor([&] { return coverRequests().size() == 3; }));  // the gigantic one once more
    ASSERT_TRUE(loadersIdle());
    ASSERT_EQ(listener_.arrivals.size(), 1);
    EXPECT_EQ(listener_.arrivals[0].key, "1");
    EXPECT_EQ(listener_.arrivals[0].image.size(), QSize(1024, 256));
}

TEST_F(CoverTest, AnHttpFailureIsReportedWhileBusyAndTheLoaderIsReleasedAfter)
{
    double_.http().replyNextWith("/music/gone/cover_75x75_f", 404, html());
    // A loader of the test's own, outside the service's three, so its failure callback can be
    // watched directly.
    ZVBrowseArtworkLoader loader(server_);
    QStringList failures;
    QList<bool> busyAtReport;
    loader.setCoverTarget(
        &listener_, [](const QImage&, const ZVArtworkStack&) {},
        [&](const QString& error, ZVBrowseArtworkLoader* from) {
            failures.append(error);
            // Noted inside the callback, because the loader is busy only until the report has been
            // made. A callback that wants to start the next load has to reckon with this.
            busyAtReport.append(from->busy());
        });
    // The first value is the cover id and ends up in the request path, /music/gone/cover_75x75_f.
    // The key names the album the cover belongs to.
    loader.setElement({Value("gone"), ZVCoverKey(Value(3)), 0, false});
    loader.call();
    ASSERT_TRUE(waitFor([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList{"[CONN] Connect error, code 404."});
    EXPECT_EQ(busyAtReport, QList<bool>{true});
    EXPECT_FALSE(loader.busy());
}

TEST_F(CoverTest, ACancelledLoadHandsNothingOver)
{
    double_.artwork().addImage("slow", ArtworkDouble::png(QSize(75, 75), Qt::green));
    double_.artwork().addImage("fast", ArtworkDouble::png(QSize(75, 75), Qt::gray));
    // Holds back the rest of the next reply after its header, so the load is caught halfway. It
    // must be set before the load starts.
    double_.http().splitNextReplyAfterHeader();
    master_ = List{album(Value(1), Value("slow")), album(Value(2), Value("fast"))};
    // Only the first album is queued before the loaders are made, so the held reply belongs to
    // "slow".
    covers().loadImageForAlbumID(Value(1));
    covers().createImageLoaders();
    covers().pushImageLoad();
    ASSERT_TRUE(waitFor([&] { return double_.http().holdingConnections() > 0; }));
    // Cancels the load under way and leaves no loaders, which is why new ones are made below
    // before the next cover is asked for.
    covers().wipe();
    EXPECT_EQ(covers().loaders().size(), 0);
    // Sends the held parts now that nobody should be waiting for them. Repeated until none is
    // left.
    while (double_.http().releaseHeld()) {
    }
    covers().createImageLoaders();
    // A second cover is loaded to the end, which gives a wrongly delivered "slow" time to turn up
    // in the list of arrivals.
    covers().getArtworkWithID(Value(2));
    ASSERT_TRUE(arrivals(1));
    ASSERT_TRUE(loadersIdle());
    EXPECT_EQ(listener_.keys(), QStringList{"2"});
}

TEST_F(CoverTest, WipingRemovesOurCoverFilesOnlyAndTheFolderMovedAside)
{
    double_.artwork().addImage("w1", ArtworkDouble::png(QSize(75, 75), Qt::cyan));
    master_ = List{album(Value(1), Value("w1"))};
    covers().prefetch(master_);
    ASSERT_TRUE(arrivals(1));
    // No load may still be running, or it could write a file after the wipe and spoil the checks.
    ASSERT_TRUE(loadersIdle());
    ASSERT_TRUE(QFile::exists(ZVDiskCoverCache::filePath("w1")));

    // Three neighbours test the limits of the wipe. A .art file in the temporary folder goes, a
    // file there with another ending stays, and so does a .art file in the documents folder.
    const QString strayInOurs = Paths::temporaryPath("old.art");
    const QString keptInOurs = Paths::temporaryPath("notes.txt");
    const QString elsewhere = Paths::documentPath("someone-elses.art");
    writeFile(strayInOurs, "x");
    writeFile(keptInOurs, "x");
    writeFile(elsewhere, "x");

    covers().wipe();
    covers().createImageLoaders();
    // The files are deleted in the background, so checking without this wait would depend on
    // timing.
    ZVDiskCoverCache::waitForRemovals();
    EXPECT_FALSE(QFile::exists(ZVDiskCoverCache::folder()));
    EXPECT_FALSE(QFile::exists(strayInOurs));
    EXPECT_TRUE(QFile::exists(keptInOurs));
    EXPECT_TRUE(QFile::exists(elsewhere));
    // Looks for any name starting with "artcache", which also finds a folder that was renamed out
    // of the way but not deleted.
    EXPECT_EQ(QDir(Paths::temporary()).entryList({"artcache*"}, QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(covers().loaders().size(), 3);
    EXPECT_EQ(covers().memoryCache().arrivalCount(), 0);

    // Fetched again, into a new folder.
    covers().getArtworkWithID(Value(1));
    // The listener still holds the arrival from before the wipe, so the new one is the second. The
    // second request shows that neither memory nor disk answered.
    ASSERT_TRUE(arrivals(2));
    EXPECT_EQ(coverRequests().size(), 2);
}

// What was loaded before a wipe may be an earlier server's: a cover already
// on the cover-loader thread when the wipe comes is delivered to its loader,
// but stays out of the new cache.
TEST_F(CoverTest, ACoverHandedOverBeforeAWipeStaysOutOfTheNewCache)
{
    double_.artwork().addImage("old", ArtworkDouble::png(QSize(75, 75), Qt::red));
    // The reply is held until the cover-loader thread is blocked. Otherwise the cover could be
    // decoded and stored before the wipe.
    double_.http().splitNextReplyAfterHeader();
    HandOverNotingLoader loader(ZVServer::currentServer());
    int arrived = 0;
    loader.setCoverTarget(&listener_, [&](const QImage&, const ZVArtworkStack&) { ++arrived; }, {});
    loader.setElement({Value("old"), ZVCoverKey(Value(1)), 0, false});
    loader.call();
    ASSERT_TRUE(waitFor([&] { return double_.http().holdingConnections() > 0; }));

    // The order of the next steps is what the test is about: block the thread, let the reply
    // finish, wait until its job is queued behind the block, wipe, and only then release.
    CoverThreadHold hold;
    while (double_.http().releaseHeld()) {
    }
    ASSERT_TRUE(waitFor([&] { return loader.handedOver; }));
    covers().wipe();
    hold.release();
    // The wipe does not cancel this loader, as it is not one of the service's own, so its cover
    // still arrives. Only the writing to disk is left out.
    ASSERT_TRUE(waitFor([&] { return arrived == 1; }));
    EXPECT_FALSE(QFile::exists(ZVDiskCoverCache::filePath("old")));

    // Loaded once more after the wipe, it is kept.
    loader.call();
    ASSERT_TRUE(waitFor([&] { return arrived == 2; }));
    EXPECT_TRUE(QFile::exists(ZVDiskCoverCache::filePath("old")));
    // The second load went over the wire as well, which confirms that the first one left nothing
    // behind to be read.
    EXPECT_EQ(coverRequests().size(), 2);
}

TEST_F(CoverTest, AnAddressCoverIsResizedOnTheServersOwnHost)
{
    // At scale 2 the edge is 75 * 2 = 150, the size expected in the requested name below.
    ZVCoverAddresses::setScreenScale(2);
    ArtworkDouble::serve(double_.http(), "/remote/", ArtworkDouble::jpeg(QSize(150, 150), Qt::magenta), "image/jpeg");
    const QString address = QStringLiteral("http://%1/remote/image.jpg").arg(double_.address());
    covers().createImageLoaders();
    covers().getArtworkWithIDorURL(Value(address), true);
    ASSERT_TRUE(arrivals(1));
    ZVCoverAddresses::setScreenScale(1);
    ASSERT_EQ(coverRequests().size(), 1);
    EXPECT_EQ(coverRequests()[0].path, "/remote/image_150x150_f.jpg");
    // The listener is told the address it asked for, not the resized one that was fetched.
    EXPECT_EQ(listener_.arrivals[0].key, address);
    // A cover asked for by address belongs to no row of the album list, hence -1.
    EXPECT_EQ(listener_.arrivals[0].row, -1);
}

TEST_F(CoverTest, AReplacedAddressIsServedFromTheApplicationsImages)
{
    covers().createImageLoaders();
    covers().getArtworkWithIDorURL(Value(QStringLiteral("http://%1/plugins/spotify/search.png").arg(double_.address())), true);
    ASSERT_TRUE(arrivals(1));
    // The address names the double, so a loader that tried to fetch it would have left a request
    // here. The image has to come from the application.
    EXPECT_TRUE(coverRequests().isEmpty());
    EXPECT_FALSE(listener_.arrivals[0].image.isNull());
}

// The proxy is known (the online service is listed, its web host is the double) and the cover
// lies on another host than the loader's server: the discovery's view of the own network decides.
TEST_F(CoverTest, AnAddressOnTheLocalNetworkIsFetchedDirectlyAndAnyOtherThroughTheProxy)
{
    // Undoes the global settings made in the loop. Being a destructor, it also runs when a failed
    // ASSERT leaves the test early.
    struct Restore {
        ~Restore()
        {
            NetworkInterfaces::overrideIPv4Networks(std::nullopt);
            ZVServerDiscoverer::resetForTests();
            AppDelegate::shared().removeAppStateForKey(QStringLiteral("onlineServiceWebHost"));
        }
    } restore;
    struct Case {
        const char* name;
        bool discovered;  // a discovery cycle ran on the loopback network
        const char* path;
    };
    for (const Case& c : {Case{"on the local network", true, "/remote/logo.png"},
                          Case{"before discovery knew the network", false, "/public/imageproxy"}}) {
        SCOPED_TRACE(c.name);
        ZVCoverService::resetForTests();
        // The double's list of requests grows over both rounds, so the count at the start marks
        // where this round's begin.
        const qsizetype before = double_.http().requests().size();
        listener_.arrivals.clear();
        // Both ways lead to an image, so the cover arrives in either case and only the recorded
        // path tells which way was taken.
        ArtworkDouble::serve(double_.http(), "/remote/", ArtworkDouble::png(QSize(75, 75), Qt::red), "image/png");
        ArtworkDouble::serve(double_.http(), "/public/", ArtworkDouble::png(QSize(75, 75), Qt::blue), "image/png");
        AppDelegate::shared().addAppState(double_.address(), QStringLiteral("onlineServiceWebHost"));
        ASSERT_TRUE(ZVSqueezeNetwork::init());
        // Named by its host name, the loader's server is not on the host of the double's numeric address.
        ZVServer::setCurrentServer(offline(QStringLiteral("localhost:%1").arg(double_.http().port())));
        // Forgets the networks learned in the round before, so the case without discovery starts
        // knowing none.
        ZVServerDiscoverer::resetForTests();
        if (c.discovered) {
            // 127.0.0.20/24: its broadcast address stays on this machine.
            NetworkInterfaces::overrideIPv4Networks(QList<NetworkInterfaces::Ipv4Network>{{0x7f000014, 0xffffff00}});
            // Lives only until the end of this block. The cover lookup below relies on what the
            // discoverer learned about the network outlasting it.
            ZVServerDiscoverer discoverer;
        }

        const QString address = QStringLiteral("http://%1/remote/logo.png").arg(double_.address());
        covers().createImageLoaders();
        covers().getArtworkWithIDorURL(Value(address), true);
        ASSERT_TRUE(arrivals(1));
        QStringList paths;
        for (const RecordedRequest& r : double_.http().requests().mid(before)) {
            // Requests to /cometd are not for covers and are left out of the comparison.
            if (!r.path.startsWith("/cometd"))
                paths.append(QString::fromLatin1(r.path));
        }
        // A single path is expected: the cover's own when the host is known to be local, the
        // proxy's when it is not.
        EXPECT_EQ(paths, QStringList{QString::fromLatin1(c.path)});
        // Takes the server set for this round away again before the next one starts.
        ZVServer::setCurrentServer(nullptr);
    }
}
