/*
 * Releases live or static aircraft that would conflict with the user's aircraft. On the ground,
 * lf_avoidUserCollisionOnGround checks wing-span overlap with live ground aircraft first, and with
 * parked statics only after the user has moved; it releases at most one aircraft a call. When the
 * user is airborne, lf_avoidUserCollision tests one live aircraft: a ground one against the user's
 * runway line, an airborne one against its own heading line through the user. Each distance passes
 * a latitude prefilter before the haversine.
 */
#include "traffic/admission/user_collision.h"

#include "core/geodesy.h"
#include "traffic/admission/aircraft_overlap.h"
#include "traffic/traffic_state.h"
#include "traffic/admission/user_proximity.h"

#include <cmath>

namespace {

// A ground aircraft on the user's runway line while the user lands or takes off.
constexpr double kUserLowAglFeet = 500.0;
// The runway rule: within 1 NM of the user and within 50 ft of the line along the user's true
// heading.
constexpr double kRunwayRangeNm = 1.0;
constexpr double kRunwayLateralFeet = 50.0;
// An airborne aircraft whose line passes the user.
constexpr double kPathRangeNm = 4.0;
// The path rule: within 1000 ft of the user's altitude, within 4 NM of the user and within 700 ft
// of the aircraft's heading line.
constexpr double kPathVerticalFeet = 1000.0;
constexpr double kPathLateralFeet = 700.0;

// The distance when it is at most rangeNm; a negative value otherwise.
double lf_distanceWithin(const Position& a, const Position& b, double rangeNm) {
    if (ksb::gf_fartherByLatitude(a, b, rangeNm)) {
        return -1.0;
    }
    const double distance = gf_distanceNM(a, b);
    // Inclusive at the limit, unlike gf_closerThanNm.
    return distance <= rangeNm ? distance : -1.0;
}

bool lf_onUserRunwayLine(const LiveAircraft& aircraft) {
    const UserAircraftState& user = trafficState.userState;
    if (user.altitudeAboveGround >= kUserLowAglFeet) {
        return false;
    }
    const Position userAt = ksb::lf_userPosition();
    const Position at = ksb::gf_livePosition(aircraft);
    const double distance = lf_distanceWithin(userAt, at, kRunwayRangeNm);
    // Example: an aircraft 0.5 NM away at 0.01 rad off the user's heading gives about 30 ft, which
    // is within 50 ft.
    return distance >= 0.0 &&
           ksb::gf_lateralDistanceFeet(distance, user.trueHeading, gf_initialBearing(userAt, at)) <=
               kRunwayLateralFeet;
}

bool lf_onUserPath(const LiveAircraft& aircraft) {
    const UserAircraftState& user = trafficState.userState;
    if (std::abs(aircraft.position.altitude - user.altitude) >= kPathVerticalFeet) {
        return false;
    }
    const Position userAt = ksb::lf_userPosition();
    const Position at = ksb::gf_livePosition(aircraft);
    // The bearing runs from the user to the aircraft, the opposite direction to the aircraft's own
    // view, but the absolute sine gives the same offset either way.
    const double distance = lf_distanceWithin(userAt, at, kPathRangeNm);
    // The user's distance from the aircraft's heading line.
    return distance >= 0.0 &&
           ksb::gf_lateralDistanceFeet(distance, aircraft.position.heading,
                                       gf_initialBearing(userAt, at)) <= kPathLateralFeet;
}

} // namespace

namespace ksb {

void lf_avoidUserCollisionOnGround() {
    const Position userAt = ksb::lf_userPosition();
    const double userSpan = trafficState.linkServices.userHalfWingSpan();
    for (LiveAircraft& aircraft : trafficState.live) {
        if (aircraft.onGround && aircraft.state == LiveState::inSimulator &&
            gf_closerThanNm(userAt, gf_livePosition(aircraft),
                            gf_overlapDistanceNm(userSpan, aircraft.halfWingSpan))) {
            trafficState.linkServices.releaseAiAircraft(aircraft);
            return;
        }
    }
    // Static aircraft never move: while the user stands still, what overlapped went already.
    Position& tested = trafficState.userGroundCheck;
    // Exact equality: any change in the user's coordinates, however small, makes the statics be
    // tested again.
    if (userAt.latitude == tested.latitude && userAt.longitude == tested.longitude) {
        return;
    }
    tested = userAt;
    for (AiAircraft& parked : trafficState.statics) {
        if (parked.state == LiveState::inSimulator &&
            gf_closerThanNm(userAt, gf_standPosition(parked),
                            gf_overlapDistanceNm(userSpan, parked.halfWingSpan))) {
            trafficState.linkServices.releaseAiAircraft(parked);
            return;
        }
    }
}

bool lf_avoidUserCollision(LiveAircraft& aircraft) {
    if (aircraft.state != LiveState::inSimulator) {
        return false;
    }
    if (!(aircraft.onGround ? lf_onUserRunwayLine(aircraft) : lf_onUserPath(aircraft))) {
        return false;
    }
    trafficState.linkServices.releaseAiAircraft(aircraft);
    return true;
}

} // namespace ksb
