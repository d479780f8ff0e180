// The archive update's extraction (lf_extractArchiveEntries, as the update runs it: the entries
// inflated on a thread of their own ahead of the writing) of a generated archive of 2,000
// airport files of about 20 KB, against writing the same bytes to the same paths with
// std::ofstream. Each keeps its best run; the extraction judges the goal: at most 1.5 x the
// baseline (every file is written atomically, a rename each).
#include "support/scoped_current_dir.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"
#include "updates/update_steps.h"
#include "updates/zip_archive.h"

#include "bench_goals.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 2000;
constexpr std::size_t kFileBytes = 20 * 1024;

struct Archive {
    ksb::test::TempFolder folder;
    fs::path zip = folder / "archive.zip";
    std::vector<std::pair<std::string, std::string>> files;

    Archive() {
        ksb::test::ZipWriter writer;
        for (int i = 0; i < kFiles; ++i) {
            const char* kind = i % 3 == 0 ? "stock" : (i % 3 == 1 ? "ORBX" : "thirdparty/Demo");
            const std::string name = fmt::format("archive/{}/A{:04}.xml", kind, i);
            std::string text;
            while (text.size() < kFileBytes) {
                text += fmt::format("<parkpos id=\"S{}\" latitude=\"50.{:06}\" />\n", text.size(),
                                    (i * 7919 + text.size()) % 1000000);
            }
            writer.add(name, text);
            files.emplace_back(name, std::move(text));
        }
        writer.write(zip);
    }
};

Archive& archive() {
    static Archive instance;
    return instance;
}

// A fresh airports folder below a temporary working folder.
struct Work {
    ksb::test::TempFolder folder;
    ksb::test::ScopedCurrentDir cwd{folder.path()};
    Work() {
        for (const char* kind : {"stock", "ORBX", "thirdparty/Demo"}) {
            fs::create_directories(fs::path("airports/archive") / kind);
        }
    }
};

double bestBaseline = std::numeric_limits<double>::max();
double bestExtraction = std::numeric_limits<double>::max();

void BM_UpdateExtractBaselineOfstream(benchmark::State& state) {
    const Archive& a = archive();
    Work work;
    lf_timed(state, bestBaseline, [&a] {
        for (const auto& [name, text] : a.files) {
            std::ofstream out(fs::path("airports") / name, std::ios::binary | std::ios::trunc);
            out << text << '\n';
        }
    });
}

void BM_UpdateExtractArchive(benchmark::State& state) {
    const Archive& a = archive();
    Work work;
    int written = 0;
    lf_timed(state, bestExtraction, [&a, &written] {
        const std::optional<ksb::ZipArchive> zip = ksb::ZipArchive::open(a.zip);
        written = 0;
        lf_extractArchiveEntries(*zip, a.zip, written);
    });
    if (!lf_countIs(state, static_cast<std::size_t>(written), static_cast<std::size_t>(kFiles),
                    "files written") ||
        !lf_sidesRan(state, {bestBaseline})) {
        return;
    }
    state.counters["ratio"] = bestExtraction / bestBaseline;
    lf_printRatioGoal("archive extraction per plain write", bestExtraction / bestBaseline, 1.5);
}

// The baseline runs first; the extraction divides by it.
BENCHMARK(BM_UpdateExtractBaselineOfstream)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(lf_shortRun);
BENCHMARK(BM_UpdateExtractArchive)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Apply(lf_shortRun);

} // namespace
