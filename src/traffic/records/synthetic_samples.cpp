// Life after the feed falls silent: a few made-up samples that carry the aircraft on (or keep it
// standing), and the soft-stand learning of an aircraft that ends on the ground.
#include "traffic/motion/motion.h"

#include "airports/park_airport_state.h"
#include "core/geodesy.h"
#include "core/globals.h"
#include "core/parameters.h"
#include "traffic/records/category_tables.h"
#include "traffic/stands/stand_manoeuvre_steps.h"
#include "traffic/stands/stand_options.h"
#include "traffic/stands/stand_release.h"
#include "traffic/stands/stand_search.h"
#include "traffic/traffic_state.h"
#include "traffic/admission/user_proximity.h"

#include <algorithm>
#include <cstdint>

namespace ksb {

namespace {

// Made-up sample counts for a silent feed; lf_extendSamples counts down from these, so 10 on the
// ground yields 10 samples before the run ends.
constexpr std::int32_t kSyntheticOnGround = 10;
constexpr std::int32_t kSyntheticAtStand = 1;
constexpr std::int32_t kSyntheticAirborne = 8;
constexpr double kSyntheticRangeMargin = 0.5; // nautical miles inside the lateral range
constexpr double kSyntheticGroundSeconds = 3.0;
constexpr double kSyntheticAirborneSeconds = 8.0;
// Intervals in ticks, 100 per second, between the front sample and the made-up sample built from
// it.
constexpr std::int64_t kSyntheticGroundTicks = 300;      // 3 s
constexpr std::int64_t kSyntheticAirborneTicks = 800;    // 8 s
constexpr std::int64_t kSyntheticPushBackTicks = 30000;  // 300 s
constexpr std::int64_t kSyntheticParkedTicks = 60480000; // 7 days
constexpr double kSyntheticSlowest = 1.0;                // knots
// The descent and the initial climb of a made-up sample, feet per second and per minute.
constexpr double kSyntheticDescentFeet = 10.005;
constexpr double kSyntheticDescentRate = -667.0;
constexpr double kSyntheticClimbFeet = 25.0;
constexpr double kSyntheticClimbRate = 1500.0;
constexpr double kSoftLearningRange = 5.0; // nautical miles from the park airport

// The first synthetic count, 0 when the aircraft may have none.
std::int32_t lf_firstSyntheticCount(const LiveAircraft& aircraft) {
    if (!gf_categorySwitchedOn(aircraft.category)) {
        return 0;
    }
    if (aircraft.onGround) {
        return aircraft.phase == FlightPhase::parked || aircraft.phase == FlightPhase::pushBackOrTow
                   ? kSyntheticAtStand
                   : kSyntheticOnGround;
    }
    const Position user = lf_userPosition();
    // Without a valid user position the distance can't be judged, so the airborne count is given.
    if (!gf_isValidPosition(user)) {
        return kSyntheticAirborne;
    }
    const double distance = gf_distanceNM(user, gf_aircraftPosition(aircraft));
    const double range = static_cast<double>(LATERAL_RANGE.value()) - kSyntheticRangeMargin;
    // Airborne aircraft at or beyond half a mile inside the lateral range get none; e.g. a 40 NM
    // range cuts off at 39.5 NM.
    return distance >= range ? 0 : kSyntheticAirborne;
}

// The landing roll slows down step by step.
double lf_landingRollSpeed(double knots) {
    struct Step {
        double from;
        double speed;
    };
    // Checked from the fastest step down: 150 kt becomes 100, 90 kt becomes 60, and anything under
    // 60 kt becomes 20, where it then stays.
    constexpr Step steps[] = {{140.0, 100.0}, {100.0, 80.0}, {80.0, 60.0}, {60.0, 30.0}};
    for (const Step& step : steps) {
        if (knots >= step.from) {
            return step.speed;
        }
    }
    return 20.0;
}

// The take-off roll goes on accelerating, climbing away above 100 kt.
void lf_takeOffRollSpeed(PositionSample& sample) {
    const double knots = sample.groundSpeed;
    // Each call lifts the speed one band: 50 kt becomes 80, and 120 kt becomes 150 with a 600 fpm
    // climb rate.
    if (knots <= 30.0) {
        sample.groundSpeed = 40.0;
    } else if (knots <= 60.0) {
        sample.groundSpeed = 80.0;
    } else if (knots <= 100.0) {
        sample.groundSpeed = 110.0;
    } else if (knots <= 140.0) {
        sample.groundSpeed = 150.0;
        sample.verticalRate = 600.0;
    } else if (knots <= 160.0) {
        sample.groundSpeed = 170.0;
        sample.verticalRate = 1200.0;
    } else {
        sample.groundSpeed = 180.0;
        sample.verticalRate = 2400.0;
    }
}

void lf_syntheticSpeed(const LiveAircraft& aircraft, PositionSample& sample, std::int32_t count) {
    if (sample.repeated || aircraft.phase == FlightPhase::parked) {
        sample.groundSpeed = 0.0;
        sample.repeated = true;
    } else if (aircraft.onGround) {
        if (aircraft.landingRoll) {
            sample.groundSpeed = lf_landingRollSpeed(sample.groundSpeed);
            sample.verticalRate = 0.0;
        } else if (!aircraft.takeOffRoll) {
            sample.groundSpeed = 0.0;
            sample.repeated = true;
        } else {
            lf_takeOffRollSpeed(sample);
        }
    } else {
        // In the air speed fades 5% per sample, or 10% while descending, except that descending
        // samples with a count below 4 keep their speed; e.g. 200 kt climbing gives 190. The 1 kt
        // floor keeps the sample moving.
        double factor = aircraft.descending ? 0.9 : 0.95;
        if (aircraft.descending && count < 4) {
            factor = 1.0;
        }
        sample.groundSpeed = std::max(sample.groundSpeed * factor, kSyntheticSlowest);
    }
}

// The sample moves on along the present heading; it climbs or descends with the phase.
void lf_syntheticMove(const LiveAircraft& aircraft, PositionSample& sample) {
    const double seconds = aircraft.onGround ? kSyntheticGroundSeconds : kSyntheticAirborneSeconds;
    // Step length in feet: 20 kt on the ground over 3 s is 20 × 3 / 3600 = 0.0167 NM, about 101
    // ft.
    const double feet = sample.groundSpeed * seconds / 3600.0 * kFeetPerNM;
    const Position from = gf_samplePosition(sample);
    const Position to = gf_destinationPoint(from, aircraft.position.heading, feet);
    sample.latitude = to.latitude;
    sample.longitude = gf_normaliseLongitude(to.longitude);
    // A step too short to change the stored position marks the sample repeated and leaves its
    // altitude alone.
    sample.repeated = sample.latitude == from.latitude && sample.longitude == from.longitude;
    if (sample.repeated) {
        return;
    }
    // Only a descent before the flare or the initial climb changes altitude: 8 s of descent lowers
    // it by about 80 ft, and 8 s of climb raises it by 200 ft.
    if (aircraft.descending && aircraft.flareStage == 0) {
        sample.verticalRate = kSyntheticDescentRate;
        sample.altitude -= seconds * kSyntheticDescentFeet;
    } else if (aircraft.phase == FlightPhase::rotationAndInitialClimb) {
        sample.verticalRate = kSyntheticClimbRate;
        sample.altitude += seconds * kSyntheticClimbFeet;
    } else {
        return;
    }
    // Reaching 0 ft ends the airborne flag, and the altitude is held at 0.
    sample.airborne = sample.altitude > 0.0;
    sample.altitude = std::max(sample.altitude, 0.0);
}

std::int64_t lf_syntheticInterval(const LiveAircraft& aircraft) {
    if (aircraft.phase == FlightPhase::pushBackOrTow) {
        return kSyntheticPushBackTicks;
    }
    if (aircraft.phase == FlightPhase::parked) {
        return kSyntheticParkedTicks;
    }
    return aircraft.onGround ? kSyntheticGroundTicks : kSyntheticAirborneTicks;
}

} // namespace

// extraSamples is 0 before a run, counts down during it and is -1 once spent, so a spent run
// doesn't restart until the counter is set back to 0.
bool lf_extendSamples(LiveAircraft& aircraft) {
    if (aircraft.phase == FlightPhase::movingToAdjacentStand) {
        lf_arrivedAtStand(aircraft);
    }
    if (aircraft.samples.empty() || aircraft.extraSamples < 0) {
        return false;
    }
    // At 1 the last made-up sample is already queued, so the run ends.
    if (aircraft.extraSamples == 1) {
        aircraft.extraSamples = -1;
        return false;
    }
    if (aircraft.extraSamples > 1) {
        lf_makeSyntheticSample(aircraft, aircraft.extraSamples - 1);
        return true;
    }
    const std::int32_t count = lf_firstSyntheticCount(aircraft);
    if (count == 0) {
        return false;
    }
    lf_makeSyntheticSample(aircraft, count);
    return true;
}

void lf_makeSyntheticSample(LiveAircraft& aircraft, std::int32_t count) {
    aircraft.extraSamples = count;
    if (aircraft.samples.empty()) {
        return;
    }
    // The copy of the front sample goes in directly behind it, keeping the front's altitude, flags
    // and heading fields unless changed below.
    PositionSample sample = aircraft.samples.front();
    lf_syntheticSpeed(aircraft, sample, count);
    if (sample.groundSpeed > 0.0) {
        lf_syntheticMove(aircraft, sample);
    }
    // Due one interval after the front sample; airborne, that is 800 ticks (8 s) later.
    sample.dueTick = gf_dueTickAfter(sample.dueTick, lf_syntheticInterval(aircraft));
    if (aircraft.phase == FlightPhase::pushBackOrTow || aircraft.phase == FlightPhase::parked) {
        gf_freeStand(aircraft);
        aircraft.standChecked = false;
    }
    aircraft.samples.insert(aircraft.samples.begin() + 1, sample);
}

void lf_learnSoftAtEnd(LiveAircraft& aircraft) {
    // Learns only for a ground aircraft without a stand id, with LEARN_SOFT on, the park airport
    // loaded and the aircraft within 5 NM of it.
    if (!aircraft.onGround || aircraft.standId != 0 || !LEARN_SOFT.value() ||
        !gf_parkAirportState().parkAirportLoaded) {
        return;
    }
    const Airport& airport = trafficState.parkAirport;
    const double distance =
        gf_distanceNM({airport.lat, airport.lon}, gf_aircraftPosition(aircraft));
    if (distance > kSoftLearningRange) {
        return;
    }
    const DayHalfHour now = dayHalfHourNow.load();
    // The flight is marked before the search and the search stops if marking fails; the mark is
    // removed on failure and set to true only once a soft option is added.
    if (!lf_markLastLearned(now, aircraft.flightKey, false)) {
        return;
    }
    const ParkPosition* stand = gf_findSoftStand(now, aircraft, true);
    if (stand == nullptr) {
        lf_removeLastLearned(aircraft.flightKey);
        return;
    }
    if (lf_addSoftOption(stand->standId, aircraft, false, now)) {
        lf_markLastLearned(now, aircraft.flightKey, true);
    } else {
        lf_removeLastLearned(aircraft.flightKey);
    }
}

void lf_endSyntheticSamples(LiveAircraft& aircraft) {
    if (!aircraft.samples.empty()) {
        // Makes the front sample due on the next tick and sets the countdown back to 0, so a later
        // silence can start a new run.
        aircraft.samples.front().dueTick = gf_dueTickAfter(gf_motionNow(), 1);
    }
    aircraft.extraSamples = 0;
    lf_openWindows(aircraft);
}

} // namespace ksb
