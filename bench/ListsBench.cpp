// The albums master of a 10,000-album library:
// - cold: loaded from the server double to the complete state, sorted and
//   sectioned, in turns with the same pages fetched and parsed by a paged
//   loader alone (same page sizes, nothing else): the "ratio" counter;
// - warm: made from its 10,000-item cache file to the shown state, in turns
//   (the baseline first in every other one) with reading the same property
//   list into Value alone; and, as a check of the turns, that reading against itself;
// - memory: the resident size a complete master adds.
// With KALVEX_LIVE_SERVER=host:port the cold pair also runs against that server.
#include "AppDelegate.h"
#include "BenchMain.h"
#include "BenchServer.h"
#include "Log.h"
#include "Paths.h"
#include "PropertyList.h"
#include "RatioInTurns.h"
#include "ServerDouble.h"
#include "ZVAlbums.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {
constexpr int kAlbums = 10000;
const QString kCacheFile = QStringLiteral("ZVCacheAlbums");

// Quits its loop once the albums master is complete and its last sort merged.
class CompleteWatch : public QObject, public ListAnnounce {
public:
    QEventLoop loop;
    void announceListComplete(ZVBaseList* list) override
    {
        if (list && list->state() == ZVBaseList::Complete && !list->isSorting())
            loop.quit();
    }
};

double residentMB()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

class Fixture {
public:
    // The double with a generated library, or the server at that address.
    explicit Fixture(const QString& address = QString())
    {
        if (address.isEmpty()) {
            double_ = std::make_unique<ServerDouble>();
            if (!double_->start())
                std::fprintf(stderr, "the server double cannot listen\n");
            double_->library().generate(kAlbums, 7);
        }
        server_ = subscribedServer(address.isEmpty() ? double_->address() : address);
        // The first status of a new server invalidates every cache: let it come and go.
        QEventLoop status;
        QTimer::singleShot(500, &status, &QEventLoop::quit);
        status.exec();
        ZVAlbums::classSide().registerMasterNotifier(&watch_, ListEvent::ListComplete);
    }

    // --- Cold ------------------------------------------------------------------------

    void coldMaster()
    {
        QFile::remove(Paths::documentPath(kCacheFile));
        server_->setCacheInfo(0);
        ZVAlbums* master = ZVAlbums::albumsMaster();
        if (!(master->state() == ZVBaseList::Complete && !master->isSorting()))
            watch_.loop.exec();
        benchmark::DoNotOptimize(master->count());
    }
    void pagesAlone()
    {
        fetchPagesAlone(server_,
                        Dict{{QStringLiteral("cmd"), List{QStringLiteral("albums")}},
                             {QStringLiteral("params"), Dict{{QStringLiteral("sort"), QStringLiteral("album")}, {QStringLiteral("tags"), QStringLiteral("ljywags")}}}},
                        QStringLiteral("albums_loop"), 100, 100);
    }
    void releaseMaster()
    {
        ZVAlbums::releaseMaster();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // --- Warm ------------------------------------------------------------------------

    void storeCache()
    {
        coldMaster();
        ZVAlbums::storeList();
        releaseMaster();
    }
    void warmMaster()
    {
        server_->setCacheInfo(0);
        ZVAlbums* master = ZVAlbums::albumsMaster();
        benchmark::DoNotOptimize(master->indexes().size());
        shown_ = master->count();
    }
    int shown() const { return shown_; }
    void readCacheAlone() { readCacheInto(read_); }
    void readCacheAgain() { readCacheInto(again_); }
    void drain()
    {
        read_ = Value();
        again_ = Value();
        releaseMaster();
        // The first page the warm master asked for: answered and dropped before the next turn.
        QEventLoop settle;
        QTimer::singleShot(20, &settle, &QEventLoop::quit);
        settle.exec();
    }

private:
    void readCacheInto(Value& kept)
    {
        const QByteArray bytes = Paths::readFile(Paths::documentPath(kCacheFile));
        // Kept until the turn is over, as the master keeps its items: freeing them is no part of either.
        kept = PropertyList::read(bytes);
    }

    std::unique_ptr<ServerDouble> double_;
    ZVServer* server_ = nullptr;
    CompleteWatch watch_;
    int shown_ = 0;
    Value read_;
    Value again_;
};

Fixture& fixture()
{
    static auto* f = new Fixture();  // lives for the run, as the server list does
    return *f;
}

void BM_ColdLoadOverPagesAlone(benchmark::State& state)
{
    ratioInTurns(state, [] { fixture().coldMaster(); }, [] { fixture().pagesAlone(); }, [] { fixture().releaseMaster(); });
}
BENCHMARK(BM_ColdLoadOverPagesAlone)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WarmStartOverReadingTheCache(benchmark::State& state)
{
    fixture().storeCache();
    ratioInAlternateTurns(state, [] { fixture().warmMaster(); }, [] { fixture().readCacheAlone(); }, [] { fixture().drain(); });
    state.counters["items"] = fixture().shown();
}
BENCHMARK(BM_WarmStartOverReadingTheCache)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same reading on both sides: how near 1 the turns of the pair above come for equal work.
void BM_ReadingTheCacheOverReadingIt(benchmark::State& state)
{
    fixture().storeCache();
    ratioInAlternateTurns(state, [] { fixture().readCacheAgain(); }, [] { fixture().readCacheAlone(); }, [] { fixture().drain(); });
}
BENCHMARK(BM_ReadingTheCacheOverReadingIt)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WarmStart(benchmark::State& state)
{
    fixture().storeCache();
    for (auto _ : state) {
        fixture().warmMaster();
        state.PauseTiming();
        fixture().drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarmStart)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ResidentSizeOfACompleteMaster(benchmark::State& state)
{
    for (auto _ : state) {
        fixture().releaseMaster();
        const double before = residentMB();
        fixture().coldMaster();
        state.counters["resident_MB"] = residentMB() - before;
    }
    fixture().releaseMaster();
}
BENCHMARK(BM_ResidentSizeOfACompleteMaster)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

void benchSetUp(BenchSetUp& setUp)
{
    setUp.privateRoot = true;
    setUp.quietLog = true;
    setUp.prepare = [] {
        fixture();
        const QString live = qEnvironmentVariable("KALVEX_LIVE_SERVER");
        if (live.isEmpty())
            return;
        benchmark::RegisterBenchmark("BM_ColdLoadOverPagesAlone/live", [live](benchmark::State& state) {
            static auto* remote = new Fixture(live);
            ratioInTurns(state, [] { remote->coldMaster(); }, [] { remote->pagesAlone(); }, [] { remote->releaseMaster(); });
        })->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    };
}
