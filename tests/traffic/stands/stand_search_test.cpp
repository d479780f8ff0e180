// The search for learned aircraft to plan on the stands, with its exclusions and the stays flag,
// and the recent-use test of a stand.
#include "traffic/stands/stand_search.h"

#include "airports/airports.h"
#include "core/parameters.h"
#include "core/random_engine.h"
#include "traffic/stands/stand_options.h"

#include "traffic/stand_test_fixture.h"
#include "support/scripted_random.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using ksb::test::gf_testAircraft;
using ksb::test::gf_testOption;
using ksb::test::ScriptedRandom;
using ksb::test::StandTest;

// "stand registration callsign:coupled fit stays" of a plan entry.
std::string lf_planText(const LearnedCandidate& c) {
    // fit is the offset the search went back: 3 when slot 17 is found from slot 20 with offset 3.
    // An empty coupled callsign leaves nothing after the colon, and an empty registration leaves
    // two spaces.
    return std::to_string(c.standId) + " " + c.registration + " " + c.callsign + ":" +
           c.coupledCallsign + " " + std::to_string(c.fit) + (c.stays ? " stays" : "");
}

std::vector<std::string> lf_planTexts(const std::vector<LearnedCandidate>& plan) {
    std::vector<std::string> texts;
    for (const LearnedCandidate& c : plan) {
        texts.push_back(lf_planText(c));
    }
    return texts;
}

// A static BAW A320, the same airline and type as gf_testOption's options. Tests end its callsign
// with '*', and the search only counts it with that star (see 'without the star'), comparing the
// part before it. The default registration G-STAT matches no option unless another is passed.
AiAircraft lf_staticAircraft(std::uint32_t standId, std::string callsign, LiveState state,
                             bool stays, std::string registration = "G-STAT") {
    AiAircraft a;
    a.standId = standId;
    a.callsign = std::move(callsign);
    a.registration = std::move(registration);
    a.airline = "BAW";
    a.type = "A320";
    a.state = state;
    a.stays = stays;
    return a;
}

class StandSearchTest : public StandTest {
protected:
    // With WEEK off, an option counts only on its own weekday; with HELICOPTERS on, heli stands
    // count. Single tests flip both later on.
    StandSearchTest() {
        WEEK.setRaw(false);
        HELICOPTERS.setRaw(true);
    }

    std::vector<std::string> search(DayHalfHour time, int offset, bool soft = false) {
        // Clears only plan: chosen keeps whatever a test put there, which is how earlier choices
        // reach the registration exclusion.
        plan.clear();
        lf_searchStands(time, soft, offset, plan, chosen);
        return lf_planTexts(plan);
    }

public:
    // Public so the case lambdas, which reach the fixture through a StandSearchTest reference, may
    // set chosen.
    std::vector<LearnedCandidate> plan;
    std::vector<LearnedCandidate> chosen;
};

// The search takes only the one slot time minus offset, on the option's own weekday unless WEEK is
// set, wrapping below slot 0 into the day before. Worked: Monday slot 1 less 3 is -2, which is
// slot 46 of day 7. Blocked, taken and adjacent-taken stands are skipped, occupied ones are not,
// and number-0 options are never planned. The soft search takes only soft options, the real search
// only the others.
TEST_F(StandSearchTest, TheSearchedHalfHourDayAndStandFlags) {
    struct Case {
        const char* name;
        std::function<void(ParkPosition&)> setup;
        DayHalfHour time;
        int offset;
        bool soft;
        std::vector<std::string> plan;
    };
    const auto slots = [](int day, std::vector<int> s) {
        return [day, s](ParkPosition& stand) { stand.observations = {gf_testOption(1, day, s)}; };
    };
    // A pointer to a bool member, so one builder sets whichever stand flag a case names on a stand
    // with an option at day 3, slot 20.
    const auto withFlag = [](bool ParkPosition::*flag) {
        return [flag](ParkPosition& stand) {
            stand.observations = {gf_testOption(1, 3, {20})};
            stand.*flag = true;
        };
    };
    const Case cases[] = {
        {"the half hour offset before",
         slots(3, {17}),
         gf_packDayHalfHour(3, 20),
         3,
         false,
         {"1 G-EUUA BAW1: 3 stays"}},
        {"not the half hour itself", slots(3, {20}), gf_packDayHalfHour(3, 20), 3, false, {}},
        {"slot 1 less 3 is slot 46 of Sunday",
         slots(7, {46}),
         gf_packDayHalfHour(1, 1),
         3,
         false,
         {"1 G-EUUA BAW1: 3 stays"}},
        {"not slot 46 of Monday", slots(1, {46}), gf_packDayHalfHour(1, 1), 3, false, {}},
        {"another weekday", slots(4, {20}), gf_packDayHalfHour(3, 20), 0, false, {}},
        {"no weekday", slots(0, {20}), gf_packDayHalfHour(3, 20), 0, false, {}},
        {"blocked", withFlag(&ParkPosition::blocked), gf_packDayHalfHour(3, 20), 0, false, {}},
        {"taken", withFlag(&ParkPosition::taken), gf_packDayHalfHour(3, 20), 0, false, {}},
        {"adjacent taken",
         withFlag(&ParkPosition::adjacentTaken),
         gf_packDayHalfHour(3, 20),
         0,
         false,
         {}},
        {"occupied counts for nothing here",
         withFlag(&ParkPosition::occupied),
         gf_packDayHalfHour(3, 20),
         0,
         false,
         {"1 G-EUUA BAW1: 0 stays"}},
        {"heli stand with HELICOPTERS",
         withFlag(&ParkPosition::heli),
         gf_packDayHalfHour(3, 20),
         0,
         false,
         {"1 G-EUUA BAW1: 0 stays"}},
        {"number 0",
         [](ParkPosition& s) { s.observations = {gf_testOption(0, 3, {20})}; },
         gf_packDayHalfHour(3, 20),
         0,
         false,
         {}},
        {"a real option in the soft search",
         slots(3, {20}),
         gf_packDayHalfHour(3, 20),
         0,
         true,
         {}},
        {"a soft option in the soft search",
         [](ParkPosition& s) {
             s.observations = {gf_testOption(1, 3, {20})};
             s.observations[0].soft = true;
         },
         gf_packDayHalfHour(3, 20),
         0,
         true,
         {"1 G-EUUA BAW1: 0 stays"}},
        {"a soft option in the real search",
         [](ParkPosition& s) {
             s.observations = {gf_testOption(1, 3, {20})};
             s.observations[0].soft = true;
         },
         gf_packDayHalfHour(3, 20),
         0,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stands().clear();
        ParkPosition& stand = addStand("A1");
        c.setup(stand);
        EXPECT_EQ(search(c.time, c.offset, c.soft), c.plan);
        // A stand ends taken exactly when it was planned; only the 'taken' case had the flag
        // before the search.
        EXPECT_EQ(stand.taken, !c.plan.empty() || std::string(c.name) == "taken");
    }

    // WEEK lets every weekday count, and no weekday too.
    WEEK.setRaw(true);
    // Day 4 is another weekday and day 0 is none; with WEEK both are planned for day 3.
    for (const int day : {4, 0}) {
        SCOPED_TRACE(day);
        stands().clear();
        addStand("A1").observations = {gf_testOption(1, day, {20})};
        EXPECT_EQ(search(gf_packDayHalfHour(3, 20), 0),
                  std::vector<std::string>{"1 G-EUUA BAW1: 0 stays"});
    }
    // Without HELICOPTERS a heli stand gives nothing.
    HELICOPTERS.setRaw(false);
    stands().clear();
    addStand("H1").heli = true;
    stands()[0].observations = {gf_testOption(1, 3, {20})};
    EXPECT_TRUE(search(gf_packDayHalfHour(3, 20), 0).empty());
}

// A1 lists A2 as adjacent. Planning A1 marks A2 adjacent-taken rather than taken, so A2 is skipped
// and A3 planned. The ids 1 and 3 in the texts are the stands' ids in the order they were added.
TEST_F(StandSearchTest, APlannedStandTakesItsNeighbours) {
    ParkPosition& a = addStand("A1");
    ParkPosition& b = addStand("A2", 100.0);
    ParkPosition& c = addStand("A3", 200.0);
    a.adjacentStandIds = {2};
    for (ParkPosition* stand : {&a, &b, &c}) {
        stand->observations = {gf_testOption(1, 3, {20})};
        stand->observations[0].registration = "G-REG" + stand->name;
    }
    EXPECT_EQ(search(gf_packDayHalfHour(3, 20), 0),
              (std::vector<std::string>{"1 G-REGA1 BAW1: 0 stays", "3 G-REGA3 BAW1: 0 stays"}));
    EXPECT_TRUE(a.taken && c.taken);
    EXPECT_FALSE(b.taken);
    EXPECT_TRUE(b.adjacentTaken);
    EXPECT_TRUE(search(gf_packDayHalfHour(3, 20), 0).empty()); // all taken now
}

// A static neighbour on A2 keeps A1 unplanned when the stands are closer than the two half spans
// added: at 30 m nothing is planned, at 40 m A1 is. A neighbour whose creation is only requested
// does not count, so 30 m then plans A1.
TEST_F(StandSearchTest, AStaticAircraftNextDoorNeedsRoomForBothWings) {
    // A320 half spans: 17.05 m each, 34.1 m together.
    struct Case {
        const char* name;
        double metresApart;
        LiveState state;
        bool planned;
    };
    const Case cases[] = {
        {"30 m apart", 30.0, LiveState::inSimulator, false},
        {"40 m apart", 40.0, LiveState::inSimulator, true},
        {"not yet in the simulator", 30.0, LiveState::creationRequested, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stands().clear();
        trafficState.statics.clear();
        ParkPosition& a = addStand("A1");
        ParkPosition& b = addStand("A2", c.metresApart);
        a.adjacentStandIds = {2};
        a.observations = {gf_testOption(1, 3, {20})};
        AiAircraft neighbour = lf_staticAircraft(2, "EZY7*", c.state, false);
        // The clearance check uses the static's stand coordinates, set here to A2's.
        neighbour.standLatitude = b.latitude;
        neighbour.standLongitude = b.longitude;
        trafficState.statics.push_back(neighbour);
        EXPECT_EQ(search(gf_packDayHalfHour(3, 20), 0).size(), c.planned ? 1u : 0u);
    }
}

// With several options for the slot, the search shuffles them by drawing from i down to 1 and
// plans the first; the scripted draws fix that order. Some static aircraft on the stand pick their
// option with no draw at all. Such a static is still present or being created, does not stay and
// has the option's type, and its callsign before the '*' is the option's callsign or coupled
// callsign.
TEST_F(StandSearchTest, OneOfSeveralOptionsAtRandomUnlessAStaticOneStaysPut) {
    ParkPosition& stand = addStand("A1");
    for (std::uint32_t n = 1; n <= 3; ++n) {
        stand.observations.push_back(gf_testOption(n, 3, {20}));
        stand.observations.back().registration = "G-OPT" + std::to_string(n);
        stand.observations.back().callsign = "BAW" + std::to_string(n);
    }
    stand.observations[1].coupledCallsign = "SHT2";
    // Option 2 also holds slot 21, so despite its coupled callsign it counts as staying at slot
    // 20; the kept plans below show 'stays' for it.
    stand.observations[1].halfHours.set(21);
    {
        // i = 2 draws 0 of 0..2 (3 to the front), i = 1 draws 1 of 0..1 (stays).
        ScriptedRandom random({0, 1});
        EXPECT_EQ(search(gf_packDayHalfHour(3, 20), 0),
                  std::vector<std::string>{"1 G-OPT3 BAW3: 0 stays"});
        EXPECT_EQ(random.bounds(), (std::vector<std::uint32_t>{3, 2}));
    }
    struct Case {
        const char* name;
        AiAircraft parked;
        std::vector<std::string> plan; // empty: drawn
    };
    // Same callsign as option 2 but type A319, so it keeps nothing.
    AiAircraft otherType = lf_staticAircraft(1, "BAW2*", LiveState::inSimulator, false);
    otherType.type = "A319";
    const Case cases[] = {
        {"by its callsign",
         lf_staticAircraft(1, "BAW2*", LiveState::inSimulator, false),
         {"1 G-OPT2 BAW2:SHT2 0 stays"}},
        {"by its coupled callsign",
         lf_staticAircraft(1, "SHT2*", LiveState::inSimulator, false),
         {"1 G-OPT2 BAW2:SHT2 0 stays"}},
        {"still being created",
         lf_staticAircraft(1, "BAW2*", LiveState::creationRequested, false),
         {"1 G-OPT2 BAW2:SHT2 0 stays"}},
        {"being removed", lf_staticAircraft(1, "BAW2*", LiveState::beingRemoved, false), {}},
        {"one that stays keeps nothing",
         lf_staticAircraft(1, "BAW3*", LiveState::inSimulator, true),
         {}},
        {"another type", otherType, {}},
        {"on another stand", lf_staticAircraft(2, "BAW2*", LiveState::inSimulator, false), {}},
        {"without the star", lf_staticAircraft(1, "BAW2", LiveState::inSimulator, false), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stand is reused across cases, so the previous case's planning and exclusions are
        // undone first.
        stand.taken = false;
        for (StandObservation& option : stand.observations) {
            option.excluded = false;
        }
        trafficState.statics = {c.parked};
        // Two draws for a drawn case, none for a kept one; the recorded bounds then show which
        // path the search took.
        ScriptedRandom random(c.plan.empty() ? std::vector<std::uint32_t>{1, 0}
                                             : std::vector<std::uint32_t>{});
        const std::vector<std::string> got = search(gf_packDayHalfHour(3, 20), 0);
        if (c.plan.empty()) {
            EXPECT_EQ(random.bounds().size(), 2u);
        } else {
            EXPECT_EQ(got, c.plan);
            EXPECT_TRUE(random.bounds().empty());
        }
    }
}

// An option is excluded, left unplanned and its stand left free, if its registration was already
// chosen. The same holds if its callsign or coupled callsign is seen live, also with a ghost's
// trailing '_', or is planned to fill a stand by callsign, coupled callsign or registration, or is
// parked live. A staying static on another stand that is already in the simulator and carries its
// callsign, coupled callsign or registration excludes it too. A longer callsign such as BAW10 does
// not count.
TEST_F(StandSearchTest, AnAircraftShownElsewhereIsExcluded) {
    struct Case {
        const char* name;
        std::function<void(StandSearchTest&)> setup;
        bool excluded;
    };
    const auto seen = [](std::string callsign) {
        return [callsign](StandSearchTest&) { trafficState.seenCallsigns = {callsign}; };
    };
    const auto filled = [](std::string callsign, std::string registration) {
        return [callsign, registration](StandSearchTest&) {
            StandToFill entry;
            entry.callsign = callsign;
            entry.registration = registration;
            trafficState.standsToFill = {entry};
        };
    };
    const auto parkedLive = [](std::string callsign) {
        return [callsign](StandSearchTest&) { trafficState.parkedLive = {{callsign, 5, 0}}; };
    };
    const auto statics = [](AiAircraft parked) {
        return [parked](StandSearchTest&) { trafficState.statics = {parked}; };
    };
    const auto chosenRegistration = [](std::string registration) {
        return [registration](StandSearchTest& t) {
            LearnedCandidate earlier;
            earlier.registration = registration;
            t.chosen = {earlier};
        };
    };
    const Case cases[] = {
        {"nothing elsewhere", [](StandSearchTest&) {}, false},
        {"registration already chosen", chosenRegistration("G-EUUA"), true},
        {"callsign seen live", seen("BAW1"), true},
        {"callsign seen as a ghost", seen("BAW1_"), true},
        {"coupled callsign seen live", seen("SHT1"), true},
        {"coupled callsign seen as a ghost", seen("SHT1_"), true},
        {"another callsign seen", seen("BAW10"), false},
        {"planned by callsign", filled("BAW1", ""), true},
        {"planned by coupled callsign", filled("SHT1", ""), true},
        {"planned by registration", filled("", "G-EUUA"), true},
        {"parked live by callsign", parkedLive("BAW1"), true},
        {"parked live by coupled callsign", parkedLive("SHT1"), true},
        {"static that stays, callsign",
         statics(lf_staticAircraft(4, "BAW1*", LiveState::inSimulator, true)), true},
        {"static that stays, coupled",
         statics(lf_staticAircraft(4, "SHT1*", LiveState::inSimulator, true)), true},
        {"static that stays, registration",
         statics(lf_staticAircraft(4, "XXX9*", LiveState::inSimulator, true, "G-EUUA")), true},
        {"static that leaves",
         statics(lf_staticAircraft(4, "BAW1*", LiveState::inSimulator, false)), false},
        // On the searched stand itself it is not elsewhere: the renewal keeps it there.
        {"static that stays on this stand, callsign",
         statics(lf_staticAircraft(1, "BAW1*", LiveState::inSimulator, true)), false},
        {"static that stays on this stand, registration",
         statics(lf_staticAircraft(1, "XXX9*", LiveState::inSimulator, true, "G-EUUA")), false},
        {"static not yet in the simulator",
         statics(lf_staticAircraft(4, "BAW1*", LiveState::creationRequested, true)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stands().clear();
        chosen.clear();
        trafficState.seenCallsigns.clear();
        trafficState.standsToFill.clear();
        trafficState.parkedLive.clear();
        trafficState.statics.clear();
        ParkPosition& stand = addStand("A1");
        // Callsign BAW1, registration G-EUUA and coupled SHT1 are the texts every case matches
        // against.
        stand.observations = {gf_testOption(1, 3, {20, 21})};
        stand.observations[0].coupledCallsign = "SHT1";
        c.setup(*this);
        const std::vector<std::string> got = search(gf_packDayHalfHour(3, 20), 0);
        EXPECT_EQ(stand.observations[0].excluded, c.excluded);
        EXPECT_EQ(stand.observations[0].sequenceNumber, 1u); // excluded, not renumbered
        EXPECT_EQ(got.size(), c.excluded ? 0u : 1u);
        EXPECT_EQ(stand.taken, !c.excluded);
    }
}

TEST_F(StandSearchTest, AnEmptyTextNeverExcludesOrKeeps) {
    // An option without coupled callsign and registration against entries whose texts are
    // empty too.
    ParkPosition& stand = addStand("A1");
    stand.observations = {gf_testOption(1, 3, {20})};
    stand.observations[0].registration = "";
    // A default LearnedCandidate, an empty seen callsign and a bare '_', an empty stand-to-fill
    // entry, an empty parked-live callsign, and a staying static with a bare '*' and no
    // registration: none of these excludes the option.
    chosen = {LearnedCandidate{}};
    trafficState.seenCallsigns = {"", "_"};
    trafficState.standsToFill = {StandToFill{}};
    trafficState.parkedLive = {{"", 5, 0}};
    trafficState.statics = {lf_staticAircraft(4, "*", LiveState::inSimulator, true, "")};
    EXPECT_EQ(search(gf_packDayHalfHour(3, 20), 0), std::vector<std::string>{"1  BAW1: 0 stays"});
    EXPECT_FALSE(stand.observations[0].excluded);

    // Nor does a static "*" keep an option without coupled callsign among several.
    stand.taken = false;
    stand.observations = {gf_testOption(1, 3, {20}), gf_testOption(2, 3, {20})};
    stand.observations[0].callsign = "";
    stand.observations[1].callsign = "";
    // A non-staying bare '*' static on this stand, against two options whose callsign and coupled
    // callsign are empty, keeps neither; the single draw of bound 2 shows the shuffle ran.
    trafficState.statics = {lf_staticAircraft(1, "*", LiveState::inSimulator, false, "")};
    ScriptedRandom random({1});
    search(gf_packDayHalfHour(3, 20), 0);
    EXPECT_EQ(random.bounds(), std::vector<std::uint32_t>{2});
}

// stays is judged at the current half hour plus one. Without a coupled callsign the aircraft
// always stays; with one, only when the option also holds the next slot. At slot 47 the next slot
// is 0 of the next day, held by a non-excluded option of that day with the same type; its
// registration G-OTHR differs and it still counts.
TEST_F(StandSearchTest, TheStaysFlagLooksAtTheNextHalfHour) {
    struct Case {
        const char* name;
        int slot;
        std::string coupled;
        std::vector<int> slots;
        std::function<void(ParkPosition&)> more;
        bool stays;
    };
    // A second option, of day 4 slot 0, with the type and exclusion a case asks for.
    const auto nextDay = [](std::string type, bool excluded) {
        return [type, excluded](ParkPosition& s) {
            s.observations.push_back(gf_testOption(2, 4, {0}));
            s.observations.back().type = type;
            s.observations.back().registration = "G-OTHR";
            s.observations.back().excluded = excluded;
        };
    };
    const auto none = [](ParkPosition&) {};
    const Case cases[] = {
        {"no coupled callsign", 20, "", {20}, none, true},
        {"coupled, there at slot 21", 20, "SHT1", {20, 21}, none, true},
        {"coupled, gone at slot 21", 20, "SHT1", {20}, none, false},
        {"slot 47, the next day's option", 47, "SHT1", {47}, nextDay("A320", false), true},
        {"slot 47, another type next day", 47, "SHT1", {47}, nextDay("A319", false), false},
        {"slot 47, excluded next day", 47, "SHT1", {47}, nextDay("A320", true), false},
        {"slot 47, nothing next day", 47, "SHT1", {47}, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stands().clear();
        ParkPosition& stand = addStand("A1");
        stand.observations = {gf_testOption(1, 3, {})};
        for (const int s : c.slots) {
            stand.observations[0].halfHours.set(static_cast<std::size_t>(s));
        }
        stand.observations[0].coupledCallsign = c.coupled;
        c.more(stand);
        search(gf_packDayHalfHour(3, c.slot), 0);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].stays, c.stays);
        EXPECT_EQ(plan[0].coupledCallsign, c.coupled);
    }
    // The current half hour counts, not the searched one: at slot 20 with offset 2 the option
    // of slot 18 stays only when it holds slot 21.
    stands().clear();
    ParkPosition& stand = addStand("A1");
    stand.observations = {gf_testOption(1, 3, {18, 19})};
    stand.observations[0].coupledCallsign = "SHT1";
    search(gf_packDayHalfHour(3, 20), 2);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_FALSE(plan[0].stays);
}

TEST_F(StandSearchTest, AnExceptionEndsTheSearchAndKeepsWhatWasPlanned) {
    // Slot -2 searches slot 46 of the day before; the stays test of a coupled option then looks
    // at slot -1 and fails.
    ParkPosition& a = addStand("A1");
    ParkPosition& b = addStand("A2", 100.0);
    ParkPosition& c = addStand("A3", 200.0);
    a.observations = {gf_testOption(1, 2, {46})};
    b.observations = {gf_testOption(1, 2, {46})};
    b.observations[0].coupledCallsign = "SHT1";
    b.observations[0].registration = "G-B";
    c.observations = {gf_testOption(1, 2, {46})};
    c.observations[0].registration = "G-C";
    // A, tried first, is planned before B's stays test throws; C, after B, is never reached.
    EXPECT_EQ(search(gf_packDayHalfHour(3, -2), 0),
              std::vector<std::string>{"1 G-EUUA BAW1: 0 stays"});
    // The search catches the exception itself and logs it with the day and offset it was given.
    EXPECT_EQ(harness.log().body().back(),
              "exception in lf_searchStands, day: 3, offset 0: invalid bitset position");
    EXPECT_TRUE(a.taken);
    EXPECT_FALSE(b.taken || c.taken);
}

// An option excluded once stays excluded. Later searches, the recent-use test, gf_findStandOption
// and the coupled-callsign search all pass it over. A new real observation of its aircraft still
// extends it, and it is written to and read back from the learned file, where the exclusion is not
// kept.
TEST_F(StandSearchTest, AnExcludedOptionIsSkippedButLearnedOnAndSaved) {
    ParkPosition& stand = addStand("A1");
    stand.observations = {gf_testOption(1, 3, {20})};
    stand.observations[0].coupledCallsign = "BAW9";
    trafficState.seenCallsigns = {"BAW1"};
    EXPECT_TRUE(search(gf_packDayHalfHour(3, 20), 0).empty());
    ASSERT_TRUE(stand.observations[0].excluded);

    // Later searches pass it over even when its aircraft is no longer live.
    trafficState.seenCallsigns.clear();
    EXPECT_TRUE(search(gf_packDayHalfHour(3, 20), 0).empty());
    // Offset 2 from slot 21 covers slots 21 to 19, so slot 20 would count for an option that was
    // not excluded.
    trafficState.realFitOffset = 2;
    EXPECT_FALSE(lf_sameTypeOnStandRecently(gf_packDayHalfHour(3, 21), 1, "BAW", "A320"));
    Flight flight;
    EXPECT_FALSE(gf_findStandOption(stand.observations, "BAW1", flight));
    LiveAircraft live = gf_testAircraft(0x4ca002, "BAW9", "G-EUUA");
    // The live BAW9, with the option's registration, gets no coupled callsign from the excluded
    // option.
    ksb::lf_searchForCoupledCsAroundThisTime(gf_packDayHalfHour(3, 20), live);
    EXPECT_EQ(live.coupledCallsign, "");

    // Its aircraft parking again extends it.
    LiveAircraft aircraft = gf_testAircraft(0x4ca001, "BAW1", "G-EUUA");
    // Adds slot 22 to option 1 rather than a second option, as the size check shows.
    EXPECT_TRUE(lf_addRealOption(1, aircraft, false, gf_packDayHalfHour(3, 22), false));
    ASSERT_EQ(stand.observations.size(), 1u);
    EXPECT_EQ(ksb::test::gf_optionText(stand.observations[0]), "1 day 3 hh 20,22 BAW1:BAW9");

    // And the learned file holds it.
    ScannedAirport airport;
    airport.ident = "EGLL";
    airport.airportName = "Heathrow";
    airport.publisher = "stock";
    airport.stands = stands();
    const std::filesystem::path path = harness.log().folder() / "EGLL.xml";
    ASSERT_TRUE(gf_saveApf(airport, path, true, false));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    std::vector<ParkPosition> readBack;
    lf_readParkPositions(doc, readBack);
    ASSERT_EQ(readBack.size(), 1u);
    ASSERT_EQ(readBack[0].observations.size(), 1u);
    // The reader leaves the learned flag to its caller.
    EXPECT_EQ(ksb::test::gf_optionText(readBack[0].observations[0]),
              "1 day 3 hh 20,22 BAW1:BAW9 file");
    EXPECT_FALSE(readBack[0].observations[0].excluded);
}

// With a test seed, the draws follow std::mt19937 seeded 2026. For each stand in order there is a
// Fisher-Yates pass from index 3 down to 1 drawing reference() % (i + 1), and the registration
// shuffled to the front is planned. Two runs from the same seed give the same plan.
TEST_F(StandSearchTest, ASeedGivesTheSamePlanAsItsReferenceGenerator) {
    const auto build = [] {
        stands().clear();
        for (int s = 0; s < 3; ++s) {
            ParkPosition& stand = ksb::test::StandTest::stands().emplace_back();
            stand.standId = static_cast<std::uint32_t>(s + 1);
            stand.name = "S" + std::to_string(s + 1);
            for (std::uint32_t n = 1; n <= 4; ++n) {
                stand.observations.push_back(gf_testOption(n, 3, {20}));
                stand.observations.back().registration = stand.name + "-" + std::to_string(n);
            }
        }
    };
    const auto run = [this, &build] {
        build();
        gf_setRandomSeedForTests(2026);
        return search(gf_packDayHalfHour(3, 20), 0);
    };
    const std::vector<std::string> first = run();
    EXPECT_EQ(run(), first);

    std::mt19937 reference(2026);
    std::vector<std::string> predicted;
    for (int s = 1; s <= 3; ++s) {
        std::vector<int> numbers{1, 2, 3, 4};
        // i is unsigned, so the loop ends when i reaches 0: three draws per stand.
        for (std::size_t i = numbers.size() - 1; i >= 1; --i) {
            std::swap(numbers[i], numbers[reference() % (i + 1)]);
        }
        predicted.push_back(std::to_string(s) + " S" + std::to_string(s) + "-" +
                            std::to_string(numbers[0]) + " BAW1: 0 stays");
    }
    EXPECT_EQ(first, predicted);
    // Clears the test seed before the next test.
    gf_setRandomSeedForTests(std::nullopt);
}

// The look-back is the larger of the real and soft fit offsets, counted as 0 when both are
// negative and capped at 47, so offset 60 at slot 47 still reaches slot 0. An option counts when
// it is numbered, not excluded and of the same airline and type. Worked: day 3 slot 1 with offset
// 3 checks slots 1 and 0, carries 2, then checks slots 47, 46 and 45 of day 2. It carries only
// when the stand has an option of day 3.
TEST_F(StandSearchTest, RecentUseReachesBackIntoThePreviousDay) {
    struct Case {
        const char* name;
        int realOffset;
        int softOffset;
        int day;
        int slot;
        std::vector<StandObservation> options;
        bool recent;
        // Default 1 is the id of the one stand each case adds; the last case asks for 9, which no
        // stand has.
        std::uint32_t standId = 1;
    };
    const auto other = [](StandObservation o, std::string airline, std::string type) {
        o.airline = airline;
        o.type = type;
        return o;
    };
    StandObservation excluded = gf_testOption(1, 3, {18});
    excluded.excluded = true;
    const Case cases[] = {
        {"inside the range", 3, -1, 3, 20, {gf_testOption(1, 3, {17})}, true},
        {"the soft offset when larger", -1, 3, 3, 20, {gf_testOption(1, 3, {17})}, true},
        {"before the range", 2, 1, 3, 20, {gf_testOption(1, 3, {17})}, false},
        {"after the time", 3, -1, 3, 20, {gf_testOption(1, 3, {21})}, false},
        {"another day", 3, -1, 3, 20, {gf_testOption(1, 4, {19})}, false},
        {"another airline", 3, -1, 3, 20, {other(gf_testOption(1, 3, {19}), "EZY", "A320")}, false},
        {"another type", 3, -1, 3, 20, {other(gf_testOption(1, 3, {19}), "BAW", "A319")}, false},
        {"number 0", 3, -1, 3, 20, {gf_testOption(0, 3, {19})}, false},
        {"excluded", 3, -1, 3, 20, {excluded}, false},
        {"carried into the day before",
         3,
         -1,
         3,
         1,
         {gf_testOption(1, 3, {}), gf_testOption(2, 2, {46})},
         true},
        {"carried one slot further",
         3,
         -1,
         3,
         1,
         {gf_testOption(1, 3, {}), gf_testOption(2, 2, {45})},
         true},
        {"beyond the carry",
         3,
         -1,
         3,
         1,
         {gf_testOption(1, 3, {}), gf_testOption(2, 2, {44})},
         false},
        {"no carry without an option of the day", 3, -1, 3, 1, {gf_testOption(2, 2, {46})}, false},
        {"Monday carries into Sunday",
         3,
         -1,
         1,
         0,
         {gf_testOption(1, 1, {}), gf_testOption(2, 7, {47})},
         true},
        {"negative offsets: the slot itself", -1, -1, 3, 20, {gf_testOption(1, 3, {20})}, true},
        {"negative offsets: not the slot before",
         -1,
         -1,
         3,
         20,
         {gf_testOption(1, 3, {19})},
         false},
        {"offsets capped at 47", 60, -1, 3, 47, {gf_testOption(1, 3, {0})}, true},
        {"unknown stand", 3, -1, 3, 20, {gf_testOption(1, 3, {20})}, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stands().clear();
        addStand("A1").observations = c.options;
        trafficState.realFitOffset = c.realOffset;
        trafficState.softFitOffset = c.softOffset;
        EXPECT_EQ(
            lf_sameTypeOnStandRecently(gf_packDayHalfHour(c.day, c.slot), c.standId, "BAW", "A320"),
            c.recent);
    }
}

} // namespace
