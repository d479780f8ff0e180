// The take-off and landing functions on their own: the throttle ladder and the lift-off gate
// per category, the roll's start, the rotation, touch-down and the landing roll.
#include "airborne_test_fixture.h"

#include <fmt/format.h>

#include <cmath>
#include <deque>
#include <mutex>
#include <stdexcept>

namespace {

using ksb::gf_airborneLimits;
using ksb::lf_landed;
using ksb::lf_landingRoll;
using ksb::lf_logTookOff;
using ksb::lf_startTakeOffRoll;
using ksb::lf_takeOffPhase;
using ksb::test::AirborneTest;
// Radians per degree, π/180, so the degree values in the cases below become the radian headings
// and pitches the aircraft fields hold.
constexpr double kDegree = 0.017453292519943295;

class TakeOffLandingTest : public AirborneTest {};

// A category with no row in the limits table makes the lookup throw std::out_of_range carrying the
// library's own missing-key text. This ties the table to an unordered_map keyed by category, and
// means the lookup does not fall back to a default row.
TEST_F(TakeOffLandingTest, TheLimitsTableRefusesACategoryOutsideItsRows) {
    EXPECT_EQ(gf_airborneLimits(AircraftCategory::heavy).liftOffSpeed, 150.0);
    EXPECT_EQ(gf_airborneLimits(AircraftCategory::highPerformance).bankLimit, 90.0);
    EXPECT_EQ(gf_airborneLimits(AircraftCategory::rotorcraft).pitchStepLimit, 0.03);
    // -1 and 6 are cast into the enum only to reach keys with no row. Any value the table lacks
    // would take the same path.
    for (const int bad : {-1, 6}) {
        SCOPED_TRACE(bad);
        try {
            gf_airborneLimits(static_cast<AircraftCategory>(bad));
            // ADD_FAILURE records the miss without leaving the loop, so the second bad value is
            // still tried when the first does not throw.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
        }
    }
}

TEST_F(TakeOffLandingTest, TheThrottleOnTheGroundFollowsTheLadderInTheRoll) {
    struct Case {
        const char* name;
        AircraftCategory category;
        bool takeOffRoll;
        double current;
        double next;
        std::uint32_t throttle;
    };
    const auto large = AircraftCategory::large;
    const Case cases[] = {
        {"taxi: idle", large, false, 15.0, 15.0, 0},
        {"taxi rotorcraft: full", AircraftCategory::rotorcraft, false, 10.0, 10.0, 4},
        {"roll from standstill", large, true, 0.0, 10.0, 0},
        {"next at 20", large, true, 0.0, 20.0, 1},
        {"current at 15", large, true, 15.0, 10.0, 1},
        {"next at 25", large, true, 10.0, 25.0, 2},
        {"current at 20", large, true, 20.0, 20.0, 2},
        {"next at 30", large, true, 10.0, 30.0, 4},
        {"current at 25", large, true, 25.0, 26.0, 4},
        {"just below each step", large, true, 14.9, 19.9, 0},
        {"rotorcraft in the roll", AircraftCategory::rotorcraft, true, 0.0, 5.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard traffic(trafficState.trafficMutex);
        LiveAircraft a = aircraft(c.category);
        a.phase = FlightPhase::taxi;
        a.onGround = true;
        a.takeOffRoll = c.takeOffRoll;
        // Two queued samples 500 ticks apart. The first carries the current speed and the second
        // the next one, which are the two inputs the ladder reads.
        a.samples = {sample(0.0, 0, 0.0, c.current), sample(0.1, 500, 0.0, c.next)};
        // Draining the calls made during set-up leaves only those of lf_takeOffPhase for the
        // comparison below.
        takeCalls();
        lf_takeOffPhase(a);
        // Exactly one throttle write per step, with nothing else sent to the link.
        EXPECT_EQ(link().callsOf("setThrottle"),
                  std::vector<std::string>{fmt::format("setThrottle(DLH4, {})", c.throttle)});
        EXPECT_EQ(a.phase, FlightPhase::taxi);
        EXPECT_EQ(a.position.pitch, a.groundPitch);
        EXPECT_EQ(a.speed, c.next);
    }
}

// An aircraft marked airborne or parked that reports being on the ground is only moved to taxi,
// with its old phase kept in previousPhase. Even with landingRoll set and 120 kt samples, the step
// sends no call at all.
TEST_F(TakeOffLandingTest, TheGroundStepOfAnAirborneOrParkedAircraftOnlyMakesItTaxi) {
    for (const FlightPhase phase : {FlightPhase::airborne, FlightPhase::parked}) {
        std::lock_guard traffic(trafficState.trafficMutex);
        LiveAircraft a = aircraft();
        a.phase = phase;
        a.onGround = true;
        a.landingRoll = true;
        a.samples = {sample(0.0, 0, 0.0, 120.0), sample(0.1, 500, 0.0, 100.0)};
        takeCalls();
        lf_takeOffPhase(a);
        EXPECT_EQ(a.phase, FlightPhase::taxi);
        EXPECT_EQ(a.previousPhase, phase);
        EXPECT_TRUE(takeCalls().empty());
    }
}

// The cases pin two ways to lift off. One is every sample ahead airborne at the category's speed:
// 140 kt large, 150 heavy, 90 light, any for a rotorcraft. The other is every sample ahead
// climbing above 256, which lifts a heavy off at 140 kt even with a sample on the ground. A
// current speed below 43 kt blocks both, even with every sample ahead airborne and fast.
TEST_F(TakeOffLandingTest, LiftOffGatePerCategory) {
    struct Ahead {
        double knots;
        double rate;
        bool airborne;
        double altitude;
    };
    struct Case {
        const char* name;
        AircraftCategory category;
        double current;
        std::vector<Ahead> ahead;
        bool liftOff;
        double verticalStep; // when lifting off; 0 = the climb limit
    };
    const auto heavy = AircraftCategory::heavy;
    const auto large = AircraftCategory::large;
    const Case cases[] = {
        {"large: a sample ahead on the ground",
         large,
         120.0,
         {{150.0, 0.0, false, 0.0}, {160.0, 1500.0, true, 300.0}},
         false,
         0.0},
        {"large: one just below 140 kt",
         large,
         120.0,
         {{139.9, 0.0, true, 50.0}, {160.0, 1500.0, true, 300.0}},
         false,
         0.0},
        {"large: all airborne at 140 kt or more, one slow climb",
         large,
         120.0,
         {{140.0, 0.0, true, 50.0}, {160.0, 1500.0, true, 300.0}},
         true,
         0.0},
        {"heavy: all airborne, one just below 150 kt",
         heavy,
         140.0,
         {{149.9, 200.0, true, 50.0}, {170.0, 1500.0, true, 300.0}},
         false,
         0.0},
        {"heavy: all airborne at 150 kt",
         heavy,
         140.0,
         {{150.0, 200.0, true, 50.0}, {170.0, 1500.0, true, 300.0}},
         true,
         0.0},
        {"heavy: all climb above 256, all airborne: climb to the next",
         heavy,
         140.0,
         {{140.0, 300.0, true, 75.0}, {150.0, 1500.0, true, 300.0}},
         true,
         75.0 / 500.0},
        {"heavy: all climb above 256, one on the ground: the climb limit",
         heavy,
         140.0,
         {{140.0, 300.0, false, 0.0}, {150.0, 1500.0, true, 300.0}},
         true,
         0.0},
        {"heavy: all climb above 256 but the next lies lower",
         heavy,
         140.0,
         {{140.0, 300.0, true, 0.0}, {150.0, 1500.0, true, 300.0}},
         true,
         0.1 / 500.0},
        {"below 43 kt nothing lifts off",
         large,
         42.9,
         {{150.0, 1500.0, true, 50.0}, {160.0, 1500.0, true, 300.0}},
         false,
         0.0},
        {"light at 90 kt", AircraftCategory::light, 60.0, {{90.0, 0.0, true, 50.0}}, true, 0.0},
        {"light at 89 kt", AircraftCategory::light, 60.0, {{89.0, 0.0, true, 50.0}}, false, 0.0},
        {"rotorcraft: no speed needed",
         AircraftCategory::rotorcraft,
         45.0,
         {{50.0, 0.0, true, 50.0}},
         true,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard traffic(trafficState.trafficMutex);
        LiveAircraft a = aircraft(c.category);
        a.phase = FlightPhase::taxi;
        a.onGround = true;
        a.takeOffRoll = true;
        a.position.altitude = 0.0;
        // The current sample sits at due tick 0 and the samples ahead at 500, 1000 and so on. The
        // 500-tick gap is the divisor of the expected vertical step.
        a.samples = {sample(0.0, 0, 0.0, c.current)};
        std::int32_t due = 500;
        for (const Ahead& ahead : c.ahead) {
            PositionSample s = sample(0.2, due, ahead.altitude, ahead.knots, ahead.rate);
            s.airborne = ahead.airborne;
            a.samples.push_back(s);
            due += 500;
        }
        lf_takeOffPhase(a);
        EXPECT_EQ(a.phase == FlightPhase::rotationAndInitialClimb, c.liftOff);
        if (c.liftOff) {
            // The step climbs to the next sample over its 500 ticks: 75 ft / 500 = 0.15 per tick.
            // With a sample ahead on the ground it is climbLimit instead. A next sample level with
            // the aircraft at 0 still gets a rise of 0.1 over the 500 ticks.
            const double expected = c.verticalStep == 0.0 ? a.climbLimit : c.verticalStep;
            EXPECT_DOUBLE_EQ(a.verticalStep, expected);
            EXPECT_EQ(a.rotationCountdown, a.rotationTicks);
            // Only a lift-off writes the took-off line. Without one the vertical step stays at 0
            // and nothing is logged.
            EXPECT_TRUE(log_.contains("DLH4     took-off "));
        } else {
            EXPECT_EQ(a.verticalStep, 0.0);
        }
    }
}

// Starting the roll sends throttle, spoilers off, flaps 1 and the lights, in that order. A
// rotorcraft differs only by full throttle and no spoilers call. The start clears descending,
// landed and goneAround and sets early and late windows of 3000 and 5000 ticks.
TEST_F(TakeOffLandingTest, TheRollStartsWithItsConfiguration) {
    struct Case {
        const char* name;
        AircraftCategory category;
        bool towed;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"large",
         AircraftCategory::large,
         false,
         {"setThrottle(DLH4, 0)", "setSpoilers(DLH4, false)", "setFlaps(DLH4, 1)",
          "queueSetLights(7, 1 1 1 1 1 1 0)"}},
        {"rotorcraft keeps full throttle and gets no spoilers",
         AircraftCategory::rotorcraft,
         false,
         {"setThrottle(DLH4, 4)", "setFlaps(DLH4, 1)", "queueSetLights(7, 1 1 1 1 1 1 0)"}},
        {"towed",
         AircraftCategory::large,
         true,
         {"setThrottle(DLH4, 0)", "setSpoilers(DLH4, false)", "setFlaps(DLH4, 1)",
          "queueSetLights(7, 1 1 1 1 1 1 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard traffic(trafficState.trafficMutex);
        LiveAircraft a = aircraft(c.category);
        a.towed = c.towed;
        a.descending = true;
        a.landed = true;
        a.goneAround = true;
        takeCalls();
        lf_startTakeOffRoll(a);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_TRUE(a.takeOffRoll);
        EXPECT_FALSE(a.descending || a.landed || a.goneAround);
        EXPECT_EQ(a.earlyWindow, 3000);
        EXPECT_EQ(a.lateWindow, 5000);
        // The calls of a towed aircraft are the same. It differs only by this log line, which no
        // untowed case writes.
        EXPECT_EQ(log_.contains("towed aircraft takes-off? " + a.describe()), c.towed);
    }
}

// Logging a take-off while still in the landing roll turns a touch-and-go into a climb-out. The
// call list is the full roll start, with the same four calls as the large case above, followed by
// throttle 4, spoilers off and flaps 1. EGLL as both the loaded park airport and the departure
// does not stop the take-off.
TEST_F(TakeOffLandingTest, ATouchAndGoLeavesTheLandingRollAtTheLiftOff) {
    loadParkAirport(364.0, "EGLL");
    std::lock_guard traffic(trafficState.trafficMutex);
    LiveAircraft a = aircraft();
    a.departure = "EGLL";
    a.destination = "EDDF";
    a.landingRoll = true;
    a.landed = true;
    a.descending = true;
    a.position.pitch = a.groundPitch;
    a.position.bank = 0.02;
    a.curveControlX = 1.0;
    a.curveControlY = 1.0;
    a.headingStep = 0.001;
    lf_logTookOff(a);
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"setThrottle(DLH4, 0)", "setSpoilers(DLH4, false)",
                                        "setFlaps(DLH4, 1)", "queueSetLights(7, 1 1 1 1 1 1 0)",
                                        "setThrottle(DLH4, 4)", "setSpoilers(DLH4, false)",
                                        "setFlaps(DLH4, 1)"}));
    EXPECT_EQ(a.phase, FlightPhase::rotationAndInitialClimb);
    EXPECT_FALSE(a.landingRoll || a.landed || a.descending);
    EXPECT_TRUE(a.takeOffRoll);
    EXPECT_EQ(a.rotationCountdown, a.rotationTicks);
    // The rotation spreads the rise from ground pitch to rotation pitch evenly over rotationTicks.
    EXPECT_DOUBLE_EQ(a.pitchStep, (a.rotationPitch - a.groundPitch) / a.rotationTicks);
    EXPECT_EQ(a.position.bank, 0.0);
    // The leftover curve is cleared by making its control point NaN, not zero, while bank and
    // heading step go to zero.
    EXPECT_TRUE(std::isnan(a.curveControlX));
    EXPECT_EQ(a.headingStep, 0.0);
    // The took-off line names the destination when one is set.
    EXPECT_TRUE(log_.contains("DLH4     took-off to EDDF "));
}

// Every case ends on the ground with vertical step 0 and rotationCountdown 1. A landing roll
// starts when the aircraft is descending or has a flare stage: the light case has only the first,
// the model case only the second, and the case with neither stays out of the roll. The roll stores
// the heading and spreads the bank and pitch back to ground values over derotationTicks.
TEST_F(TakeOffLandingTest, TouchDown) {
    struct Case {
        const char* name;
        AircraftCategory category;
        LiveState state;
        FlightPhase phase;
        bool descending;
        std::int32_t flareStage;
        bool fsltl;
        bool failWrite;
        std::vector<std::string> calls;
        bool landingRoll;
    };
    const auto large = AircraftCategory::large;
    const auto inSim = LiveState::inSimulator;
    const auto air = FlightPhase::airborne;
    const Case cases[] = {
        {"large after the flare",
         large,
         inSim,
         air,
         true,
         4,
         false,
         false,
         {"setSpoilers(DLH4, true)", "setSpoilersAndThrottles(7, 100, 100, 100)"},
         true},
        {"FSLTL model reverses",
         large,
         inSim,
         air,
         false,
         3,
         true,
         false,
         {"setSpoilers(DLH4, true)", "setSpoilersAndThrottles(7, 100, -100, -100)"},
         true},
        {"light: no definition 401",
         AircraftCategory::light,
         inSim,
         air,
         true,
         0,
         false,
         false,
         {"setSpoilers(DLH4, true)"},
         true},
        {"rotorcraft: no spoilers",
         AircraftCategory::rotorcraft,
         inSim,
         air,
         true,
         4,
         false,
         false,
         {"setSpoilersAndThrottles(7, 100, 100, 100)"},
         true},
        {"no approach: only on the ground", large, inSim, air, false, 0, false, false, {}, false},
        // Last: the log keeps its line for the cases after it.
        {"failed write: its line and one count",
         large,
         inSim,
         air,
         true,
         4,
         false,
         true,
         {"setSpoilers(DLH4, true)", "setSpoilersAndThrottles(7, 100, 100, 100)",
          "countRequestError()"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failWrite) {
            // Arms one failure of the next spoilers-and-throttles write. The failure shows up as
            // the extra countRequestError call and the log line.
            link().failOnce(ksb::test::RawLinkCall::setSpoilersAndThrottles);
        }
        std::lock_guard traffic(trafficState.trafficMutex);
        // trafficState outlives each case, and lf_landed clears fastRange and queues one identity
        // check on a roll. Both are reset here so each case is judged on its own.
        trafficState.identityChecks.clear();
        trafficState.fastRange = true;
        LiveAircraft a = aircraft(c.category);
        a.state = c.state;
        a.phase = c.phase;
        a.descending = c.descending;
        a.flareStage = c.flareStage;
        a.fsltlModel = c.fsltl;
        a.position.pitch = -4.0 * kDegree;
        a.position.bank = 0.01;
        a.position.heading = 1.2;
        a.verticalStep = -0.025;
        a.rotationCountdown = 0;
        takeCalls();
        lf_landed(a);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_TRUE(a.onGround);
        EXPECT_EQ(a.verticalStep, 0.0);
        EXPECT_EQ(a.rotationCountdown, 1);
        EXPECT_EQ(a.landingRoll, c.landingRoll);
        EXPECT_EQ(a.pitchingDown, c.landingRoll);
        EXPECT_EQ(a.landed, c.landingRoll);
        EXPECT_FALSE(a.descending);
        EXPECT_EQ(trafficState.fastRange, !c.landingRoll);
        EXPECT_EQ(trafficState.identityChecks.size(), c.landingRoll ? 1u : 0u);
        EXPECT_EQ(log_.contains("SimConnect set spoilers and throttles fails"), c.failWrite);
        if (c.landingRoll) {
            EXPECT_EQ(a.landingHeading, 1.2);
            EXPECT_DOUBLE_EQ(a.bankStep, -0.01 / a.derotationTicks);
            // The pitch starts at -4°, so the distance to ground pitch is groundPitch + 4° per
            // derotation spread. The bank of 0.01 is removed at -0.01 / derotationTicks per tick.
            EXPECT_DOUBLE_EQ(a.pitchStep, (a.groundPitch + 4.0 * kDegree) / a.derotationTicks);
        }
    }
    // Counted over all the cases together: only the one armed failure adds to it.
    EXPECT_EQ(link().requestErrorCount(), 1);
}

// A touch-down report is dropped whole while the aircraft is being removed or is rotating into its
// climb. No call is sent, it does not go onto the ground, and descending stays set.
TEST_F(TakeOffLandingTest, TouchDownReportsAreIgnoredWhileBeingRemovedOrClimbingOut) {
    for (const bool removing : {true, false}) {
        SCOPED_TRACE(removing);
        std::lock_guard traffic(trafficState.trafficMutex);
        LiveAircraft a = aircraft();
        a.descending = true;
        a.flareStage = 4;
        if (removing) {
            a.state = LiveState::beingRemoved;
        } else {
            a.phase = FlightPhase::rotationAndInitialClimb;
        }
        takeCalls();
        lf_landed(a);
        EXPECT_TRUE(takeCalls().empty());
        EXPECT_FALSE(a.onGround || a.landingRoll);
        EXPECT_TRUE(a.descending);
    }
}

// With zero derotation ticks the landing logs the slot count. The pitch step then becomes
// groundPitch itself, and the bank step 0, even though the bank is 0.05.
TEST_F(TakeOffLandingTest, ANonPositiveDerotationCountIsLoggedAndReplaced) {
    std::lock_guard traffic(trafficState.trafficMutex);
    LiveAircraft a = aircraft();
    a.descending = true;
    a.derotationTicks = 0;
    a.position.bank = 0.05;
    lf_landed(a);
    EXPECT_TRUE(log_.contains("DLH4 ! onGround slots 0.0"));
    EXPECT_EQ(a.pitchStep, a.groundPitch);
    EXPECT_EQ(a.bankStep, 0.0);
}

// At 120 kt the roll sends nothing. At 90 kt and below it sends spoilers off, zeroed spoilers and
// throttles, and flaps 1, where light drops the zeroing call and rotorcraft the spoilers call.
// Once the heading is more than 15 degrees off the landing heading, measured the short way (355 to
// 11 is 16), the exit set with lights is sent and the roll ends.
TEST_F(TakeOffLandingTest, TheLandingRollTurnsOffAtFifteenDegreesTheShortWay) {
    struct Case {
        const char* name;
        AircraftCategory category;
        double landingHeading; // degrees
        double heading;        // degrees
        double knots;
        std::vector<std::string> calls;
        bool stillRolling;
    };
    const auto large = AircraftCategory::large;
    const std::vector<std::string> slowLarge{
        "setSpoilers(DLH4, false)", "setSpoilersAndThrottles(7, 0, 0, 0)", "setFlaps(DLH4, 1)"};
    const std::vector<std::string> exitLarge{
        "setFlaps(DLH4, 0)", "setThrottle(DLH4, 0)", "setSpoilers(DLH4, false)",
        "setSpoilersAndThrottles(7, 0, 0, 0)", "queueSetLights(7, 1 1 0 1 0 1 1)"};
    const Case cases[] = {
        {"fast on the runway: nothing", large, 90.0, 95.0, 120.0, {}, true},
        {"at 90 kt", large, 90.0, 95.0, 90.0, slowLarge, true},
        {"light at 90 kt: no definition 401",
         AircraftCategory::light,
         90.0,
         90.0,
         60.0,
         {"setSpoilers(DLH4, false)", "setFlaps(DLH4, 1)"},
         true},
        {"rotorcraft at 90 kt",
         AircraftCategory::rotorcraft,
         90.0,
         90.0,
         60.0,
         {"setSpoilersAndThrottles(7, 0, 0, 0)", "setFlaps(DLH4, 1)"},
         true},
        {"16 degrees off: turn-off", large, 90.0, 106.0, 30.0, exitLarge, false},
        {"across north, 14 degrees: still on the runway", large, 355.0, 9.0, 30.0, slowLarge, true},
        {"across north, 16 degrees: turn-off", large, 355.0, 11.0, 30.0, exitLarge, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard traffic(trafficState.trafficMutex);
        LiveAircraft a = aircraft(c.category);
        a.onGround = true;
        a.landingRoll = true;
        a.landingHeading = c.landingHeading * kDegree;
        a.position.heading = c.heading * kDegree;
        // Both samples carry the same speed, so only the speed band and the heading change between
        // cases.
        a.samples = {sample(0.0, 0, 0.0, c.knots), sample(0.1, 500, 0.0, c.knots)};
        takeCalls();
        lf_landingRoll(a);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_EQ(a.landingRoll, c.stillRolling);
        // Turning off also zeroes the stored landing heading, so a later roll starts from the
        // heading it sets.
        if (!c.stillRolling) {
            EXPECT_EQ(a.landingHeading, 0.0);
        }
    }
}

} // namespace
