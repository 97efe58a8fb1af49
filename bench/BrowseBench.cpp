// The Albums tab over a 10,000-album master, offscreen. BM_AlbumsTabFirstPaint:
// the master taken from its cache file (read outside the timing: the list
// benchmarks measure the read), then the tab made, shown and painted once
// with placeholders for the covers: the figure to keep under 50 ms. BM_AlbumsTabScroll: the tab scrolled from top to bottom with
// every cover served from the memory cache as soon as it is asked for:
// frames per second ("fps", aim 60 or more), and the covers asked for as a
// ratio to the rows shown ("requestsPerShownRow": near 1, and no row is
// asked for that was never near the screen).
#include "AppDelegate.h"
#include "BVAlbums.h"
#include "BenchMain.h"
#include "BrowseScreens.h"
#include "ItemCovers.h"
#include "NavigationController.h"
#include "Paths.h"
#include "PropertyList.h"
#include "Scheduler.h"
#include "ScreenWindow.h"
#include "TableView.h"
#include "Window.h"
#include "ZVAlbums.h"
#include "ZVCoverService.h"
#include "ZVServer.h"

#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int kAlbums = 10000;
constexpr qreal kStep = 120;  // points per frame: a brisk flick

class AlbumCovers final : public ItemCovers {
public:
    QImage artworkWithID(const Value& albumId) override { return ZVAlbums::getArtworkWithID(albumId); }
};

List albums()
{
    List items;
    for (int i = 0; i < kAlbums; ++i) {
        items.append(Dict{{"id", i + 1}, {"album", QStringLiteral("Album %1").arg(i, 5, 10, QLatin1Char('0'))}, {"artist", QStringLiteral("Artist %1").arg(i % 3000)},
                          {"year", 1960 + i % 60}, {"artwork_track_id", QStringLiteral("%1").arg(i + 1, 8, 16, QLatin1Char('0'))}});
    }
    return items;
}

// A state folder, a current server that nothing reaches, the albums cache written for it.
struct Library {
    QTemporaryDir home;
    AppDelegate app;
    AlbumCovers covers;
    ZVServer* server = nullptr;

    Library()
    {
        Paths::setRoot(home.path());
        Scheduler::useManualClock();
        AppDelegate::install(&app);
        ItemCovers::install(&covers);
        server = ZVServer::initWithURLString(QStringLiteral("127.0.0.1:9"));
        ZVServer::setCurrentServer(server);
        server->setCacheInfo(0);
        app.writeApplicationData(PropertyList::writeBinary(albums()), QStringLiteral("ZVCacheAlbums"));
        app.addAppState(server->urlIdentity(), QStringLiteral("ZVCacheAlbums"));
    }
    ~Library()
    {
        ZVAlbums::classSide().resetForTests();
        ZVCoverService::resetForTests();
        ZVServer::resetForTests();
        ItemCovers::install(nullptr);
        AppDelegate::install(nullptr);
    }
};

struct Tab : ScreenWindow {
    BVAlbums* albums = BVAlbums::rootScreen(QString());

    Tab() { show(albums); }
};

void BM_AlbumsTabFirstPaint(benchmark::State& state)
{
    Library library;
    ZVCoverService::shared();
    for (auto _ : state) {
        state.PauseTiming();
        if (ZVAlbums::albumsMaster()->count() != kAlbums)
            state.SkipWithError("the master did not come from its cache");
        state.ResumeTiming();
        Tab tab;
        tab.paint();
        benchmark::DoNotOptimize(tab.frame.constBits());
        state.PauseTiming();
        tab.window->setRootViewController(nullptr);
        ZVAlbums::classSide().resetForTests();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AlbumsTabFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AlbumsTabScroll(benchmark::State& state)
{
    Library library;
    ZVCoverService& covers = ZVCoverService::shared();
    // Every cover is served from memory the moment it is asked for; each ask is counted.
    QImage image(150, 150, QImage::Format_RGB32);
    image.fill(QColor(90, 120, 200));
    QSet<QString> asked;
    covers.setAlbumFinder([&](const Value& id) {
        asked.insert(id.toString());
        const Dict album = ZVAlbums::masterList()->entryForID(id);
        if (!album.isNull())
            covers.addImage(image, ZVArtworkStack{album.value("artwork_track_id"), ZVCoverKey(id), 0, false});
        return album;
    });
    Tab tab;
    tab.paint();
    BVAlbums::resetPrefetchForTests();
    TableView* table = tab.albums->tableView();
    const qreal bottom = table->maximumContentOffset().y();
    QSet<int> shown;
    qreal y = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        y = std::min(bottom, y + kStep);
        table->setContentOffset(Point(0, y));
        tab.paint();
        for (const IndexPath& path : table->indexPathsForVisibleRows())
            shown.insert(tab.albums->myList()->rowForIndexPath(tab.albums->listPath(path)));
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["rowsShown"] = double(shown.size());
    state.counters["coverRequests"] = double(asked.size());
    state.counters["requestsPerShownRow"] = shown.isEmpty() ? 0.0 : double(asked.size()) / double(shown.size());
    tab.window->setRootViewController(nullptr);
}
BENCHMARK(BM_AlbumsTabScroll)->Unit(benchmark::kMillisecond)->Iterations(int(kAlbums * BVAlbums::kRowHeight / kStep));

}

void benchSetUp(BenchSetUp& setUp)
{
    setUp.application = BenchSetUp::Application::Widgets;
}
