/*
 * Fills the simulator position block of an aircraft about to be created from its first queued
 * sample, choosing a start heading and bringing it into 0..2 pi.
 */
#include "traffic/admission/position_block.h"

#include "core/geodesy.h"
#include "traffic/motion/motion.h"

#include <cmath>

namespace {

constexpr double kBlockTwoPi = 6.283185307179586;
// 0.6 degrees, nose down.
constexpr double kBlockGroundPitch = 0.010471975511965976;

// Returns radians: stored headings are used as they are, while the sample track is in degrees and
// is converted.
double lf_blockStartHeading(const LiveAircraft& aircraft) {
    const PositionSample& first = aircraft.samples.front();
    if (aircraft.hasRecreationHeading) {
        return aircraft.recreationHeading;
    }
    if (aircraft.phase == FlightPhase::parked) {
        return aircraft.standHeading;
    }
    if (aircraft.samples.size() > 1 && !aircraft.samples[1].repeated) {
        const PositionSample& second = aircraft.samples[1];
        return gf_initialBearing(ksb::gf_samplePosition(first), ksb::gf_samplePosition(second));
    }
    return first.track * kRadiansPerDegree;
}

double lf_blockHeadingInRange(double heading) {
    // Only values outside the range are wrapped: -0.5 becomes 5.783 and 7.0 becomes 0.717, while
    // exactly 2 pi is kept.
    if (heading > kBlockTwoPi || heading < 0.0) {
        heading = std::fmod(heading, kBlockTwoPi);
        if (heading < 0.0) {
            heading += kBlockTwoPi;
        }
    }
    return heading;
}

} // namespace

namespace ksb {

void lf_fillPositionBlock(LiveAircraft& aircraft) {
    if (aircraft.samples.empty()) {
        return;
    }
    const PositionSample& first = aircraft.samples.front();
    SimPositionBlock& block = aircraft.position;
    block.latitude = first.latitude;
    block.longitude = first.longitude;
    block.pitch =
        first.airborne ? ksb::gf_airbornePitchTarget(first.verticalRate) : kBlockGroundPitch;
    block.bank = first.bankValid ? first.bank : 0.0;
    block.altitude = first.altitude;
    block.verticalSpeed = first.verticalRate / 60.0; // feet per second
    block.trueAirspeed = first.trueAirspeed;
    block.heading = lf_blockHeadingInRange(lf_blockStartHeading(aircraft));
    // An airborne aircraft gets ground heading 0; on the ground it starts with the block heading.
    aircraft.groundHeading = first.airborne ? 0.0 : block.heading;
}

} // namespace ksb
