// ratioInTurns: times a benchmark's own work and its baseline in turns, so
// that the "ratio" counter (own time over baseline time) compares like with like.
// ratioInAlternateTurns: the same, the baseline going first in every other turn.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <type_traits>

struct NothingBetween {
    void operator()() const {}
};

namespace ratio_detail {
template <typename Ours, typename Baseline, typename Between>
void run(benchmark::State& state, Ours& ours, Baseline& baseline, Between& between, bool alternate)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration own{}, base{};
    const auto timed = [](auto& work, Clock::duration& total) {
        const auto start = Clock::now();
        work();
        total += Clock::now() - start;
    };
    bool baselineFirst = true;
    for (auto _ : state) {
        if (baselineFirst) {
            timed(baseline, base);
            timed(ours, own);
        } else {
            timed(ours, own);
            timed(baseline, base);
        }
        baselineFirst = !alternate || !baselineFirst;
        if constexpr (!std::is_same_v<std::decay_t<Between>, NothingBetween>) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    state.counters["ratio"] = double(own.count()) / double(std::max<Clock::rep>(1, base.count()));
}
}

// between() runs after each turn, untimed (tearing down what a turn built).
template <typename Ours, typename Baseline, typename Between = NothingBetween>
void ratioInTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline, Between&& between = {})
{
    ratio_detail::run(state, ours, baseline, between, false);
}

// For pairs that keep what they made until the turn is over: the side that
// runs second finds the other's result still held and pays for fresh memory
// (page faults), so each side runs second in every other turn.
template <typename Ours, typename Baseline, typename Between = NothingBetween>
void ratioInAlternateTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline, Between&& between = {})
{
    ratio_detail::run(state, ours, baseline, between, true);
}
