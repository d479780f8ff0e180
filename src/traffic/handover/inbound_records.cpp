/*
 * Collects records from the simulator link and the feed, and handles them on the tick's thread.
 * gf_postSimEvent appends under the inbound mutex only. gf_processSimEvents swaps the queue with
 * inboundTaken, so producers keep posting into a fresh vector while the taken records are handled
 * without that lock; it then empties them and runs the start-up sequences. lf_onSimEvent routes
 * each kind to a handler that finds its aircraft by object id or flight key; records whose
 * aircraft is gone are skipped.
 */
#include "traffic/handover/inbound_records.h"

#include "catalogue/catalogue.h"
#include "core/log.h"
#include "traffic/handover/aircraft_erase.h"
#include "traffic/handover/aircraft_lookup.h"
#include "traffic/handover/object_added.h"
#include "traffic/handover/object_removed.h"
#include "traffic/handover/startup_sequences.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <mutex>
#include <utility>

namespace {

// Keys above this are live hexids; static keys lie below.
constexpr std::uint32_t kLiveKeyFloor = 10000;
// Static CG heights outside 1 to 35 ft are logged and the earlier value is kept.
constexpr double kMinStaticCgFt = 1.0;
constexpr double kMaxStaticCgFt = 35.0;
constexpr double kMinGroundPitchRad = -0.017453292519943295;    // -1 degree
constexpr double kMaxGroundPitchRad = 0.04363323129985824;      // 2.5 degrees
constexpr double kDefaultGroundPitchRad = 0.012217304763960306; // 0.7 degrees

// Empties the taken records however the handling ends, so the next swap hands the inbound queue
// an empty vector with the run's capacity.
struct TakenInboundClearer {
    // A destructor, so the taken records are also emptied when a handler throws; clear keeps the
    // capacity.
    ~TakenInboundClearer() { trafficState.inboundTaken.clear(); }
};

void lf_onGroundData(const SimInboundRecord& record) {
    LiveAircraft* aircraft = gf_liveByObject(record.objectId);
    if (aircraft == nullptr) {
        return;
    }
    // For this kind the field carries the on-ground report: nonzero means on the ground.
    const bool reportedOnGround = record.flightKeyOrOnGround != 0;
    // The landed hook fires only on the change from not on ground to reported on ground, and only
    // while rotationCountdown is at most 1; onGround itself is not set here.
    if (reportedOnGround && !aircraft->onGround && aircraft->rotationCountdown <= 1) {
        trafficState.hooks.landed(*aircraft);
    }
    aircraft->agl = record.value2;
    // Altitude follows value1 plus the static CG height only on the ground or while
    // rotationCountdown is at least 2; otherwise the aircraft keeps its own altitude.
    if (aircraft->onGround || aircraft->rotationCountdown >= 2) {
        aircraft->position.altitude = record.value1 + aircraft->staticCgHeight;
    }
}

void lf_onRestingAttitude(const SimInboundRecord& record) {
    LiveAircraft* aircraft = gf_liveByObject(record.objectId);
    if (aircraft == nullptr) {
        return;
    }
    const double cg = record.value1;
    if (cg >= kMinStaticCgFt && cg <= kMaxStaticCgFt) {
        aircraft->staticCgHeight = cg;
    } else {
        gf_log(fmt::format("{}: static CG {:.1F}ft wrong?", aircraft->describe(), cg));
    }
    const double pitch = record.value2;
    // A half-open range: e.g. a pitch of 0.05 rad, above 2.5 degrees, becomes the 0.7 degree
    // default, as does exactly -1 degree.
    aircraft->groundPitch = (pitch <= kMinGroundPitchRad || pitch > kMaxGroundPitchRad)
                                ? kDefaultGroundPitchRad
                                : pitch;
}

void lf_onBlockedCallsign(const SimInboundRecord& record) {
    // Here the field carries the flight key; lf_removeBlocked checks it against the record again.
    if (LiveAircraft* aircraft = gf_liveByKey(record.flightKeyOrOnGround)) {
        lf_removeBlocked(record.flightKeyOrOnGround, *aircraft);
    }
}

// The simulator could not create the livery: the title is never chosen again and the record
// goes. User error 81 of the catalogue passes to the caller.
void lf_onCreationRefused(const SimInboundRecord& record) {
    const std::uint32_t key = record.flightKeyOrOnGround;
    // Strictly above: key 10000 itself is looked up among the statics.
    if (key > kLiveKeyFloor) {
        if (LiveAircraft* aircraft = gf_liveByKey(key)) {
            // The livery is marked before the erase, which invalidates the pointer.
            gf_liveryNotCreated(*aircraft);
            gf_eraseAircraft(trafficState.live, *aircraft);
        }
    } else if (AiAircraft* aircraft = gf_staticByKey(key)) {
        gf_liveryNotCreated(*aircraft);
        gf_eraseAircraft(trafficState.statics, *aircraft);
    }
}

} // namespace

namespace ksb {

void gf_postSimEvent(SimInboundRecord record) {
    std::lock_guard lock(trafficState.inboundMutex);
    trafficState.inbound.push_back(record);
}

void gf_processSimEvents() {
    {
        std::lock_guard lock(trafficState.inboundMutex);
        // inboundTaken was emptied after the last round, so the producers' queue becomes an empty
        // vector that keeps its capacity.
        std::swap(trafficState.inbound, trafficState.inboundTaken);
    }
    {
        // The scope ends before the start-up sequences, so the taken records are cleared first.
        const TakenInboundClearer clearer;
        for (const SimInboundRecord& record : trafficState.inboundTaken) {
            lf_onSimEvent(record);
        }
    }
    // Runs on every call, also when no record arrived.
    lf_runStartupSequences();
}

} // namespace ksb

void lf_onSimEvent(const SimInboundRecord& record) {
    switch (record.kind) {
    // Both created kinds go to one handler, which splits them by kind.
    case SimInboundKind::liveAdded:
    case SimInboundKind::staticAdded:
        lf_onObjectAdded(record);
        break;
    case SimInboundKind::objectRemoved:
        lf_onObjectRemoved(record.objectId);
        break;
    case SimInboundKind::aircraftNearUser:
        lf_onGroundData(record);
        break;
    case SimInboundKind::restingAttitude:
        lf_onRestingAttitude(record);
        break;
    case SimInboundKind::blockedCallsign:
        lf_onBlockedCallsign(record);
        break;
    case SimInboundKind::creationRefused:
        lf_onCreationRefused(record);
        break;
    default:
        break;
    }
}

bool lf_removeBlocked(std::uint32_t flightKey, LiveAircraft& aircraft) {
    // A key mismatch returns false and changes nothing.
    if (aircraft.flightKey != flightKey) {
        return false;
    }
    if (aircraft.state == LiveState::newFlight) {
        // A new flight is only flagged; the tick's order-keeping erase pass removes it. Other
        // states are left alone but still return true.
        aircraft.erase = true;
        gf_log(fmt::format("{} will be removed from buffer while blocked", aircraft.describe()));
    } else if (aircraft.state == LiveState::inSimulator) {
        gf_log(fmt::format("{} removed from simulator immediately while blocked",
                           aircraft.describe()));
        trafficState.linkServices.releaseAiAircraft(aircraft);
    }
    return true;
}
