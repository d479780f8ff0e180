/*
 * Runs one tick over the live aircraft. Each aircraft in the simulator may take its next due
 * sample, gets its vertical speed and airspeed set and, while still in the simulator, follows its
 * curve and queues a position write; each new flight goes to the admission hook. Afterwards the
 * records flagged for erasure lose their stands and are removed in one order-keeping pass with the
 * index rebuilt, and the queued positions are handed over.
 */
#include "traffic/handover/live_dispatch.h"

#include "traffic/handover/aircraft_index.h"
#include "traffic/handover/first_sample.h"
#include "traffic/handover/position_handover.h"
#include "traffic/stands/stand_release.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cstddef>

namespace {

PositionUpdate lf_positionUpdateOf(const LiveAircraft& aircraft) {
    const SimPositionBlock& p = aircraft.position;
    return PositionUpdate{p.latitude, p.longitude,     p.pitch,        p.bank,           p.heading,
                          p.altitude, p.verticalSpeed, p.trueAirspeed, aircraft.objectId};
}

void lf_driveInSimulator(LiveAircraft& aircraft, std::int32_t t) {
    ksb::TrafficHooks& hooks = trafficState.hooks;
    // At most one sample per tick, taken once the tick reaches the front sample's due tick.
    if (!aircraft.samples.empty() && t >= aircraft.samples.front().dueTick) {
        hooks.nextSample(aircraft);
    }
    // The motion gives feet per minute; the simulator takes feet per second.
    aircraft.position.verticalSpeed = aircraft.verticalSpeed / 60.0;
    // A repeated first sample freezes the aircraft: airspeed 0 and no curve following.
    aircraft.position.trueAirspeed = gf_firstSampleRepeated(aircraft) ? 0.0 : aircraft.speed;
    // The sample hook may have changed the state, so only an aircraft still in the simulator
    // queues a write.
    if (aircraft.state != LiveState::inSimulator) {
        return;
    }
    if (!gf_firstSampleRepeated(aircraft)) {
        hooks.followCurve(aircraft);
    }
    trafficState.positionWrites.push_back(lf_positionUpdateOf(aircraft));
}

void lf_eraseFlagged() {
    std::vector<LiveAircraft>& live = trafficState.live;
    // Nothing flagged: no stand is freed and the index is not rebuilt.
    if (std::none_of(live.begin(), live.end(), [](const LiveAircraft& a) { return a.erase; })) {
        return;
    }
    for (LiveAircraft& aircraft : live) {
        // Aircraft already being removed are erased without freeing a stand here.
        if (aircraft.erase && aircraft.state != LiveState::beingRemoved) {
            gf_freeStand(aircraft);
        }
    }
    std::erase_if(live, [](const LiveAircraft& a) { return a.erase; });
    // The order-keeping erase shifts positions, so every indexed position is recomputed, as the
    // index rules require after such a pass.
    gf_rebuildLiveIndex();
}

} // namespace

void lf_updateLiveAircraft(std::int32_t t) {
    // By index: a stage may append to the vector while it runs.
    for (std::size_t i = 0; i < trafficState.live.size(); ++i) {
        LiveAircraft& aircraft = trafficState.live[i];
        if (aircraft.state == LiveState::inSimulator) {
            lf_driveInSimulator(aircraft, t);
        } else if (aircraft.state == LiveState::newFlight) {
            trafficState.hooks.admitNewAircraft(aircraft);
        }
    }
    lf_eraseFlagged();
    lf_handOverPositions();
}
