/*
 * Builds flight tracks in a flat frame of metres east and north around a reference latitude and
 * longitude, and answers where a flight is at a given second. A Track starts with a zero-length
 * leg that holds its start. Each builder call (stand, pushBack, moveTo, straight, accelerate) goes
 * through append, which uses endOf to start the new leg where, how high and how fast the previous
 * one ended; the call then sets its own course, speed, climb or acceleration. Track::circle
 * instead makes one endless orbit leg. at finds the leg covering a second by start time and
 * derives position, speed, course, altitude and bank from it; endAfter limits how long at answers.
 */
#include "support/scene_track.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace ksb::test {

namespace {

// One nautical mile (1852 m) per minute of arc and 60 minutes per degree, so one degree of
// latitude is 111120 m.
constexpr double kTrackPi = 3.14159265358979323846;
constexpr double kTrackMetresPerDegree = 1852.0 * 60.0;
// One knot is 1852 m per hour, about 0.5144 m/s.
constexpr double kTrackMetresPerSecondPerKnot = 1852.0 / 3600.0;
constexpr double kTrackGravity = 9.80665;

double lf_trackRadians(double degrees) {
    return degrees * kTrackPi / 180.0;
}

double lf_trackDegrees(double radians) {
    return radians * 180.0 / kTrackPi;
}

// fmod keeps the sign of its argument, so -90 gives -90, which becomes 270; 720 gives 0.
double lf_trackNormalised(double degrees) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

// Courses run clockwise from north, so sin gives the east part and cos the north part; course 90
// moves only east.
LocalPoint lf_trackAlong(const LocalPoint& from, double course, double metres) {
    const double a = lf_trackRadians(course);
    return {from.east + metres * std::sin(a), from.north + metres * std::cos(a)};
}

} // namespace

// The cosine is clamped to 0.01 so that toGeo never divides by zero near a pole; at latitude 60 it
// is 0.5, and one degree of longitude is 55560 m.
LocalFrame::LocalFrame(double latitude, double longitude)
    : latitude_(latitude), longitude_(longitude),
      cosLatitude_(std::max(std::cos(lf_trackRadians(latitude)), 0.01)) {}

GeoPoint LocalFrame::toGeo(const LocalPoint& point) const {
    return {latitude_ + point.north / kTrackMetresPerDegree,
            longitude_ + point.east / (kTrackMetresPerDegree * cosLatitude_)};
}

LocalPoint LocalFrame::toLocal(const GeoPoint& point) const {
    return {(point.longitude - longitude_) * kTrackMetresPerDegree * cosLatitude_,
            (point.latitude - latitude_) * kTrackMetresPerDegree};
}

Track::Track(const LocalFrame& frame, LocalPoint start, double altitude, double course,
             bool onGround)
    : frame_(frame), onGround_(onGround) {
    // A leg of no length holds the start until the first real leg replaces it.
    Leg first;
    first.from = start;
    first.altitude = altitude;
    first.course = lf_trackNormalised(course);
    // motionCourse is the direction of movement, kept apart from course (the nose) so that
    // pushBack can move the aircraft backwards without turning it.
    first.motionCourse = first.course;
    first.onGround = onGround;
    legs_.push_back(first);
}

// The orbit leg ignores its from point; startBearing is the angle from the centre to the aircraft
// at second 0, so bearing 0 puts it radiusMetres north of the centre. Its infinite duration means
// append may not follow it.
Track Track::circle(const LocalFrame& frame, LocalPoint centre, double radiusMetres,
                    double startBearing, bool clockwise, double knots, double altitude) {
    Track track(frame, centre, altitude, 0.0, false);
    Leg& leg = track.legs_.front();
    leg.circle = true;
    leg.centre = centre;
    leg.radius = radiusMetres;
    leg.startAngle = lf_trackRadians(startBearing);
    leg.turn = clockwise ? 1.0 : -1.0;
    leg.speed = knots * kTrackMetresPerSecondPerKnot;
    leg.duration = std::numeric_limits<double>::infinity();
    return track;
}

// Distance is capped at the leg's end: with speed 10 m/s, acceleration 1 m/s² and duration 5 s, t
// = 5 gives 50 + 12.5 = 62.5 m, and t = 8 still gives 62.5 m.
double Track::Leg::metresAt(double t) const {
    // Before the leg (only the first one is asked so) it runs backwards at its start speed.
    if (t < 0.0) {
        return speed * t;
    }
    const double inLeg = std::min(t, duration);
    return speed * inLeg + 0.5 * acceleration * inLeg * inLeg;
}

double Track::Leg::speedAt(double t) const {
    return t < 0.0 ? speed : speed + acceleration * std::min(t, duration);
}

// Altitude climbs linearly: 1200 ft per minute over a 30 s leg adds 600 ft.
Track::LegEnd Track::endOf(const Leg& leg) const {
    const double t = leg.duration;
    return {lf_trackAlong(leg.from, leg.motionCourse, leg.metresAt(t)),
            leg.altitude + leg.feetPerMinute * t / 60.0, leg.course, leg.speedAt(t)};
}

// The new leg takes its ground flag from the track's current flag, so setOnGround affects only
// legs appended after it; callers then overwrite course, speed and rates.
Track::Leg& Track::append(double duration) {
    assert(!legs_.back().circle && std::isfinite(legs_.back().duration));
    const Leg& last = legs_.back();
    const LegEnd end = endOf(last);
    Leg next;
    next.start = last.start + last.duration;
    next.duration = duration;
    next.from = end.point;
    next.altitude = end.altitude;
    next.course = end.course;
    next.motionCourse = end.course;
    next.speed = end.speed;
    next.onGround = onGround_;
    // The start's leg of no length gives way to the first real leg.
    if (legs_.size() == 1 && last.duration == 0.0) {
        // The first real leg starts from rest; a builder that sets a speed overrides this.
        next.speed = 0.0;
        legs_.back() = next;
    } else {
        legs_.push_back(next);
    }
    return legs_.back();
}

Track& Track::stand(double seconds) {
    Leg& leg = append(seconds);
    leg.speed = 0.0;
    return *this;
}

// Constant speed over the given time: pushing 30 m in 60 s moves 0.5 m/s opposite the nose, so
// course 90 moves west.
Track& Track::pushBack(double metres, double seconds) {
    Leg& leg = append(seconds);
    leg.motionCourse = lf_trackNormalised(leg.course + 180.0);
    leg.speed = metres / seconds;
    return *this;
}

// The leg's duration is the distance divided by the speed; atan2(east, north) gives the bearing
// from north, so a target 100 m due east gives course 90.
Track& Track::moveTo(LocalPoint point, double knots) {
    const LocalPoint from = endOf(legs_.back()).point;
    const double dx = point.east - from.east;
    const double dy = point.north - from.north;
    const double metres = std::hypot(dx, dy);
    const double speed = knots * kTrackMetresPerSecondPerKnot;
    Leg& leg = append(metres / speed);
    leg.course = lf_trackNormalised(lf_trackDegrees(std::atan2(dx, dy)));
    leg.motionCourse = leg.course;
    leg.speed = speed;
    return *this;
}

Track& Track::straight(double course, double seconds, double knots, double feetPerMinute) {
    Leg& leg = append(seconds);
    leg.course = lf_trackNormalised(course);
    leg.motionCourse = leg.course;
    leg.speed = knots * kTrackMetresPerSecondPerKnot;
    leg.feetPerMinute = feetPerMinute;
    return *this;
}

// The duration follows from the change and the rate: 0 to 140 knots at 2 knots per second takes 70
// s; the acceleration is negative when slowing.
Track& Track::accelerate(double course, double toKnots, double knotsPerSecond,
                         double feetPerMinute) {
    const double from = endOf(legs_.back()).speed / kTrackMetresPerSecondPerKnot;
    Leg& leg = append(std::fabs(toKnots - from) / knotsPerSecond);
    leg.course = lf_trackNormalised(course);
    leg.motionCourse = leg.course;
    leg.acceleration =
        (toKnots >= from ? knotsPerSecond : -knotsPerSecond) * kTrackMetresPerSecondPerKnot;
    leg.feetPerMinute = feetPerMinute;
    return *this;
}

Track& Track::setOnGround(bool onGround) {
    onGround_ = onGround;
    return *this;
}

// Counted from the end of the legs built so far, so legs appended later do not move the end; on a
// circle track legsEnd is 0.
Track& Track::endAfter(double seconds) {
    end_ = legsEnd() + seconds;
    return *this;
}

double Track::legsEnd() const {
    const Leg& last = legs_.back();
    return std::isfinite(last.duration) ? last.start + last.duration : 0.0;
}

// Speed changes linearly within a leg, so its start and end speeds bound it; an endless leg uses
// its constant speed.
double Track::greatestKnots() const {
    double greatest = 0.0;
    for (const Leg& leg : legs_) {
        const double end = std::isfinite(leg.duration) ? leg.speedAt(leg.duration) : leg.speed;
        greatest = std::max({greatest, leg.speed, end});
    }
    return greatest / kTrackMetresPerSecondPerKnot;
}

void Track::stateOf(const Leg& leg, double seconds, TrackState& state) const {
    const double t = seconds - leg.start;
    state.onGround = leg.onGround;
    state.feetPerMinute = leg.feetPerMinute;
    state.altitude = leg.altitude + leg.feetPerMinute * t / 60.0;
    state.bank = 0.0;
    if (leg.circle) {
        // The angular rate is speed over radius, signed by turn (positive clockwise).
        const double angle = leg.startAngle + leg.turn * leg.speed / leg.radius * t;
        const LocalPoint point{leg.centre.east + leg.radius * std::sin(angle),
                               leg.centre.north + leg.radius * std::cos(angle)};
        state.position = frame_.toGeo(point);
        state.knots = leg.speed / kTrackMetresPerSecondPerKnot;
        state.course = lf_trackNormalised(lf_trackDegrees(angle) + leg.turn * 90.0);
        // Coordinated-turn bank, atan(v² / (g r)): 100 m/s on a 2000 m radius gives atan(0.51),
        // about 27 degrees, positive in a clockwise turn.
        state.bank =
            leg.turn *
            lf_trackDegrees(std::atan(leg.speed * leg.speed / (kTrackGravity * leg.radius)));
        return;
    }
    state.position = frame_.toGeo(lf_trackAlong(leg.from, leg.motionCourse, leg.metresAt(t)));
    state.knots = leg.speedAt(t) / kTrackMetresPerSecondPerKnot;
    state.course = leg.course;
}

// A second before the first leg's start selects the first leg with a negative t, so that leg runs
// backwards at its start speed.
bool Track::at(double seconds, TrackState& state) const {
    if (seconds > end_) {
        return false;
    }
    const Leg& last = legs_.back();
    if (std::isfinite(last.duration) && seconds > last.start + last.duration) {
        // Past its legs the flight stands where the last one ended.
        stateOf(last, last.start + last.duration, state);
        state.knots = 0.0;
        state.feetPerMinute = 0.0;
        return true;
    }
    // upper_bound needs the legs ordered by start, which append keeps; the leg before the first
    // one starting after the second covers it.
    const auto next = std::upper_bound(legs_.begin(), legs_.end(), seconds,
                                       [](double s, const Leg& leg) { return s < leg.start; });
    const Leg& leg = next == legs_.begin() ? legs_.front() : *std::prev(next);
    stateOf(leg, seconds, state);
    return true;
}

// Clamping to end_ keeps at from returning false, so the state is always filled.
LocalPoint Track::localAt(double seconds) const {
    TrackState state;
    at(std::min(seconds, end_), state);
    return frame_.toLocal(state.position);
}

} // namespace ksb::test
