// The engine's own implementations behind the service table.
#include "traffic/admission/aircraft_overlap.h"
#include "traffic/handover/creation_cancel.h"
#include "traffic/records/feed_intake.h"
#include "traffic/handover/flight_plans.h"
#include "traffic/handover/inbound_records.h"
#include "traffic/admission/max_aircraft.h"
#include "traffic/parking/park_airports.h"
#include "traffic/parking/parked_shares.h"
#include "traffic/stands/reserved_stand.h"
#include "traffic/stands/stand_name_at.h"
#include "traffic/stands/stand_search.h"
#include "traffic/parking/static_flush.h"
#include "traffic/parking/static_identity.h"
#include "traffic/tick.h"
#include "traffic/traffic.h"
#include "traffic/traffic_reset.h"
#include "traffic/traffic_state.h"
#include "traffic/admission/user_collision.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ksb {

// Each member is a captureless lambda that passes its arguments to the engine's own function for
// that task and returns its result, so the table holds no state and copies freely;
// gf_setTrafficServices fills any member a caller left empty from this table.
TrafficServices gf_defaultTrafficServices() {
    TrafficServices s;
    s.trafficTick = [] { ksb::gf_trafficTick(); };
    s.processSimEvents = [] { ksb::gf_processSimEvents(); };
    s.checkParkAirport = [](bool calculateNow) { ksb::gf_checkParkAirport(calculateNow); };
    s.readParkAirports = [](bool force) { return ksb::gf_readParkAirports(force); };
    s.writeParkAirports = [] { ksb::gf_writeParkAirports(); };
    s.createFlightPlanFolder = [] { ksb::gf_createFlightPlanFolder(); };
    s.removeFlightPlanFolder = [] { return ksb::gf_removeFlightPlanFolder(); };
    // The only member written out here rather than forwarded: it takes feedMutex itself and
    // touches nothing but the intake flag, which the lock order allows whether or not the caller
    // already holds trafficMutex.
    s.setFeedIntake = [](bool open) {
        std::lock_guard lock(trafficState.feedMutex);
        trafficState.intakeOpen = open;
    };
    s.refreshStaticParking = [](bool parkTrafficOnlySwitchedOn) {
        return ksb::gf_refreshStaticParking(parkTrafficOnlySwitchedOn);
    };
    s.clearReservedStand = [] { ksb::gf_clearReservedStand(); };
    s.checkReservedStand = [](bool reRead, std::string& text) {
        return ksb::gf_checkReservedStand(reRead, text);
    };
    s.removeStaticTwinOfLive = [](LiveAircraft& live) { ksb::lf_removeStaticTwinOfLive(live); };
    s.searchForCoupledCsAroundThisTime = [](DayHalfHour now, LiveAircraft& live) {
        ksb::lf_searchForCoupledCsAroundThisTime(now, live);
    };
    s.checkSameIdentity = [](const LiveAircraft& live, const AiAircraft& parked) {
        return ksb::lf_checkSameIdentity(live, parked);
    };
    s.removeAllStatic = [] { ksb::gf_removeAllStatic(); };
    s.avoidUserCollision = [](LiveAircraft& live) { return ksb::lf_avoidUserCollision(live); };
    s.avoidUserCollisionOnGround = [] { ksb::lf_avoidUserCollisionOnGround(); };
    s.avoidCollisionWithLive = [](const LiveAircraft& liveCopy, AiAircraft& parked) {
        return ksb::lf_avoidCollisionWithLive(liveCopy, parked);
    };
    // The callsign arrives by value and is moved on, so the string outlives the aircraft it was
    // copied from, which the cancel may erase; this member forwards to lf_cancelQueuedCreations.
    s.cancelQueuedCreations = [](std::string callsign) {
        return ksb::lf_cancelQueuedCreations(std::move(callsign));
    };
    s.resetTraffic = [] { ksb::gf_resetTraffic(); };
    s.applyMaxAircraft = [] { ksb::gf_applyMaxAircraft(); };
    s.updateLiveParkedShare = [](bool show) { return ksb::gf_updateLiveParkedShare(show); };
    s.updateStaticParkedShare = [](bool show) { return ksb::gf_updateStaticParkedShare(show); };
    s.postSimEvent = [](SimInboundRecord record) { ksb::gf_postSimEvent(record); };
    // The forwarded function takes no lock, so the caller must already hold trafficMutex, which
    // guards the park-airport stand table it reads.
    s.standNameAt = [](double latitude, double longitude) {
        return ksb::lf_standNameAt(latitude, longitude);
    };
    // Call without trafficMutex held, as traffic.h requires; the batch is always left empty, so
    // the caller can reuse the same vector.
    s.takeFeedRecords = [](std::vector<LiveFlight>& batch, int delay) {
        ksb::gf_takeFeedRecords(batch, delay);
    };
    return s;
}

} // namespace ksb
