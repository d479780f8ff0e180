/*
 * Turns the last planned stand-to-fill entry into a static aircraft and its queued creation
 * request, one entry per call of gf_createStaticParked. The entry is refused when a live aircraft
 * parks on or moves into its stand or a neighbour stand, when the stand record is missing, when
 * lf_nextStaticKey finds no free key or when no livery matches. Keys are tracked by scanning both
 * trafficState.statics and trafficState.staticCreations, and trafficState.staticKeyCounter makes
 * them rotate rather than reuse the lowest. The request is built only after the livery match has
 * run on the aircraft, and both share the same flight key.
 */
#include "traffic/parking/static_creation.h"

#include "airports/park_airport_state.h"
#include "catalogue/catalogue.h"
#include "core/geodesy.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/time_of_week.h"
#include "traffic/handover/aircraft_index.h"
#include "traffic/conflicts/conflicts.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

namespace {

using StaticKeysHeld = std::bitset<ksb::kLastStaticKey + 1>;

// A key is held from its request until its aircraft is erased.
StaticKeysHeld lf_staticKeysHeld() {
    // Indexed by key; with kLastStaticKey + 1 bits the key 9999 fits and bit 0 stays unused.
    StaticKeysHeld held;
    for (const AiAircraft& aircraft : trafficState.statics) {
        // Larger keys, such as live hexids, lie outside the bitset, where set would throw
        // std::out_of_range.
        if (aircraft.flightKey <= ksb::kLastStaticKey) {
            held.set(aircraft.flightKey);
        }
    }
    // A queued request holds its key as well, even when no aircraft record carries it.
    for (const AiCreateRequest& request : trafficState.staticCreations) {
        if (request.flightKey <= ksb::kLastStaticKey) {
            held.set(request.flightKey);
        }
    }
    return held;
}

// The next free key after the last one given, wrapping from 9999 to 1; 0 when all are held.
std::uint32_t lf_nextStaticKey() {
    const StaticKeysHeld held = lf_staticKeysHeld();
    std::uint32_t key = trafficState.staticKeyCounter;
    // At most kLastStaticKey tries, so each key 1..9999 is visited once. With the counter at 9999
    // the first try is 1; with the counter at 5, key 6 held and 7 free, 7 is returned.
    for (std::uint32_t tried = 0; tried < ksb::kLastStaticKey; ++tried) {
        key = key >= ksb::kLastStaticKey ? 1 : key + 1;
        if (!held.test(key)) {
            // The counter moves only when a key is given, so after a 0 it stays where it was.
            trafficState.staticKeyCounter = key;
            return key;
        }
    }
    return 0;
}

bool lf_parksOrMovesIn(const LiveAircraft& aircraft) {
    // An aircraft with stand id 0 never refuses a static entry.
    return aircraft.standId != 0 && (aircraft.phase == FlightPhase::parked ||
                                     aircraft.phase == FlightPhase::movingToAdjacentStand);
}

// A static aircraft would stand in the live one or touch its wings. Without the stand in the
// table only the stand itself can be tested.
bool lf_refusedByLiveAircraft(const StandToFill& entry, const ParkPosition* stand) {
    for (const LiveAircraft& aircraft : trafficState.live) {
        if (!lf_parksOrMovesIn(aircraft)) {
            continue;
        }
        // This test needs no stand record, so it still runs for a stand id missing from the table.
        if (aircraft.standId == entry.standId) {
            if (LOG.value()) {
                gf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} standing here",
                                   gf_standLogName(entry.standId), entry.callsign,
                                   aircraft.callsign));
            }
            return true;
        }
        // The neighbour test needs the stand's adjacency list, so a null stand skips it.
        if (stand != nullptr &&
            std::find(stand->adjacentStandIds.begin(), stand->adjacentStandIds.end(),
                      aircraft.standId) != stand->adjacentStandIds.end()) {
            if (LOG.value()) {
                gf_log(fmt::format(
                    "{:8}: no static parking for {}, live aircraft {} is adjacent at {}, "
                    "possibly colliding",
                    gf_standLogName(entry.standId), entry.callsign, aircraft.callsign,
                    gf_standLogName(aircraft.standId)));
            }
            return true;
        }
    }
    return false;
}

AiAircraft lf_staticAircraftOf(const StandToFill& entry, const ParkPosition& stand,
                               std::uint32_t key) {
    Flight flight;
    flight.airline = entry.airline;
    flight.type = entry.type;
    flight.registration = entry.registration;
    // The callsign as received stays in firstReceivedCallsign, which lf_checkSameIdentity and the
    // renewal compare against.
    flight.callsign = ksb::lf_staticCallsign(entry, key);
    flight.firstReceivedCallsign = entry.callsign;
    flight.coupledCallsign = entry.coupledCallsign;
    flight.category = static_cast<AircraftCategory>(gf_typeCategory(entry.type));
    flight.halfWingSpan = gf_wingspanOfType(entry.type);
    flight.flightKey = key;
    AiAircraft aircraft{flight};
    // A learned entry has no hexid; only one above 10000 counts.
    aircraft.trafficValue = entry.fromParkTraffic ? entry.flightId : 0;
    aircraft.creatorFlag = entry.fromParkTraffic;
    aircraft.stays = entry.stays;
    // The entry's sortKey is counted back from now in half hours, so parkedAt feeds the average
    // fit that parked_shares shows.
    aircraft.parkedAt = gf_halfHoursBefore(dayHalfHourNow.load(), entry.sortKey);
    aircraft.standId = stand.standId;
    aircraft.standLatitude = stand.latitude;
    aircraft.standLongitude = stand.longitude;
    aircraft.standHeading = stand.heading;
    // State 1: waiting for the simulator to create it.
    aircraft.state = LiveState::creationRequested;
    return aircraft;
}

AiCreateRequest lf_staticRequestOf(const AiAircraft& aircraft) {
    AiCreateRequest request;
    SIMCONNECT_DATA_INITPOSITION& init = request.initPosition;
    init.Latitude = aircraft.standLatitude;
    init.Longitude = aircraft.standLongitude;
    // Altitude 0 together with OnGround 1 sets the aircraft on the ground at the stand point.
    init.Altitude = 0.0;
    init.Pitch = 0.0;
    init.Bank = 0.0;
    // The stand heading is kept in radians; the simulator takes degrees.
    init.Heading = aircraft.standHeading * kDegreesPerRadian;
    init.OnGround = 1;
    init.Airspeed = 0;
    request.callsign = aircraft.callsign;
    request.liveryTitle = aircraft.liveryTitle;
    request.flightKey = aircraft.flightKey;
    return request;
}

} // namespace

namespace ksb {

void gf_createStaticParked() {
    std::vector<StandToFill>& plan = trafficState.standsToFill;
    // Nothing is taken from the plan when there is no stand table or the plan is empty.
    if (gf_parkAirportState().stands.empty() || plan.empty()) {
        return;
    }
    // Consumed whatever becomes of it.
    const StandToFill entry = std::move(plan.back());
    plan.pop_back();
    const ParkPosition* stand = gf_findStandById(entry.standId);
    if (lf_refusedByLiveAircraft(entry, stand)) {
        return;
    }
    // The live-aircraft check comes first, so a missing stand still logs a live aircraft standing
    // on that id.
    if (stand == nullptr) {
        gf_log(fmt::format("stand with id {} not found", entry.standId));
        return;
    }
    const std::uint32_t key = lf_nextStaticKey();
    if (key == 0) {
        gf_logLine("no free static key");
        return;
    }
    AiAircraft aircraft = lf_staticAircraftOf(entry, *stand, key);
    // With no livery the aircraft is dropped without being stored, so its key counts as free again
    // on the next scan.
    if (!gf_matchParkedLivery(aircraft, *stand)) {
        return;
    }
    // Queued first, then appended, both with the same key, so the key stays held from here until
    // the aircraft is erased.
    trafficState.staticCreations.push_back(lf_staticRequestOf(aircraft));
    gf_appendStatic(std::move(aircraft));
}

} // namespace ksb
