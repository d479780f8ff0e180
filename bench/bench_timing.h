#pragma once
// Timing shared by the benchmarks: one warm-up run, then the best of the measured runs; the
// calling thread's CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>

// The calling thread's CPU time, in seconds: beside the wall time, it tells a wait for a CPU
// from work.
inline double lf_threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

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
