// gf_readDbase of a generated dbase.xml with 200,000 "db" elements. Budget: 2 s on one core.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "support/catalogue_fixtures.h"

#include "bench_goals.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <limits>
#include <string>

namespace {

using namespace ksb::test;

// Builds a dbase specification of nine aircraft types spread over the categories and 200,000
// records, writes it as dbase.xml in a working folder, then times gf_readDbase over three
// iterations and keeps the best run. After timing, the record count is read from aircraftDatabase
// and the catalogue is reset; the count must equal kRecords before the goal line of at most 2000
// ms is printed.
constexpr int kRecords = 200'000;

DbaseSpec makeDbase() {
    DbaseSpec spec;
    const char* types[] = {"A319", "A320", "A321", "B738", "B744", "C172", "C25A", "EC35", "F16"};
    for (const char* type : types) {
        spec.aircrafts.push_back(type);
    }
    spec.large = {"A319", "A320", "A321", "B738"};
    spec.heavy = {"B744"};
    spec.buzjet = {"C25A"};
    spec.rotorcraft = {"EC35"};
    spec.highPerformance = {"F16"};
    spec.cargoTypes = {"B744"};
    spec.similar = {{"A319", "A320", "A321"}};
    spec.icaoAirlines = {"DLH", "BAW"};
    spec.cargoOperators = {"FDX"};
    spec.publishers = {"Aerosoft,AS"};
    spec.wingspans = {{"A320", "35.8"}, {"B744", "64.4"}};
    spec.records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Record i gets the name R plus its index padded to seven digits (42 gives "R0000042"),
        // DLH on even i and BAW on odd, the types in turn (i = 10 gives A319), FDX on every third
        // record and the last field true on every fifth.
        spec.records.push_back({fmt::format("R{:07}", i), i % 2 == 0 ? "DLH" : "BAW",
                                types[static_cast<std::size_t>(i) % std::size(types)],
                                i % 3 == 0 ? "FDX" : "", i % 5 == 0});
    }
    return spec;
}

void BM_ReadDbase(benchmark::State& state) {
    WorkingFolder work;
    writeDbaseXml(makeDbase());
    double best = std::numeric_limits<double>::max();
    lf_timed(state, best, [] {
        gf_readDbase();
        benchmark::DoNotOptimize(aircraftDatabase.dbaseRecords.size());
    });
    const std::size_t records = aircraftDatabase.dbaseRecords.size();
    state.counters["records"] = static_cast<double>(records);
    gf_resetCatalogueForTests();
    if (!lf_countIs(state, records, static_cast<std::size_t>(kRecords), "records read")) {
        return;
    }
    lf_printAtMostGoal("dbase.xml of 200,000 records", best * 1000.0, 0, 2000.0, "ms");
}
BENCHMARK(BM_ReadDbase)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->Apply(lf_shortRun);

} // namespace
