// gf_readExtTextFileToStringVector on a generated 1 MiB text of 20,000 lines in every encoding,
// against reading the same 8-bit file with std::getline. Each reader judges its time as a ratio
// to that baseline (goals: 8-bit and UTF-8 with mark 1.2, UTF-16 2.5).
#include "core/text_file.h"
#include "platform/utf_conversion.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include "bench_goals.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLines = 20'000;
// 1 MiB split over 20,000 lines gives 52 bytes per line, CRLF included.
constexpr std::size_t kBytes = 1 << 20;

// Prepends the byte order mark for the requested order, then writes each UTF-16 unit as two bytes:
// high byte first for big-endian, low byte first for little-endian. A unit 0x1234, for example,
// becomes 12 34 or 34 12.
std::string utf16Bytes(const std::string& utf8, bool bigEndian) {
    const std::u16string units = win32::Utf8ToUtf16(utf8);
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Two bytes for the mark plus two per unit, so the loop never reallocates.
    out.reserve(2 + units.size() * 2);
    for (const char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// aircraft.cfg-like lines with a few non-ASCII characters, CRLF ends, 1 MiB in all.
std::string makeText() {
    const std::size_t perLine = kBytes / kLines; // with "\r\n"
    std::string text;
    text.reserve(kBytes);
    for (std::size_t i = 0; i < kLines; ++i) {
        std::string line = fmt::format("title=Z\xC3\xBCrich Airways A320-214 {:05} livery", i);
        // Every line but the last is padded with 'x' to 50 bytes. The last line takes the
        // remainder, so the total is exactly kBytes: 1,048,576 − 19,999 × 52 − 2 = 8,626 bytes
        // before its CRLF.
        const std::size_t want = i + 1 == kLines ? kBytes - text.size() - 2 : perLine - 2;
        line.resize(want, 'x');
        text += line;
        text += "\r\n";
    }
    return text;
}

// Members are initialized in declaration order, so folder exists before the four paths are built
// from it.
struct Files {
    ksb::test::TempFolder folder;
    fs::path ansi = folder / "ansi.cfg";
    fs::path utf8Mark = folder / "utf8.cfg";
    fs::path utf16le = folder / "utf16le.cfg";
    fs::path utf16be = folder / "utf16be.cfg";

    Files() {
        const std::string text = makeText();
        ksb::test::writeBytes(ansi, text);
        // The same text behind the three-byte UTF-8 mark.
        ksb::test::writeBytes(utf8Mark, "\xEF\xBB\xBF" + text);
        ksb::test::writeBytes(utf16le, utf16Bytes(text, false));
        ksb::test::writeBytes(utf16be, utf16Bytes(text, true));
    }
};

// The files are generated once, on first use, and every benchmark reuses them.
Files& files() {
    static Files instance;
    return instance;
}

// Written by BM_Getline8Bit and read by every reader. If the baseline did not run, it stays 0 and
// the readers report an error instead of a ratio.
double baselineNanoseconds = 0.0;

// Measures the wall time of the whole iteration loop with its own clock and returns the mean per
// iteration in nanoseconds.
template <class Read> double timedLoop(benchmark::State& state, Read read) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        read();
    }
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(state.iterations());
}

void BM_Getline8Bit(benchmark::State& state) {
    const fs::path path = files().ansi;
    baselineNanoseconds = timedLoop(state, [&] {
        // A fresh stream per iteration, so each run reopens and rereads the whole file.
        std::ifstream in(path);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
        if (lines.size() != kLines) {
            state.SkipWithError("the baseline read the wrong number of lines");
        }
        benchmark::DoNotOptimize(lines.data());
    });
    // Counts the text's 1 MiB per run; the UTF-16 readers are counted the same way, whatever their
    // file's encoded size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

void readerBenchmark(benchmark::State& state, const fs::path& path, const char* name,
                     double bar) {
    const double ns = timedLoop(state, [&] {
        std::vector<std::string> lines;
        // Either a failed read or a line count other than 20,000 counts as an error.
        if (!gf_readExtTextFileToStringVector(path, lines) || lines.size() != kLines) {
            state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(lines.data());
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
    if (state.error_occurred()) {
        return;
    }
    if (baselineNanoseconds <= 0.0) {
        state.SkipWithError("the baseline did not run");
        return;
    }
    // For example, a reader taking 1.5 ms against a 1.25 ms baseline gives a ratio of 1.2, exactly
    // the 8-bit bar.
    state.counters["ratio"] = ns / baselineNanoseconds;
    lf_printRatioGoal(fmt::format("text reading, {}, per getline", name),
                      ns / baselineNanoseconds, bar);
}

void BM_Read8Bit(benchmark::State& state) {
    readerBenchmark(state, files().ansi, "8-bit", 1.2);
}
void BM_ReadUtf8WithMark(benchmark::State& state) {
    readerBenchmark(state, files().utf8Mark, "UTF-8 with mark", 1.2);
}
void BM_ReadUtf16LE(benchmark::State& state) {
    readerBenchmark(state, files().utf16le, "UTF-16 LE", 2.5);
}
void BM_ReadUtf16BE(benchmark::State& state) {
    readerBenchmark(state, files().utf16be, "UTF-16 BE", 2.5);
}

// The baseline runs first; the others divide by it. Fixed iterations: a benchmark whose
// iterations are estimated runs more than once, and would print its goal line each time.
BENCHMARK(BM_Getline8Bit)->Unit(benchmark::kMicrosecond)->Iterations(200)->Apply(lf_shortRun);
BENCHMARK(BM_Read8Bit)->Unit(benchmark::kMicrosecond)->Iterations(200)->Apply(lf_shortRun);
BENCHMARK(BM_ReadUtf8WithMark)->Unit(benchmark::kMicrosecond)->Iterations(200)->Apply(lf_shortRun);
BENCHMARK(BM_ReadUtf16LE)->Unit(benchmark::kMicrosecond)->Iterations(200)->Apply(lf_shortRun);
BENCHMARK(BM_ReadUtf16BE)->Unit(benchmark::kMicrosecond)->Iterations(200)->Apply(lf_shortRun);

} // namespace
