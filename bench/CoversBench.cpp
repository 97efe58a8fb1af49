// The cover memory cache under a long scroll: covers of 150 by 150 pixels
// arrive for twice as many albums as the cache keeps. BM_CoverArrivals reports
// what the cache holds afterwards ("images", "MiB"): its own rule keeps the
// last 500 arrivals, however many arrive. BM_CachedLookup is a table row
// asking for a cover that is in memory.
#include "BenchMain.h"
#include "ZVCoverService.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {
constexpr int kEdge = 150;

QImage cover(int n)
{
    QImage image(kEdge, kEdge, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(n % 360, 200, 200));
    return image;
}

void BM_CoverArrivals(benchmark::State& state)
{
    const int arrivals = int(state.range(0));
    std::vector<QImage> images;
    for (int i = 0; i < arrivals; ++i)
        images.push_back(cover(i));
    for (auto _ : state) {
        ZVCoverService::resetForTests();
        ZVCoverService& covers = ZVCoverService::shared();
        for (int i = 0; i < arrivals; ++i)
            covers.addImage(images[size_t(i)], ZVArtworkStack{Value(i), ZVCoverKey(Value(i)), i, false});
        benchmark::DoNotOptimize(covers.memoryCache().imageCount());
    }
    const ZVCoverMemoryCache& cache = ZVCoverService::shared().memoryCache();
    state.counters["arrivals"] = arrivals;
    state.counters["images"] = cache.imageCount();
    state.counters["MiB"] = double(cache.imageBytes()) / (1024.0 * 1024.0);
    ZVCoverService::resetForTests();
}
BENCHMARK(BM_CoverArrivals)->Arg(250)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CachedLookup(benchmark::State& state)
{
    ZVCoverService::resetForTests();
    ZVCoverService& covers = ZVCoverService::shared();
    for (int i = 0; i < ZVCoverMemoryCache::kCapacity; ++i)
        covers.addImage(cover(i), ZVArtworkStack{Value(i), ZVCoverKey(Value(i)), i, false});
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(covers.getArtworkWithID(Value(i)));
        i = (i + 1) % ZVCoverMemoryCache::kCapacity;
    }
    ZVCoverService::resetForTests();
}
BENCHMARK(BM_CachedLookup);
}

void benchSetUp(BenchSetUp& setUp)
{
    setUp.application = BenchSetUp::Application::Gui;
}
