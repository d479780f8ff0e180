// The add-on airport scan of a generated tree shaped like add-on scenery: 10,000 BGL files in
// 100 folders, about 80 % with one airport record of 20 to 400 parking entries, 2 to 64 KB each.
// Compared with the least any scan must do: one thread walking the tree with the same directory
// iterator and reading every file whole. (b) is the walk with quick checks, workers and decoding
// into a counting sink; (c) the whole scan writing the generated airport files, into my_ORBX and
// my_thirdparty emptied beforehand (untimed) as the start-up step empties them before every
// scan. Each benchmark keeps its best run; the last one judges the goals: b / a <= 1.5 and
// c / a <= 4.
#include "airports/addon_scan.h"
#include "airports/airports_globals.h"
#include "app/scan_steps.h"
#include "core/globals.h"
#include "core/log.h"
#include "platform/processor_count.h"
#include "support/airport_scan_sinks.h"
#include "support/bgl_builder.h"
#include "support/parameters_fixture.h"
#include "support/scoped_current_dir.h"
#include "support/temp_folder.h"

#include "bench_goals.h"
#include "bench_main.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>

namespace {

using namespace ksb::test;
namespace fs = std::filesystem;

// The short mode's tree is a tenth: its counts are checked all the same.
const std::size_t kFiles = lf_benchShort() ? 1'000 : 10'000;
constexpr std::uint32_t kSeed = 2026;

class ScanSetup {
public:
    ScanSetup() : current_(work_.path()) {
        gf_openLog(work_.path());
        counts_ = makeBglTree(root_.path(), kFiles, kSeed);
        for (const char* folder : {"output/info", "airports/my_ORBX", "airports/my_thirdparty"}) {
            fs::create_directories(work_.path() / folder);
        }
        workerLimit = static_cast<std::int32_t>(platform::processorCount());
    }
    ~ScanSetup() { gf_closeLog(); }
    const fs::path& root() const { return root_.path(); }
    const fs::path& work() const { return work_.path(); }
    const BglTreeCounts& counts() const { return counts_; }

private:
    ParametersFixture parameters_;
    TempFolder work_;
    ScopedCurrentDir current_;
    TempFolder root_;
    BglTreeCounts counts_;
};

// Made by the first benchmark that needs it, gone before the program's statics are.
ScanSetup& lf_setup() {
    static std::unique_ptr<ScanSetup> setup;
    if (!setup) {
        setup = std::make_unique<ScanSetup>();
        lf_atBenchmarksEnd([] { setup.reset(); });
    }
    return *setup;
}

double bestRead = std::numeric_limits<double>::max();
double bestWalk = std::numeric_limits<double>::max();
double bestScan = std::numeric_limits<double>::max();
std::int64_t airports = 0;
std::int64_t stands = 0;
std::size_t filesRead = 0;
std::size_t generatedFiles = 0;

// The airport files the whole scan wrote.
std::size_t lf_generatedFileCount(const fs::path& work) {
    std::size_t count = 0;
    for (const char* folder : {"airports/my_ORBX", "airports/my_thirdparty"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work / folder)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
    }
    return count;
}

void BM_ReadEveryBglFile(benchmark::State& state) {
    ScanSetup& setup = lf_setup();
    lf_timed(state, bestRead, [&setup] {
        std::size_t bytes = 0;
        std::vector<char> buffer;
        filesRead = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(setup.root())) {
            if (!entry.is_regular_file()) {
                continue;
            }
            ++filesRead;
            std::ifstream in(entry.path(), std::ios::binary);
            buffer.resize(static_cast<std::size_t>(entry.file_size()));
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            bytes += static_cast<std::size_t>(in.gcount());
        }
        benchmark::DoNotOptimize(bytes);
    });
}

void BM_ScanFolderForAirports(benchmark::State& state) {
    ScanSetup& setup = lf_setup();
    lf_timed(state, bestWalk, [&setup] {
        CountingAirportScanSink sink;
        AirportWalkContext context = gf_scanWalkContext();
        context.sink = &sink;
        lf_scanFolderForAirports(setup.root(), context);
        airports = sink.airports.load();
        stands = sink.stands.load();
    });
    state.counters["airports"] = static_cast<double>(airports);
}

void BM_ScanAddonAirports(benchmark::State& state) {
    ScanSetup& setup = lf_setup();
    lf_timedAfter(
        state, bestScan,
        [&setup] {
            // As the start-up step runs the scan: after emptying the folders of the last one.
            for (const char* folder : {"airports/my_ORBX", "airports/my_thirdparty"}) {
                lf_emptyFolder(setup.work() / folder);
            }
        },
        [&setup] {
            std::vector<std::string> folders{setup.root().string()};
            gf_scanAddonAirports(false, folders);
        });
    generatedFiles = lf_generatedFileCount(setup.work());
    state.counters["generated"] = static_cast<double>(generatedFiles);
}

void BM_AirportScanRatios(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(bestRead);
    }
    const BglTreeCounts& counts = lf_setup().counts();
    if (!lf_sidesRan(state, {bestRead, bestWalk, bestScan}) ||
        !lf_countIs(state, filesRead, counts.files, "files read by the read loop") ||
        !lf_countIs(state, static_cast<std::size_t>(airports), counts.airportFiles,
                    "airports decoded") ||
        !lf_countIs(state, generatedFiles, counts.airportFiles, "airport files generated")) {
        return;
    }
    state.counters["walk_per_read"] = bestWalk / bestRead;
    state.counters["scan_per_read"] = bestScan / bestRead;
    state.counters["workerLimit"] = workerLimit.load();
    std::printf("read %.1f ms, walk (b) %.1f ms, scan (c) %.1f ms, workerLimit %d, %zu files, "
                "%lld airports, %lld stands, %llu bytes\n",
                bestRead * 1000.0, bestWalk * 1000.0, bestScan * 1000.0, workerLimit.load(),
                counts.files, static_cast<long long>(airports), static_cast<long long>(stands),
                static_cast<unsigned long long>(counts.bytes));
    lf_printRatioGoal("airport scan (walk, quick check, decode) per raw read", bestWalk / bestRead,
                      1.5);
    lf_printRatioGoal("whole airport scan per raw read", bestScan / bestRead, 4.0);
}

BENCHMARK(BM_ReadEveryBglFile)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Apply(lf_shortRun);
BENCHMARK(BM_ScanFolderForAirports)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Apply(lf_shortRun);
BENCHMARK(BM_ScanAddonAirports)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Apply(lf_shortRun);
BENCHMARK(BM_AirportScanRatios)->Iterations(1);

} // namespace
