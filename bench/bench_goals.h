#pragma once
// How the benchmarks judge themselves: one line per goal, printed as
// "goal <name>: <figure> (bar <bar>): met|missed", and the short mode (KSBY_BENCH_SHORT set),
// in which every benchmark runs once so that one that crashes or counts wrong is caught without
// timing anything.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

inline bool lf_benchShort() {
    static const bool isShort = std::getenv("KSBY_BENCH_SHORT") != nullptr;
    return isShort;
}

// For the registrations, last in the chain: one iteration in the short mode.
inline void lf_shortRun(benchmark::internal::Benchmark* benchmark) {
    if (lf_benchShort()) {
        benchmark->Iterations(1);
    }
}

inline void lf_printGoal(std::string_view name, std::string_view figure, std::string_view bar,
                         bool met) {
    std::printf("%s", fmt::format("goal {}: {} (bar {}): {}\n", name, figure, bar,
                                  met ? "met" : "missed")
                          .c_str());
    std::fflush(stdout);
}

// A goal that is a ratio of two timed sides, "x" after the figure.
inline void lf_printRatioGoal(std::string_view name, double ratio, double bar) {
    lf_printGoal(name, fmt::format("{:.2f}x", ratio), fmt::format("<= {:.2f}x", bar),
                 ratio <= bar);
}

// A goal that is a figure at most its bar, both in the unit ("ms", "us"); the figure is shown
// with the decimals given.
inline void lf_printAtMostGoal(std::string_view name, double figure, int decimals, double bar,
                               std::string_view unit) {
    lf_printGoal(name, fmt::format("{:.{}f} {}", figure, decimals, unit),
                 fmt::format("<= {:g} {}", bar, unit), figure <= bar);
}

// Whether every side of a ratio ran: each best time (seconds, as lf_timed keeps it) was set.
// Else the benchmark ends with an error and no ratio may be printed.
inline bool lf_sidesRan(benchmark::State& state, std::initializer_list<double> bests) {
    for (const double best : bests) {
        if (best == std::numeric_limits<double>::max()) {
            state.SkipWithError("a side of the ratio did not run");
            return false;
        }
    }
    return true;
}

// Whether a benchmark counted what its load holds; else it ends with the error
// "<counted> of <expected> <what>".
inline bool lf_countIs(benchmark::State& state, std::size_t counted, std::size_t expected,
                       std::string_view what) {
    if (counted == expected) {
        return true;
    }
    state.SkipWithError(fmt::format("{} of {} {}", counted, expected, what).c_str());
    return false;
}
