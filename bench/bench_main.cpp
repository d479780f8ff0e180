// The benchmarks' main: as Google Benchmark's own, but the exit status is 1 when a benchmark
// ended with an error (a side that did not run, a wrong count), so that scripts catch it.
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>>& lf_endWork() {
    static std::vector<std::function<void()>> work;
    return work;
}

class ErrorCountingReporter final : public benchmark::ConsoleReporter {
public:
    explicit ErrorCountingReporter(OutputOptions options) : ConsoleReporter(options) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                ++errors;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    int errors = 0;
};

} // namespace

void lf_atBenchmarksEnd(std::function<void()> work) {
    lf_endWork().push_back(std::move(work));
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Colours only on a terminal: piped output is read by scripts, line by line.
    ErrorCountingReporter reporter(isatty(fileno(stdout)) != 0
                                       ? benchmark::ConsoleReporter::OO_ColorTabular
                                       : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Last registered, first done, as destructors would.
    for (auto it = lf_endWork().rbegin(); it != lf_endWork().rend(); ++it) {
        (*it)();
    }
    benchmark::Shutdown();
    if (reporter.errors != 0) {
        std::fprintf(stderr, "%d benchmark(s) ended with an error\n", reporter.errors);
        return 1;
    }
    return 0;
}
