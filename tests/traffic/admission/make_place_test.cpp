// Static parked aircraft give way to a live aircraft that takes their stand or its neighbour.
#include "traffic/placement_test_fixture.h"

#include "core/time_text.h"
#include "traffic/admission/make_place.h"
#include "traffic/handover/aircraft_index.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ksb::test {
namespace {

// Sent::no makes the test queue a matching AiCreateRequest in staticCreations, while Sent::yes
// queues none, so the request counts as already gone to the simulator.
enum class Sent { no, yes }; // whether a state-1 aircraft's request has gone to the simulator

// One static aircraft to set up per case. By default it is in the simulator, registered G-STAT,
// with an empty first received callsign.
struct StaticSpec {
    const char* callsign;
    const char* standName; // "S" the wanted stand, "N" its neighbour, "F" far away
    LiveState state = LiveState::inSimulator;
    Sent sent = Sent::no;
    const char* registration = "G-STAT";
    // This is copied to firstReceivedCallsign. A value of "BAW123", the live flight's callsign,
    // makes the log call it the same live version.
    const char* firstReceived = "";
};

// One scenario and what must follow it. `released` lists callsigns in the order of the
// releaseAiAircraft calls. The other lists keep the order of trafficState.statics and
// staticCreations.
struct MakePlaceCase {
    const char* name;
    std::vector<StaticSpec> statics;
    // At 30 m the neighbour on N is released. The 40 m case keeps it, since 40 m is over the 34.1
    // m of the two half spans.
    double neighbourMetres = 30.0; // two A320 half spans make 34.1 m
    std::vector<std::string> released;
    std::vector<std::string> remaining;       // callsigns, "*" after a marked one
    std::vector<std::string> queuedRemaining; // static requests left
    std::vector<std::string> lines;           // with "{}" for the time stamp
};

class MakePlaceTest : public PlacementTest {
protected:
    // The spec callsigns already end in "*", so a static marked removeOnceCreated shows as
    // "EZY1**", as in the already-sent case.
    static std::string remainingText(const AiAircraft& a) {
        return a.callsign + (a.removeOnceCreated ? "*" : "");
    }
};

TEST_F(MakePlaceTest, StaticAircraftOnAndBesideTheStandGiveWay) {
    // In "being removed", EZY1 on S is already beingRemoved, so EZY2 behind it on S is neither
    // released nor logged.
    const MakePlaceCase cases[] = {
        {"in the simulator on the stand: released",
         {{"EZY1*", "S"}},
         30.0,
         {"EZY1*"},
         {"EZY1*"},
         {},
         {"S       : EZY1*    G-STAT makes place for BAW123 G-EUUA {}"}},
        {"queued on the stand: cancelled and erased",
         {{"EZY1*", "S", LiveState::creationRequested},
          {"EZY2*", "F", LiveState::creationRequested}},
         30.0,
         {},
         {"EZY2*"},
         {"EZY2*"},
         {"queued S       : EZY1*    G-STAT makes place for BAW123 G-EUUA {}"}},
        {"already sent: removed once created",
         {{"EZY1*", "S", LiveState::creationRequested, Sent::yes}},
         30.0,
         {},
         {"EZY1**"},
         {},
         {"queued S       : EZY1*    G-STAT makes place for BAW123 G-EUUA {}"}},
        {"being removed: nothing, and the walk ends there",
         {{"EZY1*", "S", LiveState::beingRemoved}, {"EZY2*", "S"}},
         30.0,
         {},
         {"EZY1*", "EZY2*"},
         {},
         {}},
        {"only the first on the stand gives way",
         {{"EZY3*", "F"}, {"EZY1*", "S"}, {"EZY2*", "S"}},
         30.0,
         {"EZY1*"},
         {"EZY3*", "EZY1*", "EZY2*"},
         {},
         {"S       : EZY1*    G-STAT makes place for BAW123 G-EUUA {}"}},
        {"the same live version by its received callsign",
         {{"BAW1*", "S", LiveState::inSimulator, Sent::no, "G-OTHR", "BAW123"}},
         30.0,
         {"BAW1*"},
         {"BAW1*"},
         {},
         {"S       : BAW1*    G-OTHR makes place for the same live version BAW123 G-EUUA {}"}},
        {"the same live version by its registration",
         {{"BAW1*", "S", LiveState::inSimulator, Sent::no, "G-EUUA"}},
         30.0,
         {"BAW1*"},
         {"BAW1*"},
         {},
         {"S       : BAW1*    G-EUUA makes place for the same live version BAW123 G-EUUA {}"}},
        {"neighbour whose wings overlap: released",
         {{"EZY4*", "N"}},
         30.0,
         {"EZY4*"},
         {"EZY4*"},
         {},
         {"N       : EZY4*    removed by adjacent parking BAW123 at 1"}},
        {"neighbour far enough apart stays", {{"EZY4*", "N"}}, 40.0, {}, {"EZY4*"}, {}, {}},
        {"queued neighbour stays",
         {{"EZY4*", "N", LiveState::creationRequested}},
         30.0,
         {},
         {"EZY4*"},
         {"EZY4*"},
         {}},
        {"stand and neighbour both give way",
         {{"EZY4*", "N"}, {"EZY1*", "S"}},
         30.0,
         {"EZY1*", "EZY4*"},
         {"EZY4*", "EZY1*"},
         {},
         {"S       : EZY1*    G-STAT makes place for BAW123 G-EUUA {}",
          "N       : EZY4*    removed by adjacent parking BAW123 at 1"}},
    };
    // Each case runs with LOG on and off: releases, removals and queue changes must match either
    // way, and with LOG off no line may appear.
    for (const bool log : {true, false}) {
        for (const MakePlaceCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (log ? ", LOG on" : ", LOG off"));
            LOG.setRaw(log);
            LogCapture capture;
            harness.link().clearCalls();
            // Live and static lists are emptied and their indexes rebuilt at once, so the indexes
            // match the emptied lists before new statics are appended.
            trafficState.live.clear();
            trafficState.statics.clear();
            gf_rebuildLiveIndex();
            gf_rebuildStaticIndex();
            trafficState.staticCreations.clear();
            trafficState.removals.clear();
            stands().clear();
            // Stand S sits at 0 m, N at the case's distance and F at 500 m, far from both.
            ParkPosition& stand = addStand("S", 0.0);
            addStand("N", c.neighbourMetres);
            addStand("F", 500.0);
            // An unknown neighbour id is passed over.
            stand.adjacentStandIds = {2, 9};
            // Keys count up from 1 per spec, so in-simulator statics get object ids 201, 202, ...
            // and queued ones get 0.
            std::uint32_t key = 1;
            for (const StaticSpec& s : c.statics) {
                AiAircraft aircraft;
                aircraft.callsign = s.callsign;
                aircraft.registration = s.registration;
                aircraft.firstReceivedCallsign = s.firstReceived;
                aircraft.type = "A320";
                aircraft.flightKey = key;
                aircraft.objectId = s.state == LiveState::inSimulator ? 200 + key : 0;
                aircraft.standId = gf_findStandByName(s.standName)->standId;
                aircraft.state = s.state;
                // Only queued statics not yet sent get a request, matched by callsign and
                // flightKey. That request is what a cancellation must erase.
                if (s.state == LiveState::creationRequested && s.sent == Sent::no) {
                    AiCreateRequest request;
                    request.callsign = s.callsign;
                    request.flightKey = key;
                    trafficState.staticCreations.push_back(request);
                }
                gf_appendStatic(std::move(aircraft));
                ++key;
            }
            LiveAircraft& aircraft = addFlight(flightAt(0.0).standing(3, true));
            {
                std::lock_guard lock(trafficState.trafficMutex);
                lf_makePlaceFor(aircraft, stand);
            }

            std::vector<std::string> released;
            // A recorded call reads like "releaseAiAircraft(EZY1*)". Taking size minus the '('
            // position minus 2 characters after the '(' drops the closing ')', leaving "EZY1*".
            for (const std::string& call : harness.link().callsOf("releaseAiAircraft")) {
                released.push_back(
                    call.substr(call.find('(') + 1, call.size() - call.find('(') - 2));
            }
            EXPECT_EQ(released, c.released);
            std::vector<std::string> remaining;
            for (const AiAircraft& a : trafficState.statics) {
                remaining.push_back(remainingText(a));
            }
            EXPECT_EQ(remaining, c.remaining);
            std::vector<std::string> queued;
            for (const AiCreateRequest& r : trafficState.staticCreations) {
                queued.push_back(r.callsign);
            }
            EXPECT_EQ(queued, c.queuedRemaining);
            std::vector<std::string> expected;
            if (log) {
                for (const std::string& line : c.lines) {
                    // The line is not a compile-time string, so fmt::runtime is needed. Its "{}"
                    // takes the same time stamp the log writes.
                    expected.push_back(fmt::format(fmt::runtime(line), gf_logTimeStamp()));
                }
            }
            EXPECT_EQ(capture.body(), expected);
        }
    }
}

} // namespace
} // namespace ksb::test
