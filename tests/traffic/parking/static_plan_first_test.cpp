// The first static-parking plan of a park airport: the parked traffic placed stand by stand, the
// learned aircraft widening by the half hour, the trim, the order the creation takes entries in,
// and the lines and controls of each outcome.
#include "traffic/parking/static_plan.h"

#include "core/main_window.h"
#include "core/random_engine.h"
#include "core/run_state.h"
#include "core/sim_session_state.h"

#include "static_plan_test_fixture.h"
#include "support/scripted_random.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ksb::test {
namespace {

using StaticPlanFirstTest = StaticPlanTest;

// Each row changes one thing around a single parked-traffic record and checks the plan, the
// aircraft released and the static aircraft left after calculate(). Rows built with `only` start
// from BAW10 on A2. Rows that need a different record list set parkTraffic themselves.
TEST_F(StaticPlanFirstTest, ParkTrafficPlacementOneChangePerRow) {
    struct Case {
        const char* name;
        std::function<void(StaticPlanFirstTest&)> setup;
        std::vector<std::string> plan;
        std::vector<std::string> released;
        std::vector<std::string> statics;
        // The first plan leaves learned static aircraft to the renewal.
        bool learnedStaticKept = false;
    };
    // BAW10, hexid 0x4000A, an A320 of registration G-PTAA, stands on A2 for 3 half hours.
    const auto only = [](std::function<void(StaticPlanFirstTest&)> more) {
        // `more` is captured by value so the returned setup still holds it after `only` has
        // returned. The record is set first, so `more` can add live or static aircraft, or a
        // reservation, around it.
        return [more](StaticPlanFirstTest& t) {
            t.parkTraffic = std::vector<ParkedFlight>{record("BAW10", 0x4000A, 2, 3, "G-PTAA")};
            more(t);
        };
    };
    // The plain "placed" row needs no extra setup: BAW10 alone on a free A2 gives one plan entry.
    const auto nothing = [](StaticPlanFirstTest&) {};
    // Adds an airborne live aircraft already in the simulator. A match with the record by flight
    // key, by callsign, by callsign with a trailing underscore or by registration keeps BAW10 off
    // the plan.
    const auto liveTwin = [](std::uint32_t key, const char* callsign, const char* registration) {
        return [=](StaticPlanFirstTest&) {
            LiveAircraft a = gf_testAircraft(key, callsign, registration);
            a.state = LiveState::inSimulator;
            a.setPhase(FlightPhase::airborne);
            trafficState.live.push_back(a);
        };
    };
    // Puts a static aircraft on A2 with flight key 7 and hexid 0x50007, placed the given number of
    // half hours ago. fromParkTraffic decides whether it came from parked traffic or was learned.
    // The state lets rows try leaving and requested aircraft.
    const auto staticOnA2 = [](const char* tail, int halfHoursAgo, bool fromParkTraffic,
                               LiveState state = LiveState::inSimulator) {
        return [=](StaticPlanFirstTest&) {
            addStatic(StaticAircraftBuilder(tail, 7).hexid(0x50007).state(state), 2, halfHoursAgo,
                      fromParkTraffic);
        };
    };
    // Against BAW10 standing 3 half hours: a parked-traffic static aircraft placed 9 or 3 half
    // hours ago is displaced and released at once. One placed 1 half hour ago keeps A2, so BAW10
    // gets no entry.
    const Case cases[] = {
        {"placed", only(nothing), {"A2 BAW10 3 pt"}, {}, {}},
        {"flight id seen live",
         only([](StaticPlanFirstTest& t) { t.harness.setSeenFlights({}, {0x4000A}); }),
         {},
         {},
         {}},
        {"callsign seen live",
         only([](StaticPlanFirstTest& t) { t.harness.setSeenFlights({"BAW10"}, {}); }),
         {},
         {},
         {}},
        {"its ghost seen live",
         only([](StaticPlanFirstTest& t) { t.harness.setSeenFlights({"BAW10_"}, {}); }),
         {},
         {},
         {}},
        {"twin by flight key", only(liveTwin(0x4000A, "XXX1", "G-XXXX")), {}, {}, {}},
        {"twin by callsign", only(liveTwin(30001, "BAW10", "G-XXXX")), {}, {}, {}},
        {"twin by ghost callsign", only(liveTwin(30001, "BAW10_", "G-XXXX")), {}, {}, {}},
        {"twin by registration", only(liveTwin(30001, "XXX1", "G-PTAA")), {}, {}, {}},
        {"empty registrations are no twins",
         [&](StaticPlanFirstTest& t) {
             // Both registrations are empty here, so `only` can't be used. Two empty strings must
             // not count as a match, so BAW10 is still planned.
             t.parkTraffic = std::vector<ParkedFlight>{record("BAW10", 0x4000A, 2, 3, "")};
             liveTwin(30001, "XXX1", "")(t);
         },
         {"A2 BAW10 3 pt"},
         {},
         {}},
        {"blocked: the reserved stand",
         only([](StaticPlanFirstTest&) { trafficState.reservedStand = "A2"; }),
         {},
         {},
         {}},
        {"taken by the record before",
         [](StaticPlanFirstTest& t) {
             // Both records name A2. Only the first gets an entry, and BAW11 is dropped without a
             // plan line. A record given without a half-hour count shows 3 in the plan.
             t.parkTraffic = std::vector<ParkedFlight>{record("BAW10", 0x4000A, 2),
                                                       record("BAW11", 0x4000B, 2)};
         },
         {"A2 BAW10 3 pt"},
         {},
         {}},
        {"adjacent taken, the wings fit",
         [](StaticPlanFirstTest& t) {
             // BAW11 on the neighbouring A3 fits beside BAW10, so both are planned, each on its
             // own stand.
             t.parkTraffic = std::vector<ParkedFlight>{record("BAW10", 0x4000A, 2),
                                                       record("BAW11", 0x4000B, 3, 5)};
         },
         {"A3 BAW11 5 pt", "A2 BAW10 3 pt"},
         {},
         {}},
        {"adjacent taken, the wings clash",
         [](StaticPlanFirstTest& t) {
             // With BAW10 as a B744 on A2, BAW11 on the neighbouring A3 no longer fits and gets no
             // entry. The first record keeps its stand.
             t.parkTraffic = std::vector<ParkedFlight>{record("BAW10", 0x4000A, 2, 3, "", "B744"),
                                                       record("BAW11", 0x4000B, 3, 5)};
         },
         {"A2 BAW10 3 pt"},
         {},
         {}},
        {"the same aircraft static on the stand",
         only(staticOnA2("BAW10*", 9, true)),
         {},
         {},
         {"BAW10* 2"}},
        // The newer arrival keeps the stand: the record standing since later displaces it.
        {"another static aircraft there since earlier goes at once",
         only(staticOnA2("STA7*", 9, true)),
         {},
         {"STA7*"},
         {"STA7* 4"}},
        {"since the same half hour goes too",
         only(staticOnA2("STA7*", 3, true)),
         {},
         {"STA7*"},
         {"STA7* 4"}},
        {"one there since later stays, the record waits",
         only(staticOnA2("STA7*", 1, true)),
         {},
         {},
         {"STA7* 2"}},
        {"a learned static aircraft does not hold the stand",
         only(staticOnA2("STA7*", 9, false)),
         {"A2 BAW10 3 pt"},
         {},
         {"STA7* 2"},
         true},
        {"a leaving one does not either",
         only(staticOnA2("STA7*", 9, true, LiveState::beingRemoved)),
         {"A2 BAW10 3 pt"},
         {},
         {"STA7* 4"}},
        {"a displaced one whose request went is marked",
         only(staticOnA2("STA7*", 9, true, LiveState::creationRequested)),
         {},
         {},
         {"STA7* 1+"}},
        {"a displaced one whose request waits is cancelled",
         only([staticOnA2](StaticPlanFirstTest& t) {
             // The aircraft is marked as having a requested creation. The queued request below,
             // with the same callsign and flight key 7, makes the displacement remove it from the
             // queue, so no static aircraft is left.
             staticOnA2("STA7*", 9, true, LiveState::creationRequested)(t);
             AiCreateRequest request;
             request.callsign = "STA7*";
             request.flightKey = 7;
             trafficState.staticCreations.push_back(request);
         }),
         {},
         {},
         {}},
    };
    // clearNeighbours() is not called in this test, so A2 and A3 stay neighbours. The two wing
    // rows depend on that.
    addRow(4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a row's setup may touch is reset first, so no row sees the live aircraft,
        // statics, queued creations, reservation or link calls of the row before it.
        harness.setSeenFlights({}, {});
        trafficState.live.clear();
        trafficState.statics.clear();
        trafficState.staticCreations.clear();
        trafficState.reservedStand.clear();
        harness.link().clearCalls();
        c.setup(*this);
        calculate();
        EXPECT_EQ(plan(), c.plan);
        EXPECT_EQ(released(), c.released);
        EXPECT_EQ(staticsLeft(), c.statics);
        // In the one row where a learned static aircraft stays on A2 while BAW10 is planned there,
        // the stand holds two aircraft by design, so the check is skipped.
        if (!c.learnedStaticKept) {
            expectNoStandTwice();
        }
    }
}

// A record whose position is far from every stand is logged with its stand name and skipped. The
// next record is still placed, and only that one counts in the "from PT" line.
TEST_F(StaticPlanFirstTest, ARecordWithoutAStandIsLoggedAndTheNextPlaced) {
    addRow(3);
    ParkedFlight far = record("DLH4", 0x3C4D5E, 1, 2, "D-AIPA");
    // Moves the record north by 200 plus 80 metres, turned into nautical miles and then into
    // degrees of latitude at 60 nautical miles a degree.
    far.latitude += 200.0 * kNMPerMetre / 60.0 + 80.0 * kNMPerMetre / 60.0;
    far.stand = "V12";
    parkTraffic = std::vector<ParkedFlight>{far, record("BAW10", 0x4000A, 1)};
    calculate();
    EXPECT_EQ(plan(), (std::vector<std::string>{"A1 BAW10 3 pt"}));
    EXPECT_EQ(logLinesWith("could not find"),
              (std::vector<std::string>{
                  "[DLH4      :   3c4d5e A320     D-AIPA       ===> could not find a stand for "
                  "PT's V12]"}));
    EXPECT_EQ(logLinesWith("from PT"), (std::vector<std::string>{"1 parking position from PT"}));
}

// Trace of the first row: offset 0 finds A1, offset 1 finds A2, offset 2 finds nothing, and offset
// 3 finds A3 and A4. That makes four for three wanted, so one is trimmed and realFitOffset stops
// at 3. softFitOffset stays -1 when no soft pass runs.
TEST_F(StaticPlanFirstTest, LearnedAircraftWidenHalfAnHourAtATime) {
    struct Case {
        const char* name;
        int maxFit;
        bool parkSoft;
        bool parkFake;
        std::vector<std::string> plan;
        std::vector<std::string> found;
        int realOffset;
        int softOffset;
    };
    // Ten stands at 30 %: three wanted. Real options at the half hour (A1), one before (A2) and
    // three before (A3, A4); soft ones at the half hour (A5, A6).
    const Case cases[] = {
        {"offsets until three stands are taken",
         4,
         false,
         false,
         {"A3 C3 3", "A2 C2 1", "A1 C1 0"},
         // A4 was taken at the last offset too, then trimmed.
         {"4 real positions found, Max fit=2.5 hours, day 3, hh:20 or 10.5 hrs fit: 2 hour"},
         3,
         -1},
        {"Max fit 0: only this half hour, then soft",
         0,
         true,
         false,
         {"A1 C1 0", "A5 S5 0", "A6 S6 0"},
         {"1 real position found, Max fit=0.5 hours, day 3, hh:20 or 10.5 hrs fit: 0.5 hour",
          "2 soft positions found, Max fit=0.5 hours, day 3, hh:20 or 10.5 hrs fit: 0.5 hour"},
         0,
         0},
        {"PARK_FAKE allows the soft pass too",
         1,
         false,
         true,
         {"A2 C2 1", "A1 C1 0", "A5 S5 0"},
         {"2 real positions found, Max fit=1 hours, day 3, hh:20 or 10.5 hrs fit: 1 hour",
          "2 soft positions found, Max fit=1 hours, day 3, hh:20 or 10.5 hrs fit: 0.5 hour"},
         1,
         0},
        {"no soft pass without PARK_SOFT or PARK_FAKE",
         1,
         false,
         false,
         {"A2 C2 1", "A1 C1 0"},
         {"2 real positions found, Max fit=1 hours, day 3, hh:20 or 10.5 hrs fit: 1 hour"},
         1,
         -1},
    };
    addRow(10);
    clearNeighbours();
    parking_percentage.setRaw(30);
    ScriptedRandom draws;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAX_FIT.setRaw(c.maxFit);
        PARK_SOFT.setRaw(c.parkSoft);
        PARK_FAKE.setRaw(c.parkFake);
        // The options are set again in every case, so each row starts from the same real options
        // on A1 to A4 and soft options on A5 and A6.
        stand(1).observations = {option(1, "C1", "G-AAA1", {20})};
        stand(2).observations = {option(1, "C2", "G-AAA2", {19})};
        stand(3).observations = {option(1, "C3", "G-AAA3", {17})};
        stand(4).observations = {option(1, "C4", "G-AAA4", {17})};
        for (int n : {5, 6}) {
            StandObservation soft =
                option(1, fmt::format("S{}", n), fmt::format("G-SSS{}", n), {20});
            soft.soft = true;
            stand(n).observations = {soft};
        }
        // The log only grows, so the index taken before calculate() limits the "found" lines to
        // this case.
        const std::size_t before = harness.log().body().size();
        calculate();
        EXPECT_EQ(plan(), c.plan);
        std::vector<std::string> found;
        const std::vector<std::string> body = harness.log().body();
        for (std::size_t i = before; i < body.size(); ++i) {
            if (body[i].find("found, Max fit") != std::string::npos) {
                found.push_back(body[i]);
            }
        }
        EXPECT_EQ(found, c.found);
        // With Max fit 0, the real pass ends at offset 0 with only A1. The soft pass then adds A5
        // and A6 at its offset 0 to reach three.
        EXPECT_EQ(trafficState.realFitOffset, c.realOffset);
        EXPECT_EQ(trafficState.softFitOffset, c.softOffset);
    }
}

// PT1 fills one of the two wanted stands. C3 and C4 both fit at offset 0, one too many, so the
// trim leaves C3 alone beside PT1.
TEST_F(StaticPlanFirstTest, TheTrimKeepsTheBestFitAndTheBackHoldsIt) {
    // Four stands at 50 %: two wanted. Parked traffic takes A1 (standing 6 half hours); three
    // learned aircraft fit at once. Sorted ascending the worst two go, and the list is handed
    // on best fit last.
    addRow(4);
    clearNeighbours();
    parking_percentage.setRaw(50);
    parkTraffic = std::vector<ParkedFlight>{record("PT1", 0x40001, 1, 6)};
    stand(3).observations = {option(1, "C3", "G-AAA3", {20})};
    stand(4).observations = {option(1, "C4", "G-AAA4", {20})};
    calculate();
    EXPECT_EQ(plan(), (std::vector<std::string>{"A1 PT1 6 pt", "A3 C3 0"}));
    EXPECT_EQ(
        logLinesWith("positions ("),
        (std::vector<std::string>{"2 positions (50% vs wanted 50%, with Max fit=2.5 hours)"}));
    // Controls are locked once when the calculation starts. They stay locked because entries wait
    // for creation, so there is no unlock call.
    EXPECT_EQ(harness.link().callsOf("lockControls"), (std::vector<std::string>{"lockControls()"}));
    EXPECT_TRUE(harness.link().callsOf("unlockControls").empty());
}

TEST_F(StaticPlanFirstTest, TheOutcomesLinesAndControls) {
    addRow(4);
    struct Case {
        const char* name;
        bool onlyParkTraffic;
        bool loggedIn;
        // nullopt stands for a failed fetch and an empty vector for an answer with no records.
        // `fetches` counts how often the fetch ran.
        std::optional<std::vector<ParkedFlight>> answer;
        std::vector<std::string> plan;
        std::vector<std::string> lines; // every line of the outcome, in order
        int fetches;
        bool locked;
    };
    const auto two = [] {
        return std::vector<ParkedFlight>{record("PT1", 0x40001, 1, 2),
                                         record("PT3", 0x40003, 3, 7)};
    };
    // Without a login the records are never fetched, so `two()` goes unused and only C2 is
    // planned. 1 stand of 4 gives the 25 % in the positions line. With parked traffic only, an
    // empty or failed answer ends with controls unlocked.
    const Case cases[] = {
        {"parked traffic only, with records",
         true,
         true,
         two(),
         {"A3 PT3 7 pt", "A1 PT1 2 pt"},
         {"2 positions from RT parktraffic only"},
         1,
         true},
        {"parked traffic only, an empty answer",
         true,
         true,
         std::vector<ParkedFlight>{},
         {},
         {"no parking positions found"},
         1,
         false},
        {"parked traffic only, the fetch failed",
         true,
         true,
         std::nullopt,
         {},
         {"no parking positions found"},
         1,
         false},
        {"without a login nothing is fetched, the learned part fills",
         false,
         false,
         two(),
         {"A2 C2 0"},
         {"0 parking positions from PT",
          "1 real position found, Max fit=2.5 hours, day 3, "
          "hh:20 or 10.5 hrs fit: 2.5 hour",
          "1 positions (25% vs wanted 100%, with Max fit=2.5 hours)"},
         0,
         true},
        {"a failed fetch: the learned part fills",
         false,
         true,
         std::nullopt,
         {"A2 C2 0"},
         {"0 parking positions from PT",
          "1 real position found, Max fit=2.5 hours, day 3, "
          "hh:20 or 10.5 hrs fit: 2.5 hour",
          "1 positions (25% vs wanted 100%, with Max fit=2.5 hours)"},
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RT_PARKTRAFFIC_ONLY.setRaw(c.onlyParkTraffic);
        loggedIn = c.loggedIn;
        parkTraffic = c.answer;
        // Reset per case, so the count covers this calculate() call only.
        fetches = 0;
        stand(2).observations = {option(1, "C2", "G-AAA2", {20})};
        harness.link().clearCalls();
        const std::size_t before = harness.log().body().size();
        calculate();
        EXPECT_EQ(plan(), c.plan);
        std::vector<std::string> lines = harness.log().body();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        // The time frame heads every calculation: a blank line, then the day line.
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(lines[0], "");
        EXPECT_NE(lines[1].find("(utc) It is day 3 (Wednesday), 10.5 hours"), std::string::npos);
        lines.erase(lines.begin(), lines.begin() + 2);
        // Trailing blank lines are dropped, so only the wording of the outcome is compared.
        while (!lines.empty() && lines.back().empty()) {
            lines.pop_back();
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(fetches, c.fetches);
        EXPECT_EQ(harness.link().callsOf("lockControls").size(), c.locked ? 1U : 0U);
        EXPECT_EQ(harness.link().callsOf("unlockControls").size(), c.locked ? 0U : 1U);
    }
}

// A4 was marked taken by an earlier plan yet gets C4, so the taken marks are cleared first. A1 is
// blocked by the reservation and A3 by the user aircraft on the ground there. The earlier
// adjustments, averages and running flag are reset before planning.
TEST_F(StaticPlanFirstTest, StartsFromACleanPlanWithTheUserStandsBlocked) {
    addRow(4);
    stand(1).observations = {option(1, "C1", "G-AAA1", {20})};
    stand(3).observations = {option(1, "C3", "G-AAA3", {20})};
    stand(4).observations = {option(1, "C4", "G-AAA4", {20})};
    stand(4).taken = true; // left from an earlier plan
    trafficState.reservedStand = "A1";
    // The user stands on A3.
    UserAircraftState user;
    user.latitude = stand(3).latitude;
    user.longitude = stand(3).longitude;
    gf_setUserState(user);
    userOnGround = true;
    userOnGroundKnown = true;
    // The stand waiting to be filled and the earlier adjustment are leftovers that the new plan
    // must start without. The expectations check the adjustment list.
    trafficState.standsToFill.push_back(StandToFill{});
    trafficState.adjustments.push_back(StaticAdjustment{"OLD*", 9});
    mainWindow.staticAverageFit = 2.5F;
    mainWindow.liveParkedAverageFit = 1.5F;
    mainWindow.staticParkingRunning = true;
    calculate();
    EXPECT_EQ(plan(), (std::vector<std::string>{"A4 C4 0"}));
    EXPECT_TRUE(stand(1).blocked);
    EXPECT_TRUE(stand(3).blocked);
    EXPECT_FALSE(stand(2).blocked);
    EXPECT_TRUE(trafficState.adjustments.empty());
    EXPECT_EQ(mainWindow.staticAverageFit.load(), -1.0F);
    EXPECT_EQ(mainWindow.liveParkedAverageFit.load(), -1.0F);
    EXPECT_FALSE(mainWindow.staticParkingRunning.load());
    EXPECT_EQ(harness.messages().messages(),
              (std::vector<std::string>{"Making changes to airport parking parameters is "
                                        "disabled while static parking takes place ..."}));
    // The user state is put back, so later tests don't find a user aircraft on the ground at A3.
    gf_setUserState(UserAircraftState{});
    userOnGround = false;
    userOnGroundKnown = false;
}

TEST(StaticPlanCandidatesTest, TheLastOffsetGivesWayAtRandomWhenTheEarlierOnesExceed) {
    // Two accepted at earlier offsets, three of the last offset; one stand wanted with one
    // already planned elsewhere: the earlier two exceed by two, so two of the last offset's
    // three go at random (the shuffle's draws scripted), then A is cut from its end to none.
    std::vector<LearnedCandidate> last;
    const auto candidate = [](const char* callsign) {
        LearnedCandidate c;
        c.callsign = callsign;
        return c;
    };
    for (const char* cs : {"L1", "L2", "L3"}) {
        last.push_back(candidate(cs));
    }
    // Both scripted draws return 0, so each swap in the shuffle is with the first element.
    ScriptedRandom draws({0, 0});
    lf_dropRandomCandidates(2, last);
    // Fisher-Yates: i=2 swaps with 0 -> L3 L2 L1; i=1 swaps with 0 -> L2 L3 L1; two dropped.
    ASSERT_EQ(last.size(), 1U);
    EXPECT_EQ(last[0].callsign, "L2");
    // One draw per swap, bounded by the count still shuffled: 3, then 2. Dropping two of three
    // takes two draws.
    EXPECT_EQ(draws.bounds(), (std::vector<std::uint32_t>{3, 2}));

    ScriptedRandom more({1});
    std::vector<LearnedCandidate> two{candidate("M1"), candidate("M2")};
    // Asking to drop more than the list holds empties it.
    lf_dropRandomCandidates(5, two);
    EXPECT_TRUE(two.empty());
}

} // namespace
} // namespace ksb::test
