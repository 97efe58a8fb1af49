// ratioInTurns: times a benchmark's own work and its baseline in turns, so
// that the "ratio" counter (own time over baseline time) compares like with like.
// ratioInAlternateTurns: the same, the baseline going first in every other turn.
// medianRatioInAlternateTurns: alternate turns, "ratio" the median of the turns' own ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <vector>

struct NothingBetween {
    void operator()() const {}
};

namespace ratio_detail {
enum class Summary { RatioOfSums, MedianOfTurns };

inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t below = size_t(at);
    const size_t above = std::min(values.size() - 1, below + 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

template <typename Ours, typename Baseline, typename Between>
void run(benchmark::State& state, Ours& ours, Baseline& baseline, Between& between, bool alternate, Summary summary)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration own{}, base{};
    std::vector<double> turns;
    const auto timed = [](auto& work) {
        const auto start = Clock::now();
        work();
        return Clock::now() - start;
    };
    bool baselineFirst = true;
    for (auto _ : state) {
        Clock::duration o{}, b{};
        if (baselineFirst) {
            b = timed(baseline);
            o = timed(ours);
        } else {
            o = timed(ours);
            b = timed(baseline);
        }
        own += o;
        base += b;
        turns.push_back(double(o.count()) / double(std::max<Clock::rep>(1, b.count())));
        baselineFirst = !alternate || !baselineFirst;
        if constexpr (!std::is_same_v<std::decay_t<Between>, NothingBetween>) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    if (summary == Summary::RatioOfSums) {
        state.counters["ratio"] = double(own.count()) / double(std::max<Clock::rep>(1, base.count()));
        return;
    }
    state.counters["ratio"] = quantile(turns, 0.5);
    state.counters["ratio_iqr"] = quantile(turns, 0.75) - quantile(turns, 0.25);
}
}

// between() runs after each turn, untimed (tearing down what a turn built).
template <typename Ours, typename Baseline, typename Between = NothingBetween>
void ratioInTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline, Between&& between = {})
{
    ratio_detail::run(state, ours, baseline, between, false, ratio_detail::Summary::RatioOfSums);
}

// For pairs that keep what they made until the turn is over: the side that
// runs second finds the other's result still held and pays for fresh memory
// (page faults), so each side runs second in every other turn.
template <typename Ours, typename Baseline, typename Between = NothingBetween>
void ratioInAlternateTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline, Between&& between = {})
{
    ratio_detail::run(state, ours, baseline, between, true, ratio_detail::Summary::RatioOfSums);
}

// For work that runs on several threads on a shared machine: a burst of someone else's load
// lands on one side of one turn, and a ratio of sums carries it whole; the two sides of one
// turn see much the same machine, so each turn's own ratio is the fair one, and their median
// leaves the burst out. Alternating which side goes first keeps either from always finding
// the caches warm. "ratio_iqr" is the spread of the middle half of the turns.
template <typename Ours, typename Baseline, typename Between = NothingBetween>
void medianRatioInAlternateTurns(benchmark::State& state, Ours&& ours, Baseline&& baseline, Between&& between = {})
{
    ratio_detail::run(state, ours, baseline, between, true, ratio_detail::Summary::MedianOfTurns);
}
