// How close a new flight comes to the user's aircraft: the lateral distance from a line on both
// sides and for wrapped differences, the airborne track-line test, admission's ground and air
// rules for both user states and both sample kinds, and the held flag's life.
#include "traffic/admission/user_proximity.h"

#include "admission_test_fixture.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

using ksb::test::AdmissionTest;
using ksb::test::AdmTrack;
using ksb::test::kAdmFirstDue;

constexpr double kPi = std::numbers::pi;

// Each row expects the absolute cross-track distance, with its sign dropped: left and right of the
// line give the same positive feet. In the row "30 degrees across north", the line is 345 degrees
// and the bearing is 15 degrees, so the wrapped difference is 30 degrees. Its sine is 0.5, and 3
// NM times 0.5 gives 1.5 NM in feet.
TEST(LateralDistance, IsTheDistanceTimesTheSineOfTheWrappedDifference) {
    struct Case {
        const char* name;
        double distanceNm;
        double line;
        double bearing;
        double feet;
    };
    const Case cases[] = {
        {"on the line ahead", 2.0, 0.3, 0.3, 0.0},
        {"on the line behind", 2.0, 0.3, 0.3 + kPi, 0.0},
        {"square to the line, right", 1.0, 0.0, kPi / 2, kFeetPerNM},
        {"square to the line, left", 1.0, 0.0, -kPi / 2, kFeetPerNM},
        // An unwrapped difference of 3/2 pi has the sine -1; the distance is still a mile.
        {"a difference of 3/2 pi", 1.0, 0.0, 1.5 * kPi, kFeetPerNM},
        {"a difference of 3/2 pi the other way", 1.0, 1.5 * kPi, 0.0, kFeetPerNM},
        {"30 degrees across north", 3.0, 2 * kPi - kPi / 12, kPi / 12, 1.5 * kFeetPerNM},
        {"no distance", 0.0, 0.0, kPi / 2, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is a millionth of a foot, so a sine taken on the unwrapped difference
        // would fail here rather than pass by luck.
        EXPECT_NEAR(ksb::gf_lateralDistanceFeet(c.distanceNm, c.line, c.bearing), c.feet, 1e-6);
    }
}

// Helpers that build flights at a known place relative to the user and set the shared user state.
// The tests call them with the traffic mutex held.
class UserProximityTest : public AdmissionTest {
protected:
    // An airborne flight whose first sample lies at the distance and bearing from the user and
    // which flies the course (radians) to its second sample.
    static LiveAircraft crossing(double distanceNm, double bearing, double course,
                                 double altitude) {
        // The climb profile is only a shell: the loop below overwrites every sample's position and
        // altitude, leaving level flight on a straight course.
        LiveAircraft aircraft = flight(AdmTrack::climb, 3, fromUser(distanceNm, bearing));
        Position at = fromUser(distanceNm, bearing);
        for (PositionSample& sample : aircraft.samples) {
            sample.latitude = at.latitude;
            sample.longitude = at.longitude;
            sample.altitude = altitude;
            // Each following sample is the previous one moved a fixed step along the course. The
            // direction from the first sample to the second is therefore exactly the course under
            // test.
            at = gf_destinationPoint(at, course, 3000.0);
        }
        return aircraft;
    }
    // Leaves the ground speed untouched, so callers that need a speed set it themselves.
    static void userAirborne(double altitude, double heading, double agl) {
        userOnGround = false;
        trafficState.userState.altitude = altitude;
        trafficState.userState.altitudeAboveGround = agl;
        trafficState.userState.trueHeading = heading;
    }
};

// The course offset that puts the user the lateral distance from the line of a flight
// distanceNm away.
double lf_offsetFor(double lateralFeet, double distanceNm) {
    // A flight distanceNm away that turns its course by this angle off the direct line to the user
    // passes the user at distance times sin(angle), which equals lateralFeet. The ratio must stay
    // within [-1, 1], or asin gives NaN.
    return std::asin(lateralFeet / (distanceNm * kFeetPerNM));
}

// The rows pin three limits by pairs either side of each. The distance must be under 6 NM (5.9 is
// in, 6.1 is out). The height difference must be under 3000 ft: 2001 ft against the user's 5000 is
// in, and 2000 ft is out. The lateral offset must be under 4000 ft (3900 is in, 4100 is out).
TEST_F(UserProximityTest, TheTrackLineLimitsOnBothSidesOfTheCourse) {
    struct Case {
        const char* name;
        double distanceNm;
        double bearing; // from the user to the first sample
        double course;
        double altitude; // the user flies at 5000 ft
        bool inLine;
    };
    // From the first sample, the user lies at the reverse bearing.
    const double toUser = kPi;
    // Both offsets are for a flight 5 NM away, the distance used by the lateral rows.
    const double in = lf_offsetFor(3900.0, 5.0);
    const double out = lf_offsetFor(4100.0, 5.0);
    // In the 3/2 pi row the unwrapped sine is negative, so a signed "less than the limit" test
    // would wrongly count the flight as in line.
    const Case cases[] = {
        {"5 NM north, flying at the user", 5.0, 0.0, toUser, 3000.0, true},
        {"5.9 NM", 5.9, 0.0, toUser, 3000.0, true},
        {"6.1 NM", 6.1, 0.0, toUser, 3000.0, false},
        {"2999 ft apart", 5.0, 0.0, toUser, 2001.0, true},
        {"3000 ft apart", 5.0, 0.0, toUser, 2000.0, false},
        {"3000 ft above", 5.0, 0.0, toUser, 8000.0, false},
        {"3900 ft to the right of the course", 5.0, 0.0, toUser + in, 5000.0, true},
        {"3900 ft to the left", 5.0, 0.0, toUser - in, 5000.0, true},
        {"4100 ft to the right", 5.0, 0.0, toUser + out, 5000.0, false},
        {"4100 ft to the left", 5.0, 0.0, toUser - out, 5000.0, false},
        // Course minus bearing between pi and 2 pi: west of the user, flying north-west, far
        // off the user; the unwrapped sine is negative.
        {"a difference of 3/2 pi, a mile off", 1.0, kPi / 2, 2 * kPi - 0.01, 5000.0, false},
        {"a difference just below 2 pi, on the line", 5.0, 0.3, 0.3 + 2 * kPi - 0.001, 5000.0,
         true},
        {"flying away along the line", 5.0, 0.0, 0.0, 5000.0, true},
        {"east of the user, flying north", 5.0, kPi / 2, 0.0, 5000.0, false},
    };
    std::lock_guard traffic(trafficState.trafficMutex);
    // Set once for all rows; crossing() reads the user state but never changes it.
    userAirborne(5000.0, 0.0, 4600.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveAircraft aircraft =
            crossing(c.distanceNm, c.bearing, std::fmod(c.course + 4 * kPi, 2 * kPi), c.altitude);
        EXPECT_EQ(ksb::lf_userInTrackLine(aircraft), c.inLine);
    }
}

// Two samples at one point give no direction. The expectation is that the course is then taken as
// 0 (north) rather than a NaN that would make every comparison false.
TEST_F(UserProximityTest, ASecondSampleAtTheFirstGivesCourseNorthAndNoNaN) {
    std::lock_guard traffic(trafficState.trafficMutex);
    userAirborne(5000.0, 0.0, 4600.0);
    // South of the user: a course of 0 points at it; east of it: it misses.
    LiveAircraft south = crossing(5.0, kPi, 0.0, 5000.0);
    LiveAircraft east = crossing(5.0, kPi / 2, 0.0, 5000.0);
    for (LiveAircraft* aircraft : {&south, &east}) {
        // Copies the whole first sample over the second, altitude included, so only the course
        // derivation changes.
        aircraft->samples[1] = aircraft->samples[0];
    }
    // The south flight is in line only if the degenerate course really came out as north. The east
    // flight must still miss, which shows the result is not simply true whenever a NaN appears.
    EXPECT_TRUE(ksb::lf_userInTrackLine(south));
    EXPECT_FALSE(ksb::lf_userInTrackLine(east));
}

// Admission's user rules through lf_admitNewAircraft: hold (the first sample gone, maybe the
// flag set) or placed.
TEST_F(UserProximityTest, AdmissionHoldsFlightsThatWouldAppearAtTheUser) {
    // Each row sets both rule switches, the user's state and a flight factory, then runs one
    // admission and checks whether it held or placed the flight.
    struct Case {
        const char* name;
        bool userOnGround;
        double userKnots;
        double userAgl;
        bool airRule;
        bool groundRule;
        std::function<LiveAircraft()> make;
        bool held;
        bool flagged; // heldForUser afterwards
    };
    // The factories return lambdas so each row builds a fresh flight inside the lock. Distances
    // are given in metres and converted to NM for fromUser.
    const auto standingAt = [](double metres, double bearing) {
        return [metres, bearing] {
            return flight(AdmTrack::standing, 3, fromUser(metres * kNMPerMetre, bearing));
        };
    };
    const auto airborneAt = [](double metres) {
        return [metres] { return flight(AdmTrack::climb, 3, fromUser(metres * kNMPerMetre, 0.0)); };
    };
    // Marks the flight as held on an earlier admission and gives every sample the same ground
    // speed. This speed is what the held-flag rows vary.
    const auto heldFlight = [](AdmTrack track, double metres, double knots) {
        return [track, metres, knots] {
            LiveAircraft a = flight(track, 3, fromUser(metres * kNMPerMetre, 0.0));
            for (PositionSample& s : a.samples) {
                s.groundSpeed = knots;
            }
            a.heldForUser = true;
            return a;
        };
    };
    // Small-angle bearings: at 1.4 NM, an angle of 450 ft over the distance puts the flight about
    // 450 ft off the heading line. The left rows use 2 pi minus the angle.
    const double lineIn = 450.0 / (1.4 * kFeetPerNM);
    const double lineOut = 550.0 / (1.4 * kFeetPerNM);
    const double mile = kMetresPerNM;
    // The ground rows show a standing flight held under 150 m (140 is in, 160 is out), with
    // airborne flights ignored. A held flight stays held while the user moves at 9 kt or more, or
    // while it is within 500 m or moving at 9 kt. The air rows hold within 1.5 NM of the heading
    // line, within 500 ft laterally and below 1000 ft above ground, behind included.
    const Case cases[] = {
        // The user on the ground.
        {"ground: 140 m from the user", true, 0.0, 0.0, true, true, standingAt(140.0, 1.0), true,
         false},
        {"ground: 160 m from the user", true, 0.0, 0.0, true, true, standingAt(160.0, 1.0), false,
         false},
        {"ground: 140 m, rule off", true, 0.0, 0.0, true, false, standingAt(140.0, 1.0), false,
         false},
        {"ground: airborne 140 m away", true, 0.0, 0.0, true, true, airborneAt(140.0), false,
         false},
        {"ground, held: user 8 kt, flight airborne", true, 8.0, 0.0, true, true,
         heldFlight(AdmTrack::climb, 5000.0, 160.0), false, false},
        {"ground, held: user 9 kt, flight airborne", true, 9.0, 0.0, true, true,
         heldFlight(AdmTrack::climb, 5000.0, 160.0), true, true},
        {"ground, held: flight at 8 kt 510 m away", true, 0.0, 0.0, true, true,
         heldFlight(AdmTrack::taxi, 510.0, 8.0), false, false},
        {"ground, held: flight at 9 kt 510 m away", true, 0.0, 0.0, true, true,
         heldFlight(AdmTrack::taxi, 510.0, 9.0), true, true},
        {"ground, held: flight at 8 kt 490 m away", true, 0.0, 0.0, true, true,
         heldFlight(AdmTrack::taxi, 490.0, 8.0), true, true},
        {"ground, held: user 9 kt, flight at 8 kt 510 m away", true, 9.0, 0.0, true, true,
         heldFlight(AdmTrack::taxi, 510.0, 8.0), true, true},
        // The user airborne, heading north, 900 ft above the ground.
        {"air: airborne flight in the user's track line", false, 140.0, 900.0, true, true,
         [] {
             LiveAircraft a = flight(AdmTrack::descent, 3, fromUser(5.0, 0.0));
             for (PositionSample& s : a.samples) {
                 s.altitude = 4000.0;
             }
             return a;
         },
         true, true},
        {"air: the same with the rule off", false, 140.0, 900.0, false, true,
         [] {
             LiveAircraft a = flight(AdmTrack::descent, 3, fromUser(5.0, 0.0));
             for (PositionSample& s : a.samples) {
                 s.altitude = 4000.0;
             }
             return a;
         },
         false, false},
        {"air: ground flight 1.4 NM ahead on the heading line", false, 140.0, 900.0, true, true,
         standingAt(1.4 * mile, 0.0), true, true},
        {"air: 1.6 NM ahead", false, 140.0, 900.0, true, true, standingAt(1.6 * mile, 0.0), false,
         false},
        {"air: the user at 1000 ft", false, 140.0, 1000.0, true, true, standingAt(1.4 * mile, 0.0),
         false, false},
        {"air: 450 ft right of the line", false, 140.0, 900.0, true, true,
         standingAt(1.4 * mile, lineIn), true, true},
        {"air: 450 ft left of the line", false, 140.0, 900.0, true, true,
         standingAt(1.4 * mile, 2 * kPi - lineIn), true, true},
        {"air: 550 ft right of the line", false, 140.0, 900.0, true, true,
         standingAt(1.4 * mile, lineOut), false, false},
        {"air: 550 ft left of the line", false, 140.0, 900.0, true, true,
         standingAt(1.4 * mile, 2 * kPi - lineOut), false, false},
        {"air: behind on the line", false, 140.0, 900.0, true, true, standingAt(mile, kPi), true,
         true},
        // A bearing of 3/2 pi from a heading of 0: a mile to the side.
        {"air: a mile west", false, 140.0, 900.0, true, true, standingAt(mile, 1.5 * kPi), false,
         false},
        {"air: held before, on the ground far away", false, 140.0, 900.0, true, true,
         heldFlight(AdmTrack::standing, 30000.0, 0.0), true, true},
        {"air, rule off: ground flight ahead", false, 140.0, 900.0, false, true,
         standingAt(1.4 * mile, 0.0), false, false},
        // A new flight has no simulator position yet: it is measured at its first sample.
        {"air: a new flight measured at its first sample", false, 140.0, 900.0, true, true,
         [] {
             LiveAircraft a = flight(AdmTrack::standing, 3, fromUser(1.0, 0.0));
             // Zeroing the simulator position means only the first sample can put this new flight
             // near the user.
             a.position.latitude = 0.0;
             a.position.longitude = 0.0;
             return a;
         },
         true, true},
        // A re-created one is where the simulator had it.
        {"air: a re-creation measured at its simulator position", false, 140.0, 900.0, true, true,
         [] {
             LiveAircraft a = flight(AdmTrack::standing, 3, fromUser(20.0, 0.0));
             const Position block = fromUser(1.0, 0.0);
             a.position.latitude = block.latitude;
             a.position.longitude = block.longitude;
             // With recreating set, the simulator position near the user is what counts. The next
             // row reverses this: the position is far away and the first sample is near, and the
             // flight is placed.
             a.recreating = true;
             a.phase = FlightPhase::taxi;
             a.liveryTitle = "Airbus A320 British Airways";
             return a;
         },
         true, true},
        {"air: a re-creation far away, its first sample near", false, 140.0, 900.0, true, true,
         [] {
             LiveAircraft a = flight(AdmTrack::standing, 3, fromUser(1.0, 0.0));
             const Position block = fromUser(20.0, 0.0);
             a.position.latitude = block.latitude;
             a.position.longitude = block.longitude;
             a.recreating = true;
             a.phase = FlightPhase::taxi;
             a.liveryTitle = "Airbus A320 British Airways";
             return a;
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COLLISION_USER_AIR.setRaw(c.airRule);
        COLLISION_USER_GND.setRaw(c.groundRule);
        // The rule switches are set before the lock and the user state after it, so every field a
        // row depends on is reset each time.
        std::lock_guard traffic(trafficState.trafficMutex);
        clearEngineLists();
        userOnGround = c.userOnGround;
        trafficState.userState.groundVelocity = c.userKnots;
        trafficState.userState.altitude = c.userOnGround ? 400.0 : 1300.0;
        trafficState.userState.altitudeAboveGround = c.userAgl;
        trafficState.userState.trueHeading = 0.0;
        // Makes the first sample due on this tick, so admission acts on it instead of waiting.
        trafficState.tickCounter = kAdmFirstDue;
        LiveAircraft& aircraft = addLive(c.make());
        ksb::lf_admitNewAircraft(aircraft);
        // Neither outcome marks the record for erasing. A held flight only loses its due first
        // sample and stays new, while a placed one keeps all three samples and its key joins the
        // waiting keys.
        EXPECT_FALSE(aircraft.erase);
        EXPECT_EQ(aircraft.state == LiveState::newFlight, c.held);
        EXPECT_EQ(aircraft.samples.size(), c.held ? 2u : 3u);
        EXPECT_EQ(aircraft.heldForUser, c.flagged);
        EXPECT_EQ(waiting(aircraft.flightKey), !c.held);
    }
}

// Set while the user flies, kept after the user lands, passed once the user is slow and the
// flight clear, cleared at placement.
TEST_F(UserProximityTest, TheHeldFlagLivesFromTheConflictToThePlacement) {
    COLLISION_USER_AIR.setRaw(true);
    COLLISION_USER_GND.setRaw(true);
    std::lock_guard traffic(trafficState.trafficMutex);
    userAirborne(5000.0, 0.0, 4600.0);
    trafficState.userState.groundVelocity = 140.0;
    // Several steps past the first due tick, so each admission call below finds a due sample.
    trafficState.tickCounter = kAdmFirstDue + 10 * ksb::test::kAdmDueStep;
    // Six samples leave room for three held calls: each held call removes one sample (6 to 5, 4,
    // 3), and the placing call keeps the remaining three.
    LiveAircraft& aircraft = addLive(flight(AdmTrack::descent, 6, fromUser(5.0, 0.0)));
    for (PositionSample& sample : aircraft.samples) {
        sample.altitude = 4000.0;
    }
    struct Step {
        const char* name;
        std::function<void()> change;
        std::size_t samples;
        bool held;
    };
    const Step steps[] = {
        {"in the user's track line", [] {}, 5, true},
        {"the user lands, still rolling at 60 kt",
         [] {
             // On the ground the air rule no longer applies; only the held flag and the ground
             // speed rule keep the flight back at 60 kt and at 9 kt.
             userOnGround = true;
             trafficState.userState.groundVelocity = 60.0;
             trafficState.userState.altitudeAboveGround = 0.0;
         },
         4, true},
        {"the user at 9 kt", [] { trafficState.userState.groundVelocity = 9.0; }, 3, true},
        {"the user at 8 kt: the airborne flight passes",
         [] { trafficState.userState.groundVelocity = 8.0; }, 3, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        ksb::lf_admitNewAircraft(aircraft);
        EXPECT_EQ(aircraft.samples.size(), step.samples);
        EXPECT_EQ(aircraft.state == LiveState::newFlight, step.held);
        EXPECT_EQ(aircraft.heldForUser, step.held);
        EXPECT_FALSE(aircraft.erase);
    }
    // The final, placing step leaves the flight's key among the waiting keys.
    EXPECT_TRUE(waiting(aircraft.flightKey));
}

} // namespace
