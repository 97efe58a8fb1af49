// Shared set-up of the cover tests: the double with the real request road,
// its server as current server, the cover service fed from a stand-in albums
// master and announcing to a registry the test listens on.
#pragma once

#include "RequestsTestSupport.h"

#include "ArtworkDouble.h"
#include "StringZorvo.h"
#include "ZVAlbums.h"
#include "ZVBrowseArtworkLoader.h"
#include "ZVCoverAddresses.h"
#include "ZVCoverService.h"
#include "ZVDiskCoverCache.h"

#include <QDir>

// Hears the cover events of the albums registry.
class CoverListener : public QObject, public ListAnnounce {
public:
    struct Arrival {
        QImage image;
        int row;
        QString key;
    };
    struct TrackArrival {
        QImage image;
        QString trackId;
        QString albumId;
    };
    QList<Arrival> arrivals;
    QList<TrackArrival> tracks;

    void announceImageLoaded(const QImage& image, int row, const QString& key) override { arrivals.append({image, row, key}); }
    void announceTrackImageLoaded(const QImage& image, const QString& trackId, const QString& albumId) override
    {
        tracks.append({image, trackId, albumId});
    }
    QStringList keys() const
    {
        QStringList k;
        for (const Arrival& a : arrivals)
            k.append(a.key);
        return k;
    }
};

class CoverTest : public RequestsTest {
protected:
    void SetUp() override
    {
        RequestsTest::SetUp();
        ZVCoverService::resetForTests();
        QDir(ZVDiskCoverCache::folder()).removeRecursively();
        ZVAlbums::classSide().registerMasterNotifier(&listener_, ListEvent::ImageLoaded | ListEvent::TrackImageLoaded);
        // The albums as a plain list of items: every album the master would hold, found one by one.
        covers().setAlbumFinder([this](const Value& id) {
            for (const Value& item : master_) {
                if (item.toDict().value("id") == id)
                    return item.toDict();
            }
            return Dict::null();
        });
        ZVServer::setCurrentServer(open());
    }
    void TearDown() override
    {
        ZVCoverService::resetForTests();
        ZVAlbums::classSide().resetForTests();
        ZVDiskCoverCache::waitForRemovals();
        RequestsTest::TearDown();
    }

    static ZVCoverService& covers() { return ZVCoverService::shared(); }
    static Dict album(const Value& id, const Value& artId)
    {
        Dict a{{"id", id}, {"album", QStringLiteral("Album %1").arg(id.toString())}};
        if (!artId.isNull())
            a.insert(QStringLiteral("artwork_track_id"), artId);
        return a;
    }
    // Albums 1..n, album i with artwork id "art<i>".
    void makeMaster(int n)
    {
        master_ = List();
        for (int i = 1; i <= n; ++i)
            master_.append(album(Value(i), Value(QStringLiteral("art%1").arg(i))));
    }
    QList<RecordedRequest> coverRequests()
    {
        QList<RecordedRequest> covers;
        for (const RecordedRequest& r : double_.http().requests()) {
            if (r.path.startsWith("/music/") || r.path.startsWith("/remote/"))
                covers.append(r);
        }
        return covers;
    }
    // Covers arrive through the cover-loader thread and the wire; covers from
    // disk or the application's images wait 0.075 s on the clock as well.
    bool arrivals(int n, int ms = 5000)
    {
        return waitFor(
            [&] {
                for (ZVBrowseArtworkLoader* loader : covers().loaders()) {
                    if (Scheduler::instance().isPending(loader, QStringLiteral("localDelivery")))
                        clock_->advance(ZVBrowseArtworkLoader::kLocalDelay);
                }
                return listener_.arrivals.size() >= n;
            },
            ms);
    }
    bool loadersIdle(int ms = 5000)
    {
        return waitFor(
            [&] {
                for (ZVBrowseArtworkLoader* loader : covers().loaders()) {
                    if (loader->busy())
                        return false;
                }
                return true;
            },
            ms);
    }

    List master_ = List::null();
    CoverListener listener_;
};
