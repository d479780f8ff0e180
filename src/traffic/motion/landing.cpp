// Touch-down on the simulator's report and the landing roll up to the turn-off.
#include "traffic/motion/motion.h"

#include "airports/park_airport_state.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/time_text.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <cmath>

namespace ksb {
namespace {

// The roll ends once the heading strays 15 degrees from the touch-down heading, taken as the
// turn-off.
constexpr double kTurnOffAngle = 15.0 * kRadiansPerDegree;
// At or below this current-sample speed spoilers go in and flaps go to 1; this repeats on every
// call until the turn-off.
constexpr double kRollOutSpeed = 90.0; // knots
constexpr double kFullPercent = 100.0;

// Definition 401 goes straight to the simulator; a failed write is counted like the engine's
// other raw calls.
void lf_writeSpoilersAndThrottles(const LiveAircraft& aircraft, double spoilers, double throttles) {
    TrafficLinkServices& link = trafficState.linkServices;
    // A failed write is logged and counted, and the roll goes on regardless.
    if (!link.setSpoilersAndThrottles(aircraft.objectId, spoilers, throttles, throttles)) {
        gf_log("SimConnect set spoilers and throttles fails");
        link.countRequestError();
    }
}

// Spoilers in and, but for a light aircraft, the levers of definition 401 back to 0.
void lf_retractSpoilers(LiveAircraft& aircraft) {
    // Rotorcraft skip the spoiler call and light aircraft the definition 401 write; others get
    // both.
    if (aircraft.category != AircraftCategory::rotorcraft) {
        trafficState.linkServices.setSpoilers(aircraft, false);
    }
    if (aircraft.category != AircraftCategory::light) {
        lf_writeSpoilersAndThrottles(aircraft, 0.0, 0.0);
    }
}

} // namespace

void lf_landingRoll(LiveAircraft& aircraft) {
    const TrafficLinkServices& link = trafficState.linkServices;
    // The turn-off test comes before the speed test, so a turn-off at high speed still retracts
    // and clears landingHeading.
    const double offRunway =
        std::fabs(gf_angleDifference(aircraft.landingHeading, aircraft.position.heading));
    if (offRunway >= kTurnOffAngle) {
        link.setFlaps(aircraft, 0);
        aircraft.landingRoll = false;
        aircraft.landingHeading = 0.0;
        link.setThrottle(aircraft, gf_motionThrottle(aircraft, 0));
        lf_retractSpoilers(aircraft);
        link.queueSetLights(aircraft.objectId, kRunwayExitLights);
        return;
    }
    if (!aircraft.samples.empty() && aircraft.samples.front().groundSpeed <= kRollOutSpeed) {
        lf_retractSpoilers(aircraft);
        link.setFlaps(aircraft, 1);
    }
}

void lf_landed(LiveAircraft& aircraft) {
    // A contact during rotation or removal changes nothing, not even onGround.
    if (aircraft.state == LiveState::beingRemoved ||
        aircraft.phase == FlightPhase::rotationAndInitialClimb) {
        return;
    }
    // Only a flare or a descent counts as a touch-down; otherwise just the ground flags below are
    // set.
    if (aircraft.flareStage != 0 || aircraft.descending) {
        const TrafficLinkServices& link = trafficState.linkServices;
        aircraft.pitchingDown = true;
        aircraft.landingRoll = true;
        trafficState.fastRange = false;
        aircraft.landingHeading = aircraft.position.heading;
        aircraft.descending = false;
        aircraft.landed = true;
        const ParkAirportState& park = gf_parkAirportState();
        // The departure is added to the log line only for an arrival at the loaded park airport.
        const bool toPark = park.parkAirportLoaded.load() && !park.name.empty() &&
                            !aircraft.departure.empty() && aircraft.destination == park.name;
        gf_logContinue(fmt::format("{:8} landed{} {}", aircraft.callsign,
                                   toPark ? " from " + aircraft.departure : std::string(),
                                   gf_logTimeStamp()));
        if (aircraft.category != AircraftCategory::rotorcraft) {
            link.setSpoilers(aircraft, true);
        }
        if (aircraft.category != AircraftCategory::light) {
            // Full spoilers; the throttle levers go to -100 for fsltlModel aircraft, +100
            // otherwise.
            lf_writeSpoilersAndThrottles(aircraft, kFullPercent,
                                         aircraft.fsltlModel ? -kFullPercent : kFullPercent);
        }
        if (aircraft.derotationTicks > 0) {
            // Bank and pitch reach zero bank and ground pitch over derotationTicks; example: bank
            // 0.1 rad over 20 ticks gives bankStep -0.005.
            aircraft.bankStep = -aircraft.position.bank / aircraft.derotationTicks;
            aircraft.pitchStep =
                (aircraft.groundPitch - aircraft.position.pitch) / aircraft.derotationTicks;
        } else {
            gf_logLine(fmt::format("{} ! onGround slots {:.1F}", aircraft.callsign,
                                   static_cast<double>(aircraft.derotationTicks)));
            // Without derotation ticks the step is the ground pitch itself, and the bank stays as
            // it is.
            aircraft.pitchStep = aircraft.groundPitch;
            aircraft.bankStep = 0.0;
        }
        trafficState.identityChecks.push_back(aircraft.flightKey);
    }
    // Reached on every call that passes the first test, touch-down or not.
    aircraft.onGround = true;
    aircraft.verticalStep = 0.0;
    aircraft.rotationCountdown = 1;
}

} // namespace ksb
