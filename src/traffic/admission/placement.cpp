// Placement of an admitted aircraft: its livery, its first phase, a stand when it stands still at
// the park airport, its position block, and its place among the waiting keys.
#include "traffic/admission/admission.h"

#include "airports/park_airport_state.h"
#include "catalogue/unmatched_flights.h"
#include "core/clock.h"
#include "core/geodesy.h"
#include "core/globals.h"
#include "traffic/stands/free_stand.h"
#include "traffic/admission/make_place.h"
#include "traffic/motion/motion.h"
#include "traffic/admission/position_block.h"
#include "traffic/stands/stand_options.h"
#include "traffic/stands/stand_table.h"
#include "traffic/stands/stand_taking.h"
#include "traffic/traffic.h"
#include "traffic/traffic_state.h"

#include <cstdint>
#include <deque>
#include <string>

namespace {

// The distance from the park airport's reference point within which a ground flight may be given a
// stand.
constexpr double kPlaceParkAirportReachNm = 5.0;
constexpr double kPlaceStandingSpeedKnots = 5.0;
// 35 metres: the farthest the last queued sample may lie from the first for a flight not yet
// marked repeated to still count as standing.
constexpr double kPlaceStandingDriftNm = 35.0 / kMetresPerNM;
// 55 metres: the search radius for a free stand around the flight's position.
constexpr double kPlaceStandReachNm = 55.0 / kMetresPerNM;

// The outcome of the stand search: none leaves the flight to taxi, taken parks it, hold drops its
// first sample and waits, and drop erases it.
enum class PlacementStandChoice { none, taken, hold, drop };

// A repeated second position means the flight stands: the first counts as repeated too.
void lf_markRepeatedStart(std::deque<PositionSample>& samples) {
    if (samples.size() > 1 && samples[1].repeated) {
        samples[0].repeated = true;
        samples[0].groundSpeed = 0.0;
        samples[1].groundSpeed = 0.0;
        if (samples.size() > 2 && samples[2].repeated) {
            samples[2].groundSpeed = 0.0;
        }
    } else {
        samples[0].repeated = false;
    }
}

// Asks each live aircraft in turn until one answers; the stand is refused when the rule objected.
template <class Rule>
bool lf_standRuleAllows(Rule& rule, LiveAircraft& newcomer, std::uint32_t standId,
                        std::uint32_t neighbourId) {
    // allowed starts true; only a rule that objects clears it, and a true return from the rule
    // ends the walk.
    ksb::StandRuleContext context{standId, neighbourId, newcomer, true};
    std::vector<LiveAircraft>& live = trafficState.live;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (rule(context, live[i])) {
            break;
        }
    }
    return context.allowed;
}

bool lf_placementStandRefused(LiveAircraft& aircraft, const ParkPosition& stand) {
    if (ksb::lf_standKeptForUser(stand)) {
        return true;
    }
    ksb::TrafficHooks& hooks = trafficState.hooks;
    // Neighbour id 0 here: the same-callsign rule looks only at the wanted stand itself.
    if (!lf_standRuleAllows(hooks.sameCallsignWantsStand, aircraft, stand.standId, 0)) {
        return true;
    }
    for (const std::uint32_t neighbourId : stand.adjacentStandIds) {
        if (!lf_standRuleAllows(hooks.adjacentStandConflict, aircraft, stand.standId,
                                neighbourId)) {
            return true;
        }
    }
    return false;
}

void lf_parkOnFoundStand(LiveAircraft& aircraft, ParkPosition& stand) {
    // Static aircraft on the stand and on touching neighbours are cleared before the live aircraft
    // takes the stand.
    ksb::lf_makePlaceFor(aircraft, stand);
    std::deque<PositionSample>& samples = aircraft.samples;
    samples.front().repeated = true;
    samples.front().groundSpeed = 0.0;
    ksb::lf_takeStand(aircraft, stand);
    aircraft.setPhase(FlightPhase::parked);
    stand.occupied = true;
    aircraft.atStandSince = ksb::gf_clock().steadyNow();
    aircraft.standWaitTimers = {};
    lf_markCargoStand(aircraft);
    ksb::gf_keepCurrentSample(aircraft);
    // After gf_keepCurrentSample, the front sample is moved onto the stand's point, and the stand
    // heading is converted from radians to degrees for the track field.
    samples.front().latitude = stand.latitude;
    samples.front().longitude = stand.longitude;
    samples.front().track = stand.heading * kDegreesPerRadian;
    const DayHalfHour now = dayHalfHourNow.load();
    if (lf_addRealOption(stand.standId, aircraft, false, now, false)) {
        lf_markLastLearned(now, aircraft.flightKey, true);
    }
    trafficState.hooks.checkMaxPark(1);
}

// A flight on the ground near the park airport that stands still takes a free stand there.
PlacementStandChoice lf_standForStandingFlight(LiveAircraft& aircraft) {
    const ksb::ParkAirportState& park = gf_parkAirportState();
    const std::deque<PositionSample>& samples = aircraft.samples;
    const PositionSample& first = samples.front();
    const Position parkAirport{trafficState.parkAirport.lat, trafficState.parkAirport.lon};
    // No stand is given when the park airport is not loaded, has no stands, or the first sample
    // lies more than 5 NM from it.
    if (!park.parkAirportLoaded.load() || park.stands.empty() ||
        gf_distanceNM(ksb::gf_samplePosition(first), parkAirport) > kPlaceParkAirportReachNm) {
        return PlacementStandChoice::none;
    }
    Position at = ksb::gf_samplePosition(first);
    if (!first.repeated) {
        // A first sample that is not repeated still counts as standing when the second sample
        // shows at most 5 knots and the last sample lies within 35 m of the first. For example, 3
        // knots and 20 m apart counts as standing, and the stand search then runs around the last
        // sample.
        const bool slow = samples.size() > 1 && samples[1].groundSpeed <= kPlaceStandingSpeedKnots;
        if (!slow ||
            gf_distanceNM(ksb::gf_samplePosition(samples.back()), at) > kPlaceStandingDriftNm) {
            return PlacementStandChoice::none;
        }
        at = ksb::gf_samplePosition(samples.back());
    }
    ParkPosition* stand = ksb::gf_findFreeStand(at, aircraft, kPlaceStandReachNm, first.repeated);
    if (stand == nullptr) {
        // With no free stand, a repeated second sample makes the flight wait for a stand on a
        // later tick; otherwise it is placed taxiing.
        return samples.size() > 1 && samples[1].repeated ? PlacementStandChoice::hold
                                                         : PlacementStandChoice::none;
    }
    // A refused stand erases the flight rather than letting it try another stand or taxi.
    if (lf_placementStandRefused(aircraft, *stand)) {
        return PlacementStandChoice::drop;
    }
    lf_parkOnFoundStand(aircraft, *stand);
    return PlacementStandChoice::taken;
}

} // namespace

namespace ksb {

void lf_placeNewAircraft(LiveAircraft& aircraft) {
    std::deque<PositionSample>& samples = aircraft.samples;
    if (samples.empty()) {
        aircraft.erase = true;
        return;
    }
    lf_markRepeatedStart(samples);
    // Only a flight still in phase newFlight gets a livery and a first phase; any other phase goes
    // straight to the block and the queue.
    if (aircraft.phase == FlightPhase::newFlight) {
        if (!lf_chooseLivery(aircraft)) {
            // The key is recorded both in the traffic state and in the unmatched-flights list
            // before the flight is erased.
            trafficState.noLiveryKeys.insert(aircraft.noLiveryKey());
            gf_addNoLiveryFlight(aircraft.noLiveryKey());
            aircraft.erase = true;
            return;
        }
        if (samples.front().airborne) {
            aircraft.setPhase(FlightPhase::airborne);
        } else {
            switch (lf_standForStandingFlight(aircraft)) {
            case PlacementStandChoice::hold:
                samples.pop_front();
                return;
            case PlacementStandChoice::drop:
                aircraft.erase = true;
                return;
            case PlacementStandChoice::none:
                aircraft.setPhase(FlightPhase::taxi);
                break;
            case PlacementStandChoice::taken:
                break;
            }
        }
    }
    // The block is filled from the front sample after any stand placement has rewritten that
    // sample.
    trafficState.identityChecks.push_back(aircraft.flightKey);
    lf_fillPositionBlock(aircraft);
    aircraft.state = LiveState::creationRequested;
    aircraft.heldForUser = false;
    trafficState.waitingKeys.push_back(aircraft.flightKey);
    // A real callsign removes its ghost (the same callsign with an underscore) through the hook.
    if (!gf_isGhostCallsign(aircraft.callsign)) {
        trafficState.hooks.removeGhost(aircraft.callsign);
    }
}

} // namespace ksb
