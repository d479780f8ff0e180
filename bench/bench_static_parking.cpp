// The static parking's two calculations on a generated park airport, without the parked-traffic
// fetch: stands in rows 80 m apart, each the neighbour of the stands beside it, about 20 learned
// options each spread over the week; parking_percentage 30; a third of the stands held by static
// aircraft (100 at 300 stands) and 40 parked live aircraft per 300 stands. The tick waits for a
// whole calculation, so the budget is 50 ms each on one core. Releases and the controls go to
// nobody, so every run does the same work.
// Run by hand: ksby_bench --benchmark_filter=StaticParking
#include "airports/park_airport_state.h"
#include "core/clock.h"
#include "core/geodesy.h"
#include "core/globals.h"
#include "core/parameters.h"
#include "core/random_engine.h"
#include "core/time_of_week.h"
#include "traffic/parking/static_parking.h"
#include "traffic/traffic_state.h"

#include "bench_goals.h"
#include "bench_timing.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The ceiling in milliseconds is only reported: it goes into the budget_ms counter and is the bar
// of the goal line printed after the runs.
constexpr double kStaticParkingBudgetMilliseconds = 50.0;
// Stands per row: stand i sits in row i / 20 and column i % 20, so 300 stands make 15 rows and 100
// stands make 5.
constexpr std::size_t kStaticParkingColumns = 20;
constexpr double kStaticParkingSpacingMetres = 80.0;
constexpr int kStaticParkingOptions = 20;
const Position kStaticParkingCorner{51.47, -0.45};
// The simulated now: BM_StaticParking sets it as dayHalfHourNow, and each static aircraft's
// parkedAt is counted back from it.
constexpr DayHalfHour kStaticParkingNow = gf_packDayHalfHour(3, 20);

// Best run times in seconds, kept across the benchmark's runs. The first index is 1 for 300 stands
// and 0 for any other count; the second index is 1 for the renewal. Each starts at the largest
// double, so the first measured run replaces it.
double bestStaticParking[2][2] = {
    {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
    {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};

// Turns the stand index into a grid position. The row and column times 80 m are converted to
// nautical miles, then divided by 60 to give degrees, since a degree spans 60 nautical miles. The
// east step is further divided by 0.62. For example, index 45 gives row 2 and column 5, so the
// stand lies 160 m north and 400 m east of the corner before conversion.
Position lf_staticParkingPoint(std::size_t index) {
    const double north = static_cast<double>(index / kStaticParkingColumns) *
                         kStaticParkingSpacingMetres * kNMPerMetre / 60.0;
    const double east = static_cast<double>(index % kStaticParkingColumns) *
                        kStaticParkingSpacingMetres * kNMPerMetre / 60.0 / 0.62;
    return Position{kStaticParkingCorner.latitude + north, kStaticParkingCorner.longitude + east};
}

// Rebuilds the park airport's stands and the traffic state's static and live lists from nothing.
// The fixed seed gives the same days and slots on every call, so each run fills identical data.
void lf_staticParkingFill(std::size_t standCount) {
    std::mt19937 random(20260101);
    std::vector<ParkPosition>& stands = gf_parkAirportState().stands;
    stands.clear();
    stands.reserve(standCount);
    for (std::size_t i = 0; i < standCount; ++i) {
        const Position at = lf_staticParkingPoint(i);
        std::vector<StandObservation> options;
        for (int n = 0; n < kStaticParkingOptions; ++n) {
            StandObservation o;
            o.airline = n % 2 == 0 ? "BAW" : "EZY";
            o.type = n % 3 == 0 ? "A321" : "A320";
            o.callsign = "C" + std::to_string(i) + "_" + std::to_string(n);
            o.registration = "R" + std::to_string(i) + "_" + std::to_string(n);
            // The day falls in 1..7 and the first half-hour slot in 0..43, both drawn from the
            // seeded generator.
            o.day = 1 + static_cast<std::int32_t>(random() % 7);
            const std::size_t first = random() % 44;
            for (std::size_t slot = first; slot < first + 1 + random() % 4; ++slot) {
                o.halfHours.set(slot);
            }
            o.sequenceNumber = static_cast<std::uint32_t>(n + 1);
            o.learned = true;
            options.push_back(std::move(o));
        }
        ParkPosition& stand =
            stands.emplace_back(std::move(options), "S" + std::to_string(i), at.latitude,
                                at.longitude, 0.0, 30.0, false, false, false);
        // Ids start at 1, so stand i has id i + 1; the adjacency lists built below are made of
        // these ids.
        stand.standId = static_cast<std::uint32_t>(i + 1);
    }
    // Links each stand only to its left and right neighbours within its own row. Column 0 has no
    // left neighbour, and the row's last column and the very last stand have no right one. With 20
    // columns, stand 19 links only to stand 18, and stand 20 links only to stand 21.
    for (std::size_t i = 0; i < standCount; ++i) {
        if (i % kStaticParkingColumns != 0) {
            stands[i].adjacentStandIds.push_back(stands[i - 1].standId);
        }
        if ((i + 1) % kStaticParkingColumns != 0 && i + 1 < standCount) {
            stands[i].adjacentStandIds.push_back(stands[i + 1].standId);
        }
    }

    // Static aircraft on every third stand, half of them the stand's first option; parked live
    // aircraft on stands between them.
    trafficState.statics.clear();
    trafficState.live.clear();
    // Statics stand at indices 0, 3, 6 and so on. 300 stands give 100 statics, the last on stand
    // 297; 100 stands give 33.
    const std::size_t staticCount = standCount / 3;
    for (std::size_t s = 0; s < staticCount; ++s) {
        const std::size_t i = s * 3;
        const StandObservation& first = stands[i].observations.front();
        AiAircraft a;
        a.airline = first.airline;
        a.type = first.type;
        // Even-numbered statics carry the stand's first learned callsign and registration.
        // Odd-numbered ones carry X and G-X names, which no option uses.
        a.firstReceivedCallsign = s % 2 == 0 ? first.callsign : "X" + std::to_string(s);
        a.callsign = a.firstReceivedCallsign + "*";
        a.registration = s % 2 == 0 ? first.registration : "G-X" + std::to_string(s);
        a.flightKey = static_cast<std::uint32_t>(s + 1);
        a.objectId = 5000 + static_cast<std::uint32_t>(s);
        a.state = LiveState::inSimulator;
        a.standId = stands[i].standId;
        a.standLatitude = stands[i].latitude;
        a.standLongitude = stands[i].longitude;
        // parkedAt lies 0 to 8 half-hours before now, cycling with s % 9.
        a.parkedAt = gf_halfHoursBefore(kStaticParkingNow, static_cast<std::int64_t>(s % 9));
        trafficState.statics.push_back(std::move(a));
    }
    // Integer division: 300 stands give 40 live aircraft and 100 stands give 13. Their stands have
    // index l * 3 + 1, which is never a multiple of 3, so they never share a stand with a static.
    const std::size_t liveCount = standCount * 40 / 300;
    for (std::size_t l = 0; l < liveCount; ++l) {
        const std::size_t i = l * 3 + 1;
        LiveAircraft a;
        a.airline = "DLH";
        a.type = "A320";
        a.callsign = "DLH" + std::to_string(l);
        a.registration = "D-L" + std::to_string(l);
        a.flightKey = 20000 + static_cast<std::uint32_t>(l);
        a.objectId = 9000 + static_cast<std::uint32_t>(l);
        a.state = LiveState::inSimulator;
        a.setPhase(FlightPhase::parked);
        a.standId = stands[i].standId;
        a.standChecked = true;
        // Arrival times are spread over the last 0 to 59 minutes.
        a.atStandSince = ksb::gf_clock().steadyNow() - std::chrono::minutes(l % 60);
        stands[i].occupied = true;
        trafficState.live.push_back(std::move(a));
    }
}

// range(0): the stands; range(1): 0 the first calculation, 1 the renewal.
void BM_StaticParking(benchmark::State& state) {
    const auto standCount = static_cast<std::size_t>(state.range(0));
    const bool renewal = state.range(1) != 0;
    // The traffic mutex stays held through the fill, every timed run and the cleanup.
    std::lock_guard traffic(trafficState.trafficMutex);
    LOG.setRaw(false);
    WEEK.setRaw(false);
    RT_PARKTRAFFIC_ONLY.setRaw(false);
    INITIAL_LOAD_ONLY.setRaw(false);
    PARK_SOFT.setRaw(true);
    parking_percentage.setRaw(30);
    dayHalfHourNow = kStaticParkingNow;
    // A fixed seed is set for the calculation's random choices and is lifted again at the end.
    gf_setRandomSeedForTests(7);
    // The fill happens once, before the timing. The untimed warm-up and every one of the 50 timed
    // runs each start from whatever the run before them left in the traffic state.
    lf_staticParkingFill(standCount);
    gf_parkAirportState().parkAirportLoaded = true;
    trafficState.linkServices = {};
    trafficState.feedServices = {};

    // For example, 300 stands with the renewal select bestStaticParking[1][1], while 100 stands
    // with the first calculation select [0][0].
    double& best = bestStaticParking[standCount == 300 ? 1 : 0][renewal ? 1 : 0];
    std::size_t planned = 0;
    lf_timed(state, best, [&] {
        if (renewal) {
            ksb::gf_adjustStaticParking(false);
        } else {
            ksb::gf_calculateStaticParking();
        }
        // Only the last run's plan size survives to the counters.
        planned = trafficState.standsToFill.size();
    });
    state.counters["planned"] = static_cast<double>(planned);
    state.counters["removals"] = static_cast<double>(trafficState.adjustments.size());
    state.counters["budget_ms"] = kStaticParkingBudgetMilliseconds;
    // An empty plan marks the run as failed and suppresses the goal line, because such a time
    // measured no real work.
    if (planned == 0) {
        state.SkipWithError("the calculation planned no stand");
    } else {
        // best is held in seconds, so multiplying by 1000 gives the milliseconds that the goal
        // compares with.
        lf_printAtMostGoal(fmt::format("static parking, {} at {} stands",
                                       renewal ? "renewal" : "first calculation", standCount),
                           best * 1000.0, 2, kStaticParkingBudgetMilliseconds, "ms");
    }
    // Leaves the globals empty and the park airport unloaded, so the next benchmark starts from
    // nothing.
    trafficState.standsToFill.clear();
    trafficState.adjustments.clear();
    trafficState.stayers.clear();
    trafficState.statics.clear();
    trafficState.live.clear();
    gf_parkAirportState().stands.clear();
    gf_parkAirportState().parkAirportLoaded = false;
    gf_setRandomSeedForTests(std::nullopt);
}
// Manual time: only the intervals reported by lf_timed count, not the fill or the cleanup.
BENCHMARK(BM_StaticParking)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({300, 0})
    ->Args({300, 1})
    ->UseManualTime()
    ->Iterations(50)
    ->Apply(lf_shortRun);

} // namespace
