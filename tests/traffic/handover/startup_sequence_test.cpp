// The 200 ticks after the simulator reported a new object: light toggles, then the start of a
// live aircraft or the rest state of a static one.
#include "core/parameters.h"
#include "traffic/handover/aircraft_lookup.h"
#include "traffic/handover/startup_sequences.h"

#include "traffic/engine_test_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using ksb::test::EngineTest;

// Drives the handover engine's startup sequences through the EngineTest fixture. A simulator
// report is posted for an object and processed one tick at a time, and after each action the
// recorded link calls, log lines and traffic state are compared with what is expected. The first
// two tests follow a live aircraft through all 200 ticks, once normally and once with every light
// toggle failing. The third calls lf_startLiveAircraft directly for each place an aircraft can be.
// The fourth seeds a sequence one tick before its end to check aircraft that are to be removed or
// were released. trafficState is read and written under trafficMutex, and takeCalls is called
// ahead of each checked action to drop the calls made before it.
class StartupSequenceTest : public EngineTest {
protected:
    // A sequence one step before its end.
    static void endingSequence(std::uint32_t object, std::uint32_t key, SimInboundKind kind) {
        // The sequence list is also read by process(), so it is filled under trafficMutex.
        std::lock_guard lock(trafficState.trafficMutex);
        // The step count 199 leaves exactly one step, so a single process() call reaches the end
        // at 200.
        trafficState.startupSequences.push_back(SimInboundRecord{object, key, 199, kind, 0, 0});
    }
};

TEST_F(StartupSequenceTest, TogglesAtFiftyAndHundredThenTheStartAtTwoHundred) {
    {
        std::lock_guard lock(trafficState.trafficMutex);
        // The taxi phase makes the start at step 200 the ground start, which is the same call list
        // as the "taxiing" case of the third test.
        addLive(20001, LiveState::creationRequested).phase = FlightPhase::taxi;
    }
    post(12, 20001, SimInboundKind::liveAdded);
    // The first process() handles the report itself: it asks only for requestStaticCg(12), and
    // that counts as step 1, which is why the loop below starts at 2.
    process();
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"requestStaticCg(12)"}));
    // Steps 2 to 200 expect no call at all, except one light toggle at 50 and at 100 and the full
    // start at 200. ASSERT stops at the first wrong step, and SCOPED_TRACE names it.
    for (int step = 2; step <= 200; ++step) {
        SCOPED_TRACE(step);
        process();
        std::vector<std::string> expected;
        if (step == 50 || step == 100) {
            expected = {"allLightsToggle(12)"};
        } else if (step == 200) {
            expected = {"setSpoilers(BAW1, false)", "queueEnginesOn(12)",
                        "queueSetLights(12, 1 1 0 1 0 1 1)", "setThrottle(BAW1, 0)",
                        "setFlaps(BAW1, 1)"};
        }
        ASSERT_EQ(takeCalls(), expected);
    }
    std::lock_guard lock(trafficState.trafficMutex);
    // After step 200 the sequence is gone from the list and the aircraft counts as in the
    // simulator.
    EXPECT_TRUE(trafficState.startupSequences.empty());
    EXPECT_EQ(gf_liveByKey(20001)->state, LiveState::inSimulator);
}

TEST_F(StartupSequenceTest, ALightToggleFailureIsLoggedAndCountedEachTime) {
    // Every allLightsToggle now fails. Both toggles, at 50 and 100, are still attempted, so a
    // failure neither ends the sequence nor stops the second try.
    link().failAlways(ksb::test::RawLinkCall::allLightsToggle);
    {
        std::lock_guard lock(trafficState.trafficMutex);
        addLive(20001, LiveState::creationRequested);
    }
    post(12, 20001, SimInboundKind::liveAdded);
    // 200 process() calls cover the report plus steps 2 to 200, so both toggle steps are reached.
    for (int step = 0; step < 200; ++step) {
        process();
    }
    // Each failure adds one to the link's error count and writes one log line, giving two of each.
    EXPECT_EQ(link().requestErrorCount(), 2);
    EXPECT_EQ(log_.body(), (std::vector<std::string>{"===> SimConnect gf_allLightsToggle fails",
                                                     "===> SimConnect gf_allLightsToggle fails"}));
}

// Bypasses the 200-tick sequence and calls lf_startLiveAircraft directly with each combination of
// phase, category, altitude and height above ground.
TEST_F(StartupSequenceTest, TheStartOfALiveAircraftByWhereItIs) {
    struct Case {
        const char* name;
        bool airborne;
        FlightPhase phase;
        AircraftCategory category;
        double altitude;
        double agl;
        bool navWhileParked;
        std::vector<std::string> calls;
    };
    // Airborne starts turn engines on before spoilers and set neither throttle nor flaps. Ground
    // starts begin with spoilers and end with throttle and flaps: flaps 1 for taxi, 0 for pushback
    // and parked. Parked aircraft turn engines off. Rotorcraft get no spoiler call and a ground
    // throttle of 4. Exactly 10000 ft shares the third light field of the 8000 ft case, and its
    // last field follows the 1999 ft height above ground.
    const Case cases[] = {
        {"airborne below 10000 ft",
         true,
         FlightPhase::airborne,
         AircraftCategory::large,
         8000,
         3000,
         false,
         {"queueEnginesOn(12)", "setSpoilers(BAW1, false)", "queueSetLights(12, 1 1 1 0 1 1 1)"}},
        {"airborne at exactly 10000 ft, 1999 ft above ground",
         true,
         FlightPhase::airborne,
         AircraftCategory::large,
         10000,
         1999,
         false,
         {"queueEnginesOn(12)", "setSpoilers(BAW1, false)", "queueSetLights(12, 1 1 1 0 1 1 0)"}},
        {"airborne above 10000 ft",
         true,
         FlightPhase::airborne,
         AircraftCategory::heavy,
         10001,
         10001,
         false,
         {"queueEnginesOn(12)", "setSpoilers(BAW1, false)", "queueSetLights(12, 1 1 0 0 1 0 1)"}},
        {"taxiing",
         false,
         FlightPhase::taxi,
         AircraftCategory::large,
         0,
         0,
         false,
         {"setSpoilers(BAW1, false)", "queueEnginesOn(12)", "queueSetLights(12, 1 1 0 1 0 1 1)",
          "setThrottle(BAW1, 0)", "setFlaps(BAW1, 1)"}},
        {"pushing back",
         false,
         FlightPhase::pushBackOrTow,
         AircraftCategory::large,
         0,
         0,
         false,
         {"setSpoilers(BAW1, false)", "queueEnginesOn(12)", "queueSetLights(12, 1 1 0 0 0 1 1)",
          "setThrottle(BAW1, 0)", "setFlaps(BAW1, 0)"}},
        {"parked, nav lights while parked",
         false,
         FlightPhase::parked,
         AircraftCategory::large,
         0,
         0,
         true,
         {"setSpoilers(BAW1, false)", "queueEnginesOff(12)", "queueSetLights(12, 1 0 0 0 0 1 1)",
          "setThrottle(BAW1, 0)", "setFlaps(BAW1, 0)"}},
        {"parked, no nav lights while parked",
         false,
         FlightPhase::parked,
         AircraftCategory::large,
         0,
         0,
         false,
         {"setSpoilers(BAW1, false)", "queueEnginesOff(12)", "queueSetLights(12, 0 0 0 0 0 1 1)",
          "setThrottle(BAW1, 0)", "setFlaps(BAW1, 0)"}},
        {"rotorcraft on the ground",
         false,
         FlightPhase::taxi,
         AircraftCategory::rotorcraft,
         0,
         0,
         false,
         {"queueEnginesOn(12)", "queueSetLights(12, 1 1 0 1 0 1 1)", "setThrottle(BAW1, 4)",
          "setFlaps(BAW1, 1)"}},
        {"rotorcraft in the air",
         true,
         FlightPhase::airborne,
         AircraftCategory::rotorcraft,
         800,
         800,
         false,
         {"queueEnginesOn(12)", "queueSetLights(12, 1 1 1 0 1 1 0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameter is set on every case; among these cases only the parked lights depend on
        // it.
        NAV_LIGHTS_WHILE_PARKED.setRaw(c.navWhileParked);
        std::lock_guard lock(trafficState.trafficMutex);
        // Clearing the live list lets each case add key 20001 again from scratch.
        trafficState.live.clear();
        // Object 12 is the number that appears in the queued engine and light calls.
        LiveAircraft& aircraft = addLive(20001, LiveState::creationRequested, c.airborne, 12);
        aircraft.phase = c.phase;
        aircraft.category = c.category;
        aircraft.position.altitude = c.altitude;
        aircraft.agl = c.agl;
        // Drops the calls made by the setup so that only the start's calls are compared.
        takeCalls();
        lf_startLiveAircraft(aircraft);
        EXPECT_EQ(takeCalls(), c.calls);
        // Every case, wherever the aircraft is, ends in the inSimulator state.
        EXPECT_EQ(aircraft.state, LiveState::inSimulator);
    }
}

// Ends one sequence per case for a live or static aircraft whose removal flag or state says it
// should go. A live aircraft already being removed gets nothing, while a static one in the same
// state has its removal of object 15 queued at this point.
TEST_F(StartupSequenceTest, TheEndOfASequenceForAircraftThatAreToGo) {
    struct Case {
        const char* name;
        SimInboundKind kind;
        std::uint32_t key;
        LiveState before;
        bool removeOnceCreated;
        LiveState after;
        std::vector<std::string> calls;
        std::deque<std::uint32_t> removals;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"live, to be removed once created: released, not started",
         SimInboundKind::liveAdded,
         20001,
         LiveState::creationRequested,
         true,
         LiveState::beingRemoved,
         {"releaseAiAircraft(BAW1)"},
         {15},
         {}},
        {"live, released during its sequence: not started",
         SimInboundKind::liveAdded,
         20001,
         LiveState::beingRemoved,
         false,
         LiveState::beingRemoved,
         {},
         {},
         {}},
        {"static: at rest and logged",
         SimInboundKind::staticAdded,
         5,
         LiveState::creationRequested,
         false,
         LiveState::inSimulator,
         {"shutdownAiAircraft(EZY5*)"},
         {},
         {"A1      : EZY5*    parked 10:29:59"}},
        {"static, to be removed once created: released",
         SimInboundKind::staticAdded,
         5,
         LiveState::creationRequested,
         true,
         LiveState::beingRemoved,
         {"releaseAiAircraft(EZY5*)"},
         {15},
         {}},
        {"static, released before it existed: its removal queued now",
         SimInboundKind::staticAdded,
         5,
         LiveState::beingRemoved,
         false,
         LiveState::beingRemoved,
         {},
         {15},
         {}},
    };
    // Logging is switched on so that the parked line of the static case is written.
    LOG.setRaw(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting between cases keeps removals, sequences and aircraft from an earlier case out
        // of the next one.
        trafficState.reset();
        {
            std::lock_guard lock(trafficState.trafficMutex);
            // One stand is added because the static aircraft is placed on stand 1.
            addStands(1);
            if (c.kind == SimInboundKind::liveAdded) {
                // The live aircraft gets object 15, the same object as the sequence record.
                LiveAircraft& aircraft = addLive(c.key, c.before, false, 15);
                aircraft.removeOnceCreated = c.removeOnceCreated;
            } else {
                AiAircraft& aircraft = addStatic(c.key, c.before, 1);
                aircraft.removeOnceCreated = c.removeOnceCreated;
            }
        }
        // The sequence belongs to object 15 with the case's key and kind, one step before its end.
        endingSequence(15, c.key, c.kind);
        takeCalls();
        // The log's length is noted before processing so that only the lines written by this
        // process() are compared.
        const std::size_t linesBefore = log_.body().size();
        process();
        std::lock_guard lock(trafficState.trafficMutex);
        EXPECT_EQ(takeCalls(), c.calls);
        EXPECT_EQ(trafficState.removals, c.removals);
        EXPECT_TRUE(trafficState.startupSequences.empty());
        // Both kinds are viewed through AiAircraft, which holds the state and objectId checked
        // below; live aircraft are found by gf_liveByKey and statics by gf_staticByKey.
        const AiAircraft& aircraft = c.kind == SimInboundKind::liveAdded
                                         ? static_cast<const AiAircraft&>(*gf_liveByKey(c.key))
                                         : *gf_staticByKey(c.key);
        EXPECT_EQ(aircraft.state, c.after);
        // The object number is 15 after the end in every case, for statics as well as live
        // aircraft.
        EXPECT_EQ(aircraft.objectId, 15u);
        const std::vector<std::string> body = log_.body();
        EXPECT_EQ(std::vector<std::string>(body.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                           body.end()),
                  c.lines);
    }
}

} // namespace
