// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): the cover of the library's first album that has one arrives
// through the cover service, decodes, and is kept in the disk cover cache.
#include "LiveServerTest.h"

#include "ZVAlbums.h"
#include "ZVCoverService.h"
#include "ZVDiskCoverCache.h"
#include "ZVJSONRPCRequest.h"

#include <QFile>
#include <QTest>

namespace {
class CoverArrivals : public QObject, public ListAnnounce {
public:
    void announceImageLoaded(const QImage& image, int, const QString& key) override { images.insert(key, image); }
    QHash<QString, QImage> images;
};

class CoversLive : public LiveServerTest {
protected:
    void TearDown() override
    {
        ZVCoverService::resetForTests();
        ZVAlbums::classSide().resetForTests();
        ZVDiskCoverCache::waitForRemovals();
        ZVJSONRPCRequest::collect_garbage();
        ZVServer::resetForTests();
    }
};
}

TEST_F(CoversLive, TheFirstAlbumsCoverArrivesAndDecodes)
{
    ZVServer* server = ZVServer::initWithURLString(address_);
    ZVServer::setCurrentServer(server);

    // The first page of albums in the server's album order, with their artwork ids.
    QObject target;
    Value result;
    QString error;
    server->requestCMD(List{"albums", 0, 100, "sort:album", "tags:lj"}, nullptr, &target, [&](const Value& v, ZVPlayer*) { result = v; },
                       [&](const QString& e, QObject*) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result.isNull() || !error.isEmpty(); }, 30000));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    Dict album = Dict::null();
    for (const Value& item : result.toDict().value("albums_loop").toList()) {
        if (!item.toDict().value("artwork_track_id").isNull()) {
            album = item.toDict();
            break;
        }
    }
    if (album.isNull())
        GTEST_SKIP() << "the first albums of this library have no covers";

    CoverArrivals arrivals;
    ZVAlbums::classSide().registerMasterNotifier(&arrivals, ListEvent::ImageLoaded);
    ZVCoverService& covers = ZVCoverService::shared();
    covers.setAlbumFinder([album](const Value& id) { return id == album.value("id") ? album : Dict::null(); });
    covers.createImageLoaders();
    const Value id = album.value("id");
    EXPECT_FALSE(covers.getArtworkWithID(id).isNull());  // the placeholder at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.images.contains(id.toString()); }, 30000));

    const QImage cover = arrivals.images.value(id.toString());
    ASSERT_FALSE(cover.isNull());
    EXPECT_GT(cover.width(), 0);
    EXPECT_GT(cover.height(), 0);
    EXPECT_TRUE(QFile::exists(ZVDiskCoverCache::filePath(album.value("artwork_track_id").toString())));
    EXPECT_EQ(covers.getArtworkWithID(id), cover);
}
