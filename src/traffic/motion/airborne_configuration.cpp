// Throttle, flaps, gear and cabin lights by height: climb-out above the configuration height,
// approach and go-around at or below it.
#include "traffic/motion/motion.h"

#include "airports/park_airport_state.h"
#include "core/geodesy.h"
#include "traffic/traffic_state.h"

namespace ksb {
namespace {

// Against the front sample's rate: -250 ft/min or lower counts as descending.
constexpr double kDescendingRate = -250.0; // feet per minute
constexpr double kClimbingRate = 400.0;
constexpr double kNotClimbingRate = 100.0;
constexpr double kGoAroundRate = 600.0;
// At 2400 ft or more above ground climb-out cleans up gear and flaps; from 2000 ft it allows at
// most flaps 1.
constexpr double kCleanHeight = 2400.0; // feet above ground
constexpr double kFlapsOneHeight = 2000.0;
constexpr double kApproachRangeNM = 10.0;

// The park airport is loaded and the aircraft no farther than 10 nm from it.
bool lf_nearParkAirport(const LiveAircraft& aircraft) {
    // With no park airport loaded, no approach begins, and an aircraft already descending goes
    // around once its rate is above -250 ft/min.
    if (!gf_parkAirportState().parkAirportLoaded.load()) {
        return false;
    }
    const Airport& park = trafficState.parkAirport;
    return gf_distanceNM(gf_aircraftPosition(aircraft), {park.lat, park.lon}) <= kApproachRangeNM;
}

void lf_beginApproach(LiveAircraft& aircraft) {
    const TrafficLinkServices& link = trafficState.linkServices;
    link.setThrottle(aircraft, gf_motionThrottle(aircraft, 1));
    link.setFlaps(aircraft, 3);
    link.setGear(aircraft, true);
    trafficState.identityChecks.push_back(aircraft.flightKey);
    aircraft.descending = true;
    aircraft.goneAround = false;
    aircraft.groundReferenceKnown = false;
    // The stand held before, its cargo flag too, is dropped when the approach begins.
    aircraft.standLatitude = 0.0;
    aircraft.standLongitude = 0.0;
    aircraft.standHeading = 0.0;
    aircraft.standId = 0;
    aircraft.standCargo = false;
    aircraft.rotationCountdown = 1;
    lf_openWindows(aircraft);
}

void lf_goAround(LiveAircraft& aircraft) {
    const TrafficLinkServices& link = trafficState.linkServices;
    lf_shrinkWindows(aircraft);
    link.setThrottle(aircraft, 4);
    link.setGear(aircraft, false);
    aircraft.goneAround = true;
    aircraft.descending = false;
    link.setFlaps(aircraft, 0);
    aircraft.flareStage = 0;
    aircraft.groundReferenceKnown = false;
}

} // namespace

void lf_climbConfiguration(LiveAircraft& aircraft) {
    const TrafficLinkServices& link = trafficState.linkServices;
    lf_shrinkWindows(aircraft);
    link.queueCabinLights(aircraft.objectId, 1);
    aircraft.takeOffRoll = false;
    aircraft.descending = false;
    if (aircraft.samples.empty()) {
        return;
    }
    const double rate = aircraft.samples.front().verticalRate;
    // The throttle moves one state from the last one set: 3 to 2 when descending, 4 to 3 when
    // climbing faster than 400 ft/min.
    if (rate <= kDescendingRate && aircraft.lastThrottleState == 3) {
        link.setThrottle(aircraft, gf_motionThrottle(aircraft, 2));
    } else if (rate > kClimbingRate && aircraft.lastThrottleState == 4) {
        link.setThrottle(aircraft, gf_motionThrottle(aircraft, 3));
    }
    // Example: at 2200 ft above ground and 50 ft/min, flaps 0 become 1; below 2000 ft each call
    // steps 0 to 1 or 1 to 2 while not climbing over 100 ft/min.
    if (aircraft.agl >= kCleanHeight) {
        link.setGear(aircraft, false);
        link.setFlaps(aircraft, 0);
    } else if (aircraft.agl >= kFlapsOneHeight) {
        if (rate <= kNotClimbingRate && aircraft.lastFlapsState == 0) {
            link.setFlaps(aircraft, 1);
        }
    } else if (rate <= kNotClimbingRate) {
        if (aircraft.lastFlapsState == 0) {
            link.setFlaps(aircraft, 1);
        } else if (aircraft.lastFlapsState == 1) {
            link.setFlaps(aircraft, 2);
        }
    }
}

void lf_approachConfiguration(LiveAircraft& aircraft) {
    trafficState.linkServices.queueCabinLights(aircraft.objectId, 0);
    if (aircraft.samples.empty()) {
        return;
    }
    const double rate = aircraft.samples.front().verticalRate;
    // Within 10 nm of a loaded park airport an approach begins once; farther out nothing changes
    // while descending.
    if (rate <= kDescendingRate) {
        if (!aircraft.descending && lf_nearParkAirport(aircraft)) {
            lf_beginApproach(aircraft);
        }
        return;
    }
    // Example: 700 ft/min goes around, as does a descending aircraft at -100 ft/min more than 10
    // nm out; near the airport at -100 nothing changes.
    const bool goAround =
        rate > kGoAroundRate || (aircraft.descending && !lf_nearParkAirport(aircraft));
    // goneAround keeps the go-around from repeating until lf_beginApproach clears it.
    if (goAround && !aircraft.goneAround) {
        lf_goAround(aircraft);
    }
}

} // namespace ksb
