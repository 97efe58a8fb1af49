// The reconnect soak: 1,000 cycles of forced reconnect, dropped connection,
// stall and refusal in turn against the double, on the manual clock. Reports
// the resident memory before and after, and what is left registered, pending
// and scheduled next to what one fresh connection has.
#include "BenchMain.h"
#include "ReconnectSoak.h"
#include "Scheduler.h"
#include "ServerDouble.h"
#include "ZVServer.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kCycles = 1000;

// Resident set size in KiB, from /proc/self/statm.
double residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// Bytes the allocator has handed out and not had back.
double heapInUseKiB() { return double(mallinfo2().uordblks) / 1024.0; }

void addResidue(benchmark::State& state, const char* prefix, const ReconnectSoak::Residue& r)
{
    const std::string p(prefix);
    state.counters[p + "_notifiers"] = r.notifiers;
    state.counters[p + "_requests"] = r.pendingRequests;
    state.counters[p + "_timers"] = r.timers;
}

void BM_ReconnectSoak(benchmark::State& state)
{
    for (auto _ : state) {
        ManualClock& clock = Scheduler::useManualClock();
        ServerDouble server;
        if (!server.start()) {
            state.SkipWithError("the server double cannot listen");
            return;
        }
        ReconnectSoak soak(server, clock);
        if (!soak.start()) {
            state.SkipWithError(soak.failure().toStdString().c_str());
            return;
        }
        const ReconnectSoak::Residue fresh = soak.residue();
        // The first cycles warm the allocator's pools; the memory is measured after them.
        for (int cycle = 0; cycle < ReconnectSoak::FaultCount * 5; ++cycle)
            soak.runCycle(cycle);
        const double before = residentKiB();
        const double heapBefore = heapInUseKiB();
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            if (!soak.runCycle(cycle)) {
                state.SkipWithError(("cycle " + std::to_string(cycle) + ": " + soak.failure().toStdString()).c_str());
                return;
            }
        }
        const double after = residentKiB();
        const double heapAfter = heapInUseKiB();
        const ReconnectSoak::Residue left = soak.residue();
        state.counters["cycles"] = kCycles;
        state.counters["rss_before_KiB"] = before;
        state.counters["rss_after_KiB"] = after;
        state.counters["heap_before_KiB"] = heapBefore;
        state.counters["heap_after_KiB"] = heapAfter;
        addResidue(state, "fresh", fresh);
        addResidue(state, "after", left);
        state.counters["residue_matches"] = left == fresh ? 1 : 0;
        ZVServer::resetForTests();
    }
}
BENCHMARK(BM_ReconnectSoak)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

void benchSetUp(BenchSetUp& setUp)
{
    setUp.quietLog = true;
}
