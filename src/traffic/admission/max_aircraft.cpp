/*
 * Trims the live aircraft in the simulator down to MAX_LIVE by releasing, once for each aircraft
 * above the limit, the aircraft farthest from the user.
 */
#include "traffic/admission/max_aircraft.h"

#include "core/controls.h"
#include "core/geodesy.h"
#include "core/parameters.h"
#include "traffic/traffic_state.h"
#include "traffic/admission/user_proximity.h"

#include <cstdint>

namespace {

constexpr double kFartherMarginNm = 0.1;

} // namespace

bool lf_removeFarthest(double distanceNm) {
    const Position user = ksb::lf_userPosition();
    double limit = distanceNm;
    LiveAircraft* candidate = nullptr;
    for (LiveAircraft& aircraft : trafficState.live) {
        if (aircraft.state != LiveState::inSimulator) {
            continue;
        }
        const double distance =
            gf_distanceNM({aircraft.position.latitude, aircraft.position.longitude}, user);
        // Each new candidate must lie more than 0.1 NM beyond the last one: with aircraft at 10.0
        // and 10.05 NM, the first stays chosen.
        if (distance > limit + kFartherMarginNm) {
            candidate = &aircraft;
            limit = distance;
        }
    }
    if (candidate == nullptr) {
        return true;
    }
    trafficState.linkServices.releaseAiAircraft(*candidate);
    return false;
}

namespace ksb {

void gf_applyMaxAircraft() {
    if (MAX_LIVE.value() == MAX_LIVE.defaultValue()) {
        lf_showIntParameter(MAX_LIVE);
        return;
    }
    std::int32_t inSimulator = 0;
    for (const LiveAircraft& aircraft : trafficState.live) {
        if (aircraft.state == LiveState::inSimulator) {
            ++inSimulator;
        }
    }
    // With a limit of -1 the first threshold is -0.9, which any distance exceeds, so a call finds
    // a candidate whenever some aircraft is in state inSimulator.
    for (std::int32_t excess = inSimulator - MAX_LIVE.value(); excess > 0; --excess) {
        lf_removeFarthest(-1.0);
    }
}

} // namespace ksb
