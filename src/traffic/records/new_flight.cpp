/*
 * Turns the first feed record of an unknown flight into a live aircraft, and works out how many
 * static aircraft the park airport's stands call for. lf_newFlight repairs the type from the
 * aircraft database, then filters by category switch and by altitude. lf_createLiveAircraft then
 * builds the Flight with gf_flightFromFeed and adds the category, key, turn rate, climb limit and
 * push speed before appending it. lf_altitudePlausible also serves lf_appendToAircraft for
 * aircraft still in state new.
 */
#include "traffic/records/new_flight.h"

#include "airports/park_airport_state.h"
#include "catalogue/catalogue.h"
#include "core/geodesy.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "traffic/handover/aircraft_index.h"
#include "traffic/records/category_tables.h"
#include "traffic/traffic_state.h"

#include <cmath>
#include <string>
#include <utility>

namespace {

// Against -1000 ft, every altitude above 0 lies more than 120 ft away, so with no park airport
// every record passes the altitude check.
constexpr double kNoParkAirportElevation = -1000.0; // feet
constexpr double kAltitudeMargin = 120.0;           // feet
constexpr double kHighAltitude = 10000.0;           // feet

} // namespace

Flight gf_flightFromFeed(const LiveFlight& record) {
    Flight flight;
    // Only the FlightIdentity part of the record is assigned; the remaining fields are filled
    // below or by the creator.
    static_cast<FlightIdentity&>(flight) = record;
    flight.halfWingSpan = gf_wingspanOfType(flight.type);
    const CategoryValues& values = gf_categoryValues(gf_typeCategory(flight.type));
    // The variation is applied in degrees and the result is then turned into radians. For a Large
    // aircraft, -6.0 becomes -6.15 or -5.85 degrees.
    flight.rotationPitch = gf_randomVariation(values.rotationPitch, 2.5) * kRadiansPerDegree;
    flight.climbPitch = gf_randomVariation(values.climbPitch, 5.0) * kRadiansPerDegree;
    flight.flarePitchTicks = values.flareTicks;
    flight.derotationTicks = values.derotationTicks;
    flight.rotationTicks = values.rotationTicks;
    flight.climbPitchTicks = values.pitchTransitionTicks;
    return flight;
}

bool lf_altitudePlausible(const LiveFlight& record) {
    // Example: with a park elevation of 300 ft, a record at 380 ft lies 80 ft away and is refused,
    // while one at 450 ft passes.
    if (record.altitude >= kHighAltitude || record.altitude <= 0.0) {
        return true;
    }
    const ksb::ParkAirportState& park = gf_parkAirportState();
    const double reference = park.parkAirportLoaded ? park.altitude : kNoParkAirportElevation;
    return std::fabs(record.altitude - reference) > kAltitudeMargin;
}

bool lf_newFlight(LiveFlight& record) {
    if (record.type.empty()) {
        // When the record has no type, its type comes from the registration. If the type is still
        // unknown, that lookup is tried again, and an empty answer drops the record.
        record.type = gf_dbaseTypeOfReg(record.registration);
    }
    if (!gf_isKnownType(record.type)) {
        std::string repaired = gf_dbaseTypeOfReg(record.registration);
        if (repaired.empty()) {
            return false;
        }
        record.type = std::move(repaired);
    }
    // A record whose category is switched off, or whose altitude sits implausibly near the field,
    // is dropped before anything is created.
    if (!gf_categorySwitchedOn(static_cast<AircraftCategory>(gf_typeCategory(record.type))) ||
        !lf_altitudePlausible(record)) {
        return false;
    }
    // The coupling state starts fresh for every new aircraft.
    record.firstReceivedCallsign = record.callsign;
    record.coupledCallsign.clear();
    record.coupledSearchDone = false;
    lf_createLiveAircraft(record);
    return true;
}

void lf_createLiveAircraft(LiveFlight& record) {
    Flight flight = gf_flightFromFeed(record);
    // The category is taken from the type that may have been repaired above, matching the one
    // gf_flightFromFeed used.
    const int category = gf_typeCategory(record.type);
    const CategoryValues& values = gf_categoryValues(category);
    flight.category = static_cast<AircraftCategory>(category);
    flight.flightKey = record.flightId;
    flight.baseTurnRate = values.turnRate * kRadiansPerDegree;
    flight.turnRate = flight.baseTurnRate;
    flight.climbLimit = values.climbLimit;
    flight.pushSpeed = values.pushSpeed;
    gf_appendLive(LiveAircraft(gf_positionSampleOf(record), flight, record.timeStamp));
}

std::int64_t gf_wantedStaticCount() {
    const auto stands = static_cast<std::int64_t>(gf_parkAirportState().stands.size());
    const std::int64_t percentage = parking_percentage.value();
    std::int64_t wanted = 1;
    // A single stand always gives 1. With 2 or 3 stands and a percentage below 50, the result is
    // also 1. Otherwise the value is rounded: 20 stands at 35% give (700 + 50) / 100 = 7, and 3
    // stands at 50% give 2. No stands gives 1 below 50% and 0 from 50%.
    if (stands != 1 && (stands > 3 || percentage >= 50)) {
        wanted = (percentage * stands + 50) / 100; // halves away from zero; both are >= 0
    }
    // The target is shown in the window's statistics region, which is invalidated so that it is
    // redrawn.
    mainWindow.staticTarget = static_cast<std::int32_t>(wanted);
    gf_invalidate(kStatisticsRegion);
    return wanted;
}
