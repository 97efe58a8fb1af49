// ratioInTurns: times a benchmark's own work and its baseline in turns, so
// that the "ratio" counter (own time over baseline time) compares like with like.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <type_traits>

struct NothingBetween {
    void operator()() const {}
};

// between() runs after each turn, untimed (tearing down what a turn built).
template <typename Ours, typename Baseline, typename Between = NothingBetween>
void ratioInTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline, Between&& between = {})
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
        if constexpr (!std::is_same_v<std::decay_t<Between>, NothingBetween>) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    state.counters["ratio"] = double(own.count()) / double(std::max<Clock::rep>(1, base.count()));
}
