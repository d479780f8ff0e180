// The real main loop on the real clock for 10 s, with a no-op tick and with an 8 ms tick. A
// thread plays the simulator's once-a-second answer. Reports the mean ticks per second and the
// 99th percentile of how late a cycle starts after the one before it (10 ms apart when on time).
// Goals: mean within 0.5 % of 100 per second; p99 lateness at most 2 ms on an idle machine. A
// line beside the goal splits the lateness into the scheduler's share (a sleep that woke after
// its deadline, a wait for a CPU while awake) and the loop's own. The short mode runs 2 s.
// Run by hand: ksby_bench --benchmark_filter=MainLoopRate
#include "app/main_loop.h"
#include "core/clock.h"
#include "core/run_state.h"
#include "core/run_values.h"
#include "traffic/traffic.h"

#include "bench_goals.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

void lf_busyFor(std::chrono::microseconds duration) {
    const auto end = Steady::now() + duration;
    while (Steady::now() < end) {
    }
}

// The system clock, noting for each sleep of the main loop's thread how long it slept and how
// late it woke: a late wake is the scheduler's share of a late cycle.
class WakeRecordingClock : public ksb::Clock {
public:
    struct Sleep {
        Steady::duration slept{};
        Steady::duration late{};
    };

    explicit WakeRecordingClock(ksb::Clock& system) : system_(system) { sleeps_.reserve(2000); }
    UtcTime utcNow() override { return system_.utcNow(); }
    SteadyTime steadyNow() override { return system_.steadyNow(); }
    ksb::WakeReason sleepUntil(SteadyTime deadline, const std::function<bool()>& stop) override {
        const auto from = Steady::now();
        const ksb::WakeReason reason = system_.sleepUntil(deadline, stop);
        if (std::this_thread::get_id() == loopThread_) {
            const auto woke = Steady::now();
            sleeps_.push_back({woke - from, std::max(Steady::duration::zero(), woke - deadline)});
        }
        return reason;
    }
    void wake() override { system_.wake(); }

    // The loop thread's sleeps, in order.
    const std::vector<Sleep>& sleeps() const { return sleeps_; }

private:
    ksb::Clock& system_;
    std::thread::id loopThread_ = std::this_thread::get_id();
    std::vector<Sleep> sleeps_;
};

double lf_ms(Steady::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double lf_p99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() * 99 / 100];
}

void lf_mainLoopRate(benchmark::State& state) {
    const auto tickWork = std::chrono::microseconds(state.range(0));
    const auto runFor = lf_benchShort() ? 2s : 10s;
    std::vector<Steady::time_point> starts;
    // At each start: the loop thread's sleeps ended before it, and its CPU time.
    std::vector<std::size_t> sleepsBefore;
    std::vector<double> cpuMs;
    starts.reserve(2000);
    sleepsBefore.reserve(2000);
    cpuMs.reserve(2000);
    for (auto _ : state) {
        starts.clear();
        sleepsBefore.clear();
        cpuMs.clear();
        WakeRecordingClock clock(ksb::gf_clock());
        ksb::gf_setClock(&clock);
        ksb::TrafficServices traffic = ksb::gf_defaultTrafficServices();
        traffic.trafficTick = [&] {
            starts.push_back(Steady::now());
            sleepsBefore.push_back(clock.sleeps().size());
            cpuMs.push_back(lf_threadCpuSeconds() * 1e3);
            lf_busyFor(tickWork);
        };
        ksb::gf_setTrafficServices(traffic);
        gf_resetRunState();
        exitInProgress = 0;
        stopRequested = 0;
        flightRunning = true;
        std::atomic<bool> done{false};
        std::jthread session([&done, runFor] {
            const auto begin = Steady::now();
            auto next = begin + 1s;
            while (!done.load()) {
                std::this_thread::sleep_until(next);
                next += 1s;
                if (Steady::now() - begin >= runFor) {
                    stopRequested = 1;
                }
                secondTick = true;
            }
        });
        const auto begin = Steady::now();
        mainLoop(runGeneration.load());
        const double seconds = std::chrono::duration<double>(Steady::now() - begin).count();
        done = true;
        session.join();
        ksb::gf_setClock(nullptr);
        ksb::gf_setTrafficServices(ksb::gf_defaultTrafficServices());
        stopRequested = 0;

        // A late start is the scheduler's as far as the sleep before it woke late or the thread
        // waited for a CPU while awake (its wall time beyond its CPU time); the rest is the
        // loop's own.
        std::vector<double> lateMs;
        std::vector<double> schedulerMs;
        std::vector<double> ownLateMs;
        for (std::size_t i = 1; i < starts.size(); ++i) {
            const double gap = lf_ms(starts[i] - starts[i - 1]);
            double slept = 0.0;
            double wokeLate = 0.0;
            for (std::size_t k = sleepsBefore[i - 1]; k < sleepsBefore[i]; ++k) {
                slept += lf_ms(clock.sleeps()[k].slept);
                wokeLate += lf_ms(clock.sleeps()[k].late);
            }
            const double waitedForCpu = std::max(0.0, gap - slept - (cpuMs[i] - cpuMs[i - 1]));
            const double late = std::max(0.0, gap - 10.0);
            lateMs.push_back(late);
            schedulerMs.push_back(std::min(late, wokeLate + waitedForCpu));
            ownLateMs.push_back(std::max(0.0, late - wokeLate - waitedForCpu));
        }
        const double p99 = lf_p99(lateMs);
        state.counters["p99_scheduler_late_ms"] = lf_p99(schedulerMs);
        state.counters["p99_own_late_ms"] = lf_p99(ownLateMs);
        state.counters["ticks_per_s"] = double(starts.size()) / seconds;
        state.counters["target_ticks_per_s"] = 100.0;
        state.counters["p99_late_ms"] = p99;
        state.counters["target_p99_late_ms"] = 2.0;
        if (starts.size() < 2) {
            state.SkipWithError("the main loop did not tick");
            break;
        }
        const double rate = double(starts.size()) / seconds;
        const std::string which = fmt::format("main loop with a {} us tick", tickWork.count());
        lf_printGoal(which + ", ticks per second", fmt::format("{:.2f}", rate), "100 +- 0.5",
                     rate >= 99.5 && rate <= 100.5);
        lf_printAtMostGoal(which + ", p99 lateness", p99, 2, 2.0, "ms");
        std::printf("%s: p99 lateness the scheduler's (late wakes, waits for a CPU) %.2f ms, "
                    "the loop's own %.2f ms\n",
                    which.c_str(), state.counters["p99_scheduler_late_ms"].value,
                    state.counters["p99_own_late_ms"].value);
        std::fflush(stdout);
    }
    state.SetLabel("targets: 100 +- 0.5 ticks/s, p99 lateness <= 2 ms");
}

BENCHMARK(lf_mainLoopRate)
    ->Name("MainLoopRate")
    ->Arg(0)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
