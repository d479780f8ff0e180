// The stand table's lookups, the taken marks, the learned update count with its window, the
// cargo mark and the engine's random draws.
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_draw.h"

#include "core/parameters.h"
#include "core/random_engine.h"
#include "core/run_capacities.h"

#include "traffic/stand_test_fixture.h"
#include "support/scripted_random.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using ksb::test::StandTest;

class StandTableTest : public StandTest {};

TEST_F(StandTableTest, StandsAreFoundByIdAndByExactName) {
    addStand("A1");
    addStand("A2");
    addStand("A2");          // a second stand of that name is never found by it
    stands()[2].standId = 2; // nor by a repeated id

    struct Case {
        const char* name;
        std::uint32_t id;
        const ParkPosition* expected;
    };
    // The expectations take ids 1 and 2 for the first two stands. The third stand now also carries
    // id 2, and the lookup must return the earlier entry. Id 0 and an id with no stand both give
    // null.
    const Case byId[] = {
        {"id 0 is no stand", 0, nullptr},
        {"first id", 1, &stands()[0]},
        {"repeated id gives the first", 2, &stands()[1]},
        {"unknown id", 9, nullptr},
    };
    for (const Case& c : byId) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gf_findStandById(c.id), c.expected);
    }
    // Name lookup is exact and case-sensitive: a duplicate name gives the first stand, while a
    // different case, a prefix or an empty name find nothing.
    EXPECT_EQ(gf_findStandByName("A2"), &stands()[1]);
    EXPECT_EQ(gf_findStandByName("a2"), nullptr);
    EXPECT_EQ(gf_findStandByName("A"), nullptr);
    EXPECT_EQ(gf_findStandByName(""), nullptr);

    // Id 0 gets its own log text, distinct from the "unknown" given for an id that is not in the
    // table.
    EXPECT_EQ(gf_standLogName(0), "sid==0?");
    EXPECT_EQ(gf_standLogName(1), "A1");
    EXPECT_EQ(gf_standLogName(9), "unknown");

    // Once the table is emptied, every lookup fails, including those for ids and names that were
    // found above.
    stands().clear();
    EXPECT_EQ(gf_findStandById(1), nullptr);
    EXPECT_EQ(gf_standLogName(1), "unknown");
    EXPECT_EQ(gf_findStandByName("A1"), nullptr);
}

TEST_F(StandTableTest, NearestStandWithinTheRadiusWhateverItsFlags) {
    const Position base{ksb::test::kStandBaseLatitude, ksb::test::kStandBaseLongitude};
    ParkPosition& far = addStand("FAR", 60.0);
    ParkPosition& near = addStand("NEAR", 30.0);
    ParkPosition& twin = addStand("TWIN", 30.0); // as near as NEAR, later in the table
    // NEAR carries every flag, so the search is shown to ignore them.
    near.taken = near.occupied = near.blocked = near.adjacentTaken = near.heli = true;

    // A 55 m radius reaches NEAR and TWIN, both at 30 m, and the tie goes to the earlier entry. A
    // 20 m radius reaches none of them.
    EXPECT_EQ(lf_nearestStand(base, 55.0 * kNMPerMetre), &near);
    EXPECT_EQ(lf_nearestStand(base, 20.0 * kNMPerMetre), nullptr);
    // Beyond NEAR's distance only FAR is left once NEAR and TWIN are gone.
    near.latitude = far.latitude + 1.0;
    twin.latitude = far.latitude + 1.0;
    EXPECT_EQ(lf_nearestStand(base, 55.0 * kNMPerMetre), nullptr);
    EXPECT_EQ(lf_nearestStand(base, 65.0 * kNMPerMetre), &far);

    stands().clear();
    EXPECT_EQ(lf_nearestStand(base, 1.0), nullptr);
}

TEST_F(StandTableTest, ATakenStandMarksItsNeighbours) {
    ParkPosition& a = addStand("A1");
    ParkPosition& b = addStand("A2");
    ParkPosition& c = addStand("A3");
    ParkPosition& d = addStand("A4");
    a.adjacentStandIds = {2, 4, 99}; // 99: no such stand
    // Only the stands named in adjacentStandIds and found by id get adjacentTaken. Id 99 is
    // skipped, unlisted A3 stays clear, and the taken stand itself is not marked adjacent.
    gf_markStandTaken(a);
    EXPECT_TRUE(a.taken);
    EXPECT_FALSE(a.adjacentTaken);
    EXPECT_TRUE(b.adjacentTaken);
    EXPECT_FALSE(b.taken);
    EXPECT_FALSE(c.adjacentTaken);
    EXPECT_TRUE(d.adjacentTaken);
    // Marking a stand taken leaves its occupied and blocked flags alone.
    EXPECT_FALSE(a.occupied || a.blocked);
}

TEST_F(StandTableTest, EachLearnedUpdateIsCountedAndShown) {
    EXPECT_EQ(mainWindow.updateCount.load(), 0);
    gf_countLearnedUpdate();
    gf_countLearnedUpdate();
    EXPECT_EQ(gf_parkAirportState().learnedUpdateCount, 2);
    EXPECT_EQ(mainWindow.updateCount.load(), 2);
    // Each counted update invalidates the statistics region once, so two calls leave two
    // rectangles.
    EXPECT_EQ(window.invalidated(), (std::vector<ui::Rect>{kStatisticsRegion, kStatisticsRegion}));

    // The window already shows the number the count reaches: no repaint.
    window.clearInvalidated();
    mainWindow.updateCount = 3;
    // The count goes from 2 to 3, which matches the 3 the window already holds.
    gf_countLearnedUpdate();
    EXPECT_EQ(gf_parkAirportState().learnedUpdateCount, 3);
    EXPECT_TRUE(window.invalidated().empty());

    // After a save zeroed the count the window follows the count again.
    gf_parkAirportState().learnedUpdateCount = 0;
    // The count becomes 1 and no longer matches the window's 3, so the window takes 1 and the
    // region is invalidated again.
    gf_countLearnedUpdate();
    EXPECT_EQ(mainWindow.updateCount.load(), 1);
    EXPECT_EQ(window.invalidated(), std::vector<ui::Rect>{kStatisticsRegion});
}

TEST_F(StandTableTest, ACargoFlightMakesItsStandACargoStand) {
    struct Case {
        const char* name;
        bool flightCargo;
        bool standCargo;
        std::uint32_t standId;
        bool changed;
    };
    // A change happens only for a cargo flight whose stand is not yet cargo and whose standId
    // names a stand in the table. Ids 7 and 0 find none.
    const Case cases[] = {
        {"cargo flight on a passenger stand", true, false, 1, true},
        {"passenger flight", false, false, 1, false},
        {"already a cargo stand", true, true, 1, false},
        {"unknown stand", true, false, 7, false},
        {"no stand", true, false, 0, false},
    };
    LOG.setRaw(false); // the line is written whatever LOG says
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the table, so addStand gives C12 id 1 again and the earlier cases
        // leave nothing behind.
        stands().clear();
        gf_parkAirportState().learnedUpdateCount = 0;
        ParkPosition& stand = addStand("C12");
        stand.cargo = c.standCargo;
        LiveAircraft aircraft =
            ksb::test::gf_testAircraft(0x4ca001, "FDX12", "N123FE", "FDX", "B744");
        aircraft.cargo = c.flightCargo;
        aircraft.standId = c.standId;
        aircraft.standCargo = c.standCargo;
        aircraft.departure = "EGLL";
        aircraft.destination = "KMEM";
        const std::string line =
            "EGLL stand: C12, cargo attribute set to true, " + aircraft.describe() + " parked here";

        const std::size_t linesBefore = harness.log().body().size();
        lf_markCargoStand(aircraft);
        const std::vector<std::string> body = harness.log().body();

        EXPECT_EQ(stand.cargo, c.standCargo || c.changed);
        EXPECT_EQ(stand.cargoChanged, c.changed);
        EXPECT_EQ(aircraft.standCargo, c.standCargo || c.changed);
        // A stand that is changed counts as exactly one learned update and writes exactly one log
        // line.
        EXPECT_EQ(gf_parkAirportState().learnedUpdateCount, c.changed ? 1 : 0);
        EXPECT_EQ(body.size() - linesBefore, c.changed ? 1u : 0u);
        if (c.changed) {
            EXPECT_EQ(body.back(), line);
        }
    }
    // The literal pins describe()'s layout: padded callsign and registration, then the route,
    // operator and type.
    EXPECT_TRUE(harness.log().contains(
        "EGLL stand: C12, cargo attribute set to true, FDX12    N123FE   EGLL->KMEM FDX B744 "
        "parked here"));
}

TEST_F(StandTableTest, TheSearchContainersStartEmptyAndKeepTheirRoom) {
    EXPECT_TRUE(trafficState.parkedLive.empty());
    EXPECT_TRUE(trafficState.lastLearned.empty());
    EXPECT_FALSE(trafficState.standNameMemo.valid);
    EXPECT_EQ(trafficState.realFitOffset, -1);
    EXPECT_EQ(trafficState.softFitOffset, -1);
    // After reserving with kRunCapacities, parkedLive has room for at least 64 entries.
    trafficState.reserve(kRunCapacities);
    EXPECT_GE(trafficState.parkedLive.capacity(), 64u);

    trafficState.standNameMemo = {{51.47, -0.45}, "A1", true};
    // Clearing the memo drops both the valid flag and the stored answer.
    gf_clearStandNameMemo();
    EXPECT_FALSE(trafficState.standNameMemo.valid);
    EXPECT_EQ(trafficState.standNameMemo.answer, "");
}

TEST(TrafficDraw, DrawsFromTheScriptOrTheThreadEngine) {
    {
        ksb::test::ScriptedRandom random({7, 4'000'000'003u, 5});
        // Bounds 0 and 1 return 0 without taking a scripted value. Bound 5 takes 7 (7 % 5 = 2),
        // and bound 100 takes 4'000'000'003 (remainder 3).
        EXPECT_EQ(gf_trafficDraw(0), 0u);
        EXPECT_EQ(gf_trafficDraw(1), 0u); // nothing drawn
        EXPECT_EQ(gf_trafficDraw(5), 2u);
        EXPECT_EQ(gf_trafficDraw(100), 3u);
        std::vector<std::string> entries{"a", "b", "c"};
        // The script has only 5 left, so the shuffle's second draw needs this extra value.
        random.add({1});
        // i = 2 draws 0..2 (5 % 3 = 2: stays), i = 1 draws 0..1 (1: stays).
        gf_trafficShuffle(entries);
        EXPECT_EQ(entries, (std::vector<std::string>{"a", "b", "c"}));
        // bounds() lists only the draws that were actually made, in order, and the script is used
        // up exactly.
        EXPECT_EQ(random.bounds(), (std::vector<std::uint32_t>{5, 100, 3, 2}));
        EXPECT_EQ(random.left(), 0u);
    }
    // Without a script: the thread's engine, raw output modulo n.
    gf_setRandomSeedForTests(42);
    // An mt19937 seeded the same way replays the engine's raw outputs. Each draw must consume
    // exactly one output, in this order, for the remainders to match.
    std::mt19937 reference(42);
    for (const std::uint32_t n : {2u, 3u, 48u, 100u, 1000u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(gf_trafficDraw(n), static_cast<std::uint32_t>(reference()) % n);
    }
    // The fixed seed is cleared with nullopt so that it does not carry into later tests.
    gf_setRandomSeedForTests(std::nullopt);
}

TEST(TrafficDraw, ShuffleSwapsEachPositionWithItsDraw) {
    ksb::test::ScriptedRandom random({0, 0, 1});
    std::vector<int> entries{1, 2, 3, 4};
    gf_trafficShuffle(entries);
    // i = 3 with 0: 4 2 3 1; i = 2 with 0: 3 2 4 1; i = 1 with 1: unchanged.
    EXPECT_EQ(entries, (std::vector<int>{3, 2, 4, 1}));
    // Each position i from 3 down to 1 draws with bound i + 1. Position 0 takes no draw, so three
    // values serve four entries.
    EXPECT_EQ(random.bounds(), (std::vector<std::uint32_t>{4, 3, 2}));
    std::vector<int> one{9};
    gf_trafficShuffle(one); // one entry takes no draw
    EXPECT_EQ(random.left(), 0u);
}

} // namespace
