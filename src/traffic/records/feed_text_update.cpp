/*
 * Applies a matched feed record's text fields, meaning its route, registration and callsign, to a
 * live aircraft. A new flight simply takes what the record carries. An aircraft in the simulator,
 * taxiing or later, has its callsign and route compared. If either changes and GUID_CHANGES is on,
 * its livery hook runs and it is queued for removal with its heading kept for recreation. A false
 * from lf_updateFromFeed makes lf_appendToAircraft skip the record's sample.
 */
#include "traffic/records/sample_intake.h"

#include "airports/park_airport_state.h"
#include "core/log.h"
#include "core/parameters.h"
#include "traffic/handover/aircraft_index.h"
#include "traffic/traffic_state.h"

namespace {

// One end of the route: an empty field takes the record's text; a different one counts.
void lf_compareRouteEnd(std::string& field, const std::string& fromRecord, bool& filled,
                        int& changed) {
    // An empty record field never overwrites the aircraft's field and never counts as a change.
    if (fromRecord.empty()) {
        return;
    }
    // An empty field is filled and counts as no change. For example, a stored "EGLL" against a
    // record's "EGKK" adds 1 to changed and keeps "EGLL".
    if (field.empty()) {
        field = fromRecord;
        filled = true;
    } else if (field != fromRecord) {
        ++changed;
    }
}

// A flight out of the park airport whose feed names the park airport as destination too: the
// route is kept.
bool lf_leavingParkAirport(const LiveAircraft& aircraft, const LiveFlight& record) {
    const ksb::ParkAirportState& park = gf_parkAirportState();
    return park.parkAirportLoaded && !park.name.empty() && aircraft.departure == park.name &&
           record.destination == aircraft.departure;
}

// True when a field was filled or the route replaced.
bool lf_updateRoute(LiveAircraft& aircraft, const LiveFlight& record) {
    bool filled = false;
    int changed = 0;
    lf_compareRouteEnd(aircraft.departure, record.departure, filled, changed);
    lf_compareRouteEnd(aircraft.destination, record.destination, filled, changed);
    // The route is replaced only when both ends differ, since changed must reach 2. That can
    // happen only when both record fields are non-empty. When one end differs, the stored route
    // stays and only the filled flag is reported.
    if (changed < 2 || lf_leavingParkAirport(aircraft, record)) {
        return filled;
    }
    aircraft.departure = record.departure;
    aircraft.destination = record.destination;
    // A rerouted aircraft on the ground that is neither parked nor moving to an adjacent stand is
    // put back into taxi, holding its current heading.
    if (aircraft.onGround && aircraft.phase != FlightPhase::movingToAdjacentStand &&
        aircraft.phase != FlightPhase::parked) {
        aircraft.setPhase(FlightPhase::taxi);
        aircraft.targetHeading = aircraft.position.heading;
    }
    return true;
}

} // namespace

bool lf_updateFromFeed(LiveAircraft& aircraft, const LiveFlight& record) {
    // During a take-off or landing roll the record is accepted and its text is ignored.
    if (aircraft.takeOffRoll || aircraft.landingRoll) {
        return true;
    }
    // A new flight takes any non-empty route end from the record. Its registration and callsign
    // are filled only while they are empty.
    if (aircraft.state == LiveState::newFlight) {
        if (!record.departure.empty() && record.departure != aircraft.departure) {
            aircraft.departure = record.departure;
        }
        if (!record.destination.empty() && record.destination != aircraft.destination) {
            aircraft.destination = record.destination;
        }
        if (aircraft.registration.empty()) {
            aircraft.registration = record.registration;
        }
        if (aircraft.callsign.empty()) {
            gf_setLiveCallsign(aircraft, record.callsign);
        }
        return true;
    }
    // This test relies on the phase enum's order: phases before taxi accept the record unchanged.
    if (aircraft.state != LiveState::inSimulator || aircraft.phase < FlightPhase::taxi) {
        return true;
    }
    // A record whose callsign equals the aircraft's registration does not count as a rename.
    const bool newCallsign = !record.callsign.empty() && record.callsign != aircraft.callsign &&
                             record.callsign != aircraft.registration;
    // Refused before anything changes, so that a refused record renames nothing.
    if (newCallsign && gf_isGhostCallsign(record.callsign) &&
        lf_liveCallsignExists(record.callsign, &aircraft)) {
        return false;
    }
    // The route is updated before any refusal could happen after this point, so a change of
    // callsign and a change of route are judged together.
    const bool routeChanged = lf_updateRoute(aircraft, record);
    if (newCallsign) {
        gf_setLiveCallsign(aircraft, record.callsign);
        aircraft.firstReceivedCallsign = record.callsign;
        aircraft.coupledCallsign.clear();
        // The ghost named by the new callsign is removed only when that callsign is not itself a
        // ghost callsign.
        if (!gf_isGhostCallsign(aircraft.callsign)) {
            trafficState.hooks.removeGhost(aircraft.callsign);
        }
    }
    // With nothing changed, or with GUID_CHANGES off, the record's sample is still applied.
    if ((!routeChanged && !newCallsign) || !GUID_CHANGES.value()) {
        return true;
    }
    if (LOG.value()) {
        gf_logContinue(aircraft.describe());
    }
    trafficState.hooks.liveryChange(aircraft);
    // The current heading is kept so that the recreated aircraft starts facing the same way.
    aircraft.recreationHeading = aircraft.position.heading;
    aircraft.hasRecreationHeading = true;
    // Paced with every other removal the engine decides.
    trafficState.removals.push_back(aircraft.objectId);
    // False makes lf_appendToAircraft skip the sample of an aircraft that is about to be removed.
    return false;
}
