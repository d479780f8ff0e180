#pragma once
// Timing shared by the benchmarks: one warm-up run, then the best of the measured runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// Runs the work once untimed (file cache, first allocations), then once per iteration, keeping
// the best time in best (seconds); prepare runs untimed before every run (what the program does
// before the step that is measured).
template <class Prepare, class Work>
void lf_timedAfter(benchmark::State& state, double& best, Prepare prepare, Work work) {
    prepare();
    work();
    for (auto _ : state) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        state.SetIterationTime(took.count());
    }
    state.counters["best_ms"] = best * 1000.0;
}

// The same with nothing to prepare.
template <class Work> void lf_timed(benchmark::State& state, double& best, Work work) {
    lf_timedAfter(
        state, best, [] {}, work);
}
