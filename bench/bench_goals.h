#pragma once
// How the benchmarks judge themselves: one line per goal, printed as
// "goal <name>: <figure> (bar <bar>): met|missed", and the short mode (KSBY_BENCH_SHORT set),
// in which every benchmark runs once so that one that crashes or counts wrong is caught without
// timing anything.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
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
