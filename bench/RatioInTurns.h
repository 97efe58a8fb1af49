// ratioInTurns: times a benchmark's own work and its baseline in turns, so
// that the "ratio" counter (own time over baseline time) compares like with like.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

template <typename Ours, typename Baseline>
void ratioInTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration own{}, base{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        baseline();
        const auto t1 = Clock::now();
        ours();
        const auto t2 = Clock::now();
        base += t1 - t0;
        own += t2 - t1;
    }
    state.counters["ratio"] = double(own.count()) / double(std::max<Clock::rep>(1, base.count()));
}
