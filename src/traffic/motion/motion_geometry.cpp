/*
 * Angle arithmetic for the motion code. Longitude differences are taken the short way round the
 * ±180 line, longitudes are folded into [-180, 180], and a flat metre offset is found between two
 * positions. Headings in radians are wrapped to [0, 2π) and signed shortest turns are built on
 * that wrap. gf_turnToward moves a heading toward a target by at most one rate per call.
 */
#include "traffic/motion/motion.h"

#include <cmath>
#include <numbers>

namespace ksb {

double gf_longitudeDelta(double toDegrees, double fromDegrees) {
    // fmod keeps the sign of the difference, so delta starts in (-360, 360) and is then folded
    // into (-180, 180]. Example: from 170 to -170 gives -340, plus 360 is 20.
    double delta = std::fmod(toDegrees - fromDegrees, 360.0);
    if (delta > 180.0) {
        delta -= 360.0;
    } else if (delta <= -180.0) {
        delta += 360.0;
    }
    return delta;
}

double gf_normaliseLongitude(double degrees) {
    if (degrees >= -180.0 && degrees <= 180.0) {
        return degrees;
    }
    // Example: 190 gives fmod(370, 360) = 10, minus 180 is -170. -190 gives fmod(-10, 360) = -10,
    // raised to 350, minus 180 is 170.
    double wrapped = std::fmod(degrees + 180.0, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    return wrapped - 180.0;
}

double gf_meanLongitude(double a, double b) {
    // Halfway along the short way: a = 170 and b = -170 give a delta of 20, so 170 + 10 = 180.
    return gf_normaliseLongitude(a + gf_longitudeDelta(b, a) / 2.0);
}

LocalOffset gf_localOffset(const Position& origin, const Position& point) {
    double latitude = origin.latitude;
    if (latitude > 180.0) {
        latitude -= 360.0;
    }
    // The latitude difference is used as it is, while the longitude difference is scaled by the
    // cosine of the origin's latitude, because degrees of longitude shrink away from the equator.
    return LocalOffset{(point.latitude - origin.latitude) * kMetresPerDegree,
                       gf_longitudeDelta(point.longitude, origin.longitude) *
                           std::cos(latitude * kRadiansPerDegree) * kMetresPerDegree};
}

double gf_wrapHeading(double radians) {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    double wrapped = std::fmod(radians, twoPi);
    if (wrapped < 0.0) {
        wrapped += twoPi;
    }
    // fmod of a tiny negative value can round up to exactly 2 pi.
    return wrapped >= twoPi ? 0.0 : wrapped;
}

double gf_signedTurn(double fromRadians, double toRadians) {
    constexpr double pi = std::numbers::pi;
    double turn = gf_wrapHeading(toRadians - fromRadians);
    // A turn above π becomes the same turn the other way, so the result lies in (-π, π].
    if (turn > pi) {
        turn -= 2.0 * pi;
    }
    return turn;
}

double gf_turnDegrees(double fromRadians, double toRadians) {
    return std::fabs(gf_signedTurn(fromRadians, toRadians)) * kDegreesPerRadian;
}

double gf_turnToward(double heading, double target, double rate) {
    const double turn = gf_signedTurn(heading, target);
    const double step = std::fabs(rate);
    // Within one step the heading lands exactly on the target instead of overshooting it.
    if (std::fabs(turn) <= step) {
        return gf_wrapHeading(target);
    }
    return gf_wrapHeading(heading + (turn > 0.0 ? step : -step));
}

} // namespace ksb
