// The livery matcher's ladder for live flights and static parked aircraft, its random pick, its
// log lines and its step counts.
#include "livery_matcher_fixture.h"

#include <random>

namespace {

using namespace ksb::test;

// Rotorcraft has no shorthand in the fixture, so the tables here add their own.
constexpr auto kRotorcraft = AircraftCategory::rotorcraft;

// One row of the ladder table: the flight, the matching depth, the installed world, and the title
// and step expected.
struct LadderCase {
    const char* name;
    // For cargo, a cargo flight prefers a cargo livery and falls back to pax ones at the airline
    // step, but in the type lookup takes only cargo liveries. A pax flight never takes a cargo
    // livery.
    FlightSpec flight;
    int depth;
    // Titles registered in world.regcodes become special. A list holding only special titles gives
    // nothing at its step, and the ladder goes on to the next one.
    MatcherWorld world;
    std::string title; // empty: none
    int step;          // 0: none
    // Parked rows match through gf_matchParkedLivery, with a stand whose cargo flag is standCargo;
    // in the cargo row that flag is used in place of the flight's own.
    bool parked = false;
    bool standCargo = false;
};

// The rows trace the ladder. Step 1 is the registration, also found from its bare spelling and
// whatever the airline; step 2 is airline and type, the flight's own airline before the database
// airline of an operated registration; step 3 is similar types; step 4 the ZZZ livery; steps 5 and
// 6 the type lookup and a substitute type, for light and rotorcraft types only. Each step needs
// the depth to reach it, except that PVT reaches ZZZ at depth 2 and these small types reach steps
// 5 and 6 at depth 3.
std::vector<LadderCase> ladderCases() {
    return {
        {"registration at depth 1",
         {"DLH", "A320", "D-AIPA"},
         1,
         {{pax("DLH", "A320", "Lufthansa D-AIPA"), pax("DLH", "A320", "Lufthansa A320")},
          {"Lufthansa D-AIPA;D-AIPA"}},
         "Lufthansa D-AIPA",
         1},
        {"registration found from its bare spelling, one-letter prefix",
         {"DLH", "A320", "DAIPA"},
         1,
         {{pax("DLH", "A320", "Lufthansa D-AIPA")}, {"Lufthansa D-AIPA;D-AIPA"}},
         "Lufthansa D-AIPA",
         1},
        {"registration found from its bare spelling, two-letter prefix",
         {"SWR", "A320", "HBJLT"},
         1,
         {{pax("SWR", "A320", "Swiss HB-JLT")}, {"Swiss HB-JLT;HB-JLT"}},
         "Swiss HB-JLT",
         1},
        {"registration whatever the airline",
         {"BAW", "A388", "D-AIPA"},
         1,
         {{pax("DLH", "A320", "Lufthansa D-AIPA")}, {"Lufthansa D-AIPA;D-AIPA"}},
         "Lufthansa D-AIPA",
         1},
        {"depth 1 stops after the registration",
         {"DLH", "A320", "D-AIXX"},
         1,
         {{pax("DLH", "A320", "Lufthansa A320")}},
         "",
         0},
        {"airline and type at depth 2",
         {"DLH", "A320", "D-AIXX"},
         2,
         {{pax("DLH", "A320", "Lufthansa A320")}},
         "Lufthansa A320",
         2},
        {"database airline of an operated registration at step 2",
         {"DLH", "A320", "D-AEWA"},
         2,
         {{pax("EWG", "A320", "Eurowings A320")}},
         "Eurowings A320",
         2},
        {"own airline before the database airline",
         {"DLH", "A320", "D-AEWA"},
         2,
         {{pax("EWG", "A320", "Eurowings A320"), pax("DLH", "A320", "Lufthansa A320")}},
         "Lufthansa A320",
         2},
        {"registration without operator gives no database airline",
         {"SHT", "A320", "G-EUUA"},
         4,
         {{pax("BAW", "A320", "British A320")}},
         "",
         0},
        {"PVT takes the ZZZ livery at depth 2, counted at step 4",
         {"PVT", "C172", "", kLight},
         2,
         {{pax("PVT", "C172", "Private Cessna"), pax("ZZZ", "C172", "Cessna house")}},
         "Cessna house",
         4},
        {"PVT without ZZZ livery takes its own at step 2",
         {"PVT", "C172", "", kLight},
         2,
         {{pax("PVT", "C172", "Private Cessna")}},
         "Private Cessna",
         2},
        {"similar types need depth 3",
         {"DLH", "A321", ""},
         2,
         {{pax("DLH", "A320", "Lufthansa A320")}},
         "",
         0},
        {"similar type at depth 3",
         {"DLH", "A321", ""},
         3,
         {{pax("DLH", "A320", "Lufthansa A320")}},
         "Lufthansa A320",
         3},
        {"similar type under the database airline",
         {"DLH", "A321", "D-AEWA"},
         3,
         {{pax("DLH", "A320", "Lufthansa A320 special"), pax("EWG", "A320", "Eurowings A320")},
          {"Lufthansa A320 special;D-AIPB"}},
         "Eurowings A320",
         3},
        {"the flight's own airline chooses the similar types of the database airline",
         {"DLH", "A321", "D-AEWA"},
         3,
         {{pax("EWG", "A320", "Eurowings A320")}},
         "",
         0},
        {"ZZZ of a large type needs depth 4",
         {"DLH", "A320", ""},
         3,
         {{pax("ZZZ", "A320", "Airbus house")}},
         "",
         0},
        {"type lookup for a light type at step 5",
         {"DLH", "C172", "", kLight},
         3,
         {{pax("BAW", "C172", "British Cessna")}},
         "British Cessna",
         5},
        {"no type lookup for a large type",
         {"DLH", "A320", "", kLarge},
         4,
         {{pax("BAW", "A320", "British A320")}},
         "",
         0},
        {"substitute type for a light type at step 6",
         {"DLH", "PA28", "", kLight},
         3,
         {{pax("BAW", "C172", "British Cessna")}},
         "British Cessna",
         6},
        {"substitute type for a rotorcraft at step 6",
         {"DLH", "H60", "", kRotorcraft},
         3,
         {{pax("BAW", "EC35", "British EC135")}},
         "British EC135",
         6},
        {"no substitute type for a large type",
         {"DLH", "A321", "", kLarge},
         4,
         {{pax("BAW", "A320", "British A320")}},
         "",
         0},
        {"unknown light type takes an installed light model at step 6",
         {"DLH", "XXXX", "", kLight},
         3,
         {{pax("BAW", "C172", "British Cessna")}},
         "British Cessna",
         6},
        {"cargo flight takes its airline's pax livery at step 2",
         {"FDX", "B744", "", kHeavy, true},
         2,
         {{pax("FDX", "B744", "FedEx B744")}},
         "FedEx B744",
         2},
        {"cargo flight takes a cargo livery first",
         {"FDX", "B744", "", kHeavy, true},
         2,
         {{pax("FDX", "B744", "FedEx B744"), freighter("FDX", "B744", "FedEx B744F")}},
         "FedEx B744F",
         2},
        {"pax flight never takes a cargo livery",
         {"KLM", "B744", "", kHeavy},
         4,
         {{freighter("KLM", "B744", "KLM B744F")}},
         "",
         0},
        {"cargo flight takes only cargo liveries in the type lookup",
         {"FDX", "C172", "", kLight, true},
         4,
         {{pax("BAW", "C172", "British Cessna")}},
         "",
         0},
        {"cargo flight takes a cargo livery of the type at step 5",
         {"FDX", "C172", "", kLight, true},
         3,
         {{pax("BAW", "C172", "British Cessna"), freighter("BAW", "C172", "Cessna freighter")}},
         "Cessna freighter",
         5},
        {"live flight without airline skips the airline steps",
         {"", "A320", "D-AEWA"},
         3,
         {{pax("EWG", "A320", "Eurowings A320")}},
         "",
         0},
        {"parked aircraft without airline tries the database airline",
         {"", "A320", "D-AEWA"},
         3,
         {{pax("EWG", "A320", "Eurowings A320")}},
         "Eurowings A320",
         2,
         true},
        {"parked aircraft takes the stand's cargo flag",
         {"FDX", "B744", "", kHeavy},
         2,
         {{pax("FDX", "B744", "FedEx B744"), freighter("FDX", "B744", "FedEx B744F")}},
         "FedEx B744F",
         2,
         true,
         true},
        {"parked aircraft at depth 1",
         {"DLH", "A320", ""},
         1,
         {{pax("DLH", "A320", "Lufthansa A320")}},
         "",
         0,
         true},
        {"parked aircraft finds a similar type",
         {"DLH", "A321", ""},
         3,
         {{pax("DLH", "A320", "Lufthansa A320")}},
         "Lufthansa A320",
         3,
         true},
        {"special titles only give nothing, and the ladder goes on",
         {"DLH", "A320", ""},
         4,
         {{pax("DLH", "A320", "Lufthansa special 1"), pax("DLH", "A320", "Lufthansa special 2"),
           pax("ZZZ", "A320", "Airbus house")},
          {"Lufthansa special 1;D-AIPX", "Lufthansa special 2;D-AIPY,D-AIPZ;#"}},
         "Airbus house",
         4},
        {"one ordinary title among special ones",
         {"DLH", "A320", ""},
         2,
         {{pax("DLH", "A320", "Lufthansa special 1"), pax("DLH", "A320", "Lufthansa special 2"),
           pax("DLH", "A320", "Lufthansa A320")},
          {"Lufthansa special 1;D-AIPX", "Lufthansa special 2;D-AIPY"}},
         "Lufthansa A320",
         2},
        {"empty index", {"DLH", "A320", "D-AIPA"}, 4, {{}}, "", 0},
        {"empty flight of a large category",
         {"", "", "", kLarge},
         4,
         {{pax("ZZZ", "A320", "Airbus house"), pax("DLH", "A320", "Lufthansa A320")}},
         "",
         0},
        {"unknown airline and type",
         {"XXX", "ZZZZ", "X-XXXX", kLarge},
         4,
         {{pax("ZZZ", "A320", "Airbus house"), pax("DLH", "A320", "Lufthansa A320")}},
         "",
         0},
    };
}

// Each row starts from a reset catalogue, since build keeps the step counts. A live match moves
// the count of its step by one, while a parked match never counts. A title found logs one match
// line with the step; when nothing is found, only the parked matcher logs a line, naming the
// stand.
TEST_F(LiveryMatcherTest, LadderFindsTheTitleAtItsStep) {
    for (const LadderCase& c : ladderCases()) {
        SCOPED_TRACE(c.name);
        gf_resetCatalogueForTests();
        build(c.world);
        setDepth(c.depth);
        Flight f = flight(c.flight);
        std::vector<std::string> expectedLog;
        if (c.parked) {
            const ParkPosition position = stand("A12", c.standCargo);
            // The parked matcher returns whether a title was set.
            EXPECT_EQ(gf_matchParkedLivery(f, position), !c.title.empty());
            EXPECT_EQ(counts(), countedAt(0));
            if (c.title.empty()) {
                expectedLog = {fmt::format("A12     : {} no livery match ...", f.summary())};
            }
        } else {
            gf_matchLiveFlightLivery(f);
            EXPECT_EQ(counts(), countedAt(c.step));
        }
        EXPECT_EQ(f.liveryTitle, c.title);
        if (!c.title.empty()) {
            // The match line carries the step even for a parked aircraft, whose counts stay
            // untouched.
            expectedLog = {matchLine(f, c.step)};
        }
        EXPECT_EQ(logLines(), expectedLog);
    }
}

struct CategoryCase {
    AircraftCategory category;
    std::string type;
    bool atDepth3;
};

// With only a ZZZ livery installed, depth 4 finds it for every category, but depth 3 only for
// light, buzjet and rotorcraft types. In both cases the hit is counted at step 4.
TEST_F(LiveryMatcherTest, GenericAirlineForEveryCategoryAtDepth4ButOnlySmallOnesAtDepth3) {
    const CategoryCase cases[] = {
        {kLight, "C172", true},  {kBuzjet, "C25A", true},   {kLarge, "A320", false},
        {kHeavy, "A388", false}, {kHighPerf, "F16", false}, {kRotorcraft, "EC35", true},
    };
    for (const CategoryCase& c : cases) {
        for (const int depth : {3, 4}) {
            SCOPED_TRACE(fmt::format("{} at depth {}", c.type, depth));
            gf_resetCatalogueForTests();
            build({{pax("ZZZ", c.type, "House " + c.type)}});
            setDepth(depth);
            Flight f = flight({"DLH", c.type, "", c.category});
            gf_matchLiveFlightLivery(f);
            const bool found = depth == 4 || c.atDepth3;
            EXPECT_EQ(f.liveryTitle, found ? "House " + c.type : "");
            EXPECT_EQ(counts(), countedAt(found ? 4 : 0));
        }
    }
}

// A registration hit keeps the flight's cargo flag. Without a hit the flag is replaced by the
// stand's, which then decides between the cargo and pax liveries.
TEST_F(LiveryMatcherTest, ParkedAircraftKeepsItsCargoFlagWhenTheRegistrationFindsATitle) {
    build({{pax("FDX", "B744", "FedEx N601FE"), freighter("FDX", "B744", "FedEx B744F")},
           {"FedEx N601FE;N601FE"}});
    struct Case {
        const char* name;
        std::string registration;
        bool cargo;
        bool standCargo;
        std::string title;
        bool cargoAfter;
    };
    const Case cases[] = {
        {"registration hit keeps pax", "N601FE", false, true, "FedEx N601FE", false},
        {"registration hit keeps cargo", "N601FE", true, false, "FedEx N601FE", true},
        {"no hit takes the cargo stand", "N999FE", false, true, "FedEx B744F", true},
        // The pax liveries hold only the special title of another registration.
        {"no hit takes the pax stand", "N999FE", true, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight f = flight({"FDX", "B744", c.registration, kHeavy, c.cargo});
        EXPECT_EQ(gf_matchParkedLivery(f, stand("C3", c.standCargo)), !c.title.empty());
        EXPECT_EQ(f.liveryTitle, c.title);
        EXPECT_EQ(f.cargo, c.cargoAfter);
    }
}

// An aircraft that already has a title keeps it and its flags, and the match still returns true.
// It is logged with s in place of a step and is not counted.
TEST_F(LiveryMatcherTest, ParkedAircraftWithATitleKeepsIt) {
    build({{pax("DLH", "A320", "Lufthansa A320")}});
    // The title is refused first, which does not stop the parked aircraft from keeping it.
    refuse("Refused title");
    // Drops the refusal's log output so that only the match line is compared.
    freshLog();
    Flight f = flight({"DLH", "A320", "D-AIPA"});
    f.callsign = "DLH4AB";
    f.liveryTitle = gf_storeTitle("Refused title");
    f.cargo = true;
    f.fsltlModel = true;
    EXPECT_TRUE(gf_matchParkedLivery(f, stand("A1", false)));
    EXPECT_EQ(f.liveryTitle, "Refused title");
    EXPECT_TRUE(f.cargo);
    EXPECT_TRUE(f.fsltlModel);
    EXPECT_EQ(counts(), countedAt(0));
    EXPECT_EQ(logLines(), std::vector<std::string>{
                              "          DLH4AB   D-AIPA   EDDF->EGLL DLH A320 =s= Refused title"});
}

// The log setting only decides whether lines are written; the fsltlModel flag is set either way.
// For live flights the flag follows the title found: true for the FSLTL_ title, false for another,
// and unchanged when nothing is found. The parked rows start false and end false, even for the
// FSLTL_ title.
TEST_F(LiveryMatcherTest, LogLinesFollowTheLogSetting) {
    build({{pax("DLH", "A320", "Lufthansa FSLTL_A320"), pax("BAW", "A320", "British A320")},
           {"Lufthansa FSLTL_A320;D-AIPA"}});
    struct Case {
        const char* name;
        bool log;
        std::string registration;
        std::string airline;
        bool parked;
        bool fsltlBefore;
        std::vector<std::string> lines;
        bool fsltlAfter;
    };
    const Case cases[] = {
        {"live, FSLTL title",
         true,
         "D-AIPA",
         "DLH",
         false,
         false,
         {"          DLH4AB   D-AIPA   EDDF->EGLL DLH A320 =1= Lufthansa FSLTL_A320"},
         true},
        {"live, other title",
         true,
         "G-EUUB",
         "BAW",
         false,
         true,
         {"          DLH4AB   G-EUUB   EDDF->EGLL BAW A320 =2= British A320"},
         false},
        {"live, no title", true, "", "SHT", false, true, {}, true},
        {"parked",
         true,
         "D-AIPA",
         "DLH",
         true,
         false,
         {"          DLH4AB   D-AIPA   EDDF->EGLL DLH A320 =1= Lufthansa FSLTL_A320"},
         false},
        {"parked, no title",
         true,
         "",
         "SHT",
         true,
         false,
         {"B17     : DLH4AB    SHT A320 no livery match ..."},
         false},
        {"live, log off", false, "D-AIPA", "DLH", false, false, {}, true},
        {"parked, log off", false, "D-AIPA", "DLH", true, false, {}, false},
        {"parked, no title, log off", false, "", "SHT", true, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets the log setting and starts a fresh log, so rows do not see each other's
        // lines.
        LOG.setRaw(c.log);
        freshLog();
        Flight f = flight({c.airline, "A320", c.registration});
        f.callsign = "DLH4AB";
        f.fsltlModel = c.fsltlBefore;
        if (c.parked) {
            gf_matchParkedLivery(f, stand("B17", false));
        } else {
            gf_matchLiveFlightLivery(f);
        }
        EXPECT_EQ(logLines(), c.lines);
        EXPECT_EQ(f.fsltlModel, c.fsltlAfter);
    }
    // The parked aircraft that kept its title.
    LOG.setRaw(false);
    freshLog();
    Flight kept = flight({"DLH", "A320", "D-AIPA"});
    kept.liveryTitle = gf_storeTitle("Lufthansa A320");
    EXPECT_TRUE(gf_matchParkedLivery(kept, stand("B17", false)));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(LiveryMatcherTest, LiveFlightWithATitleIsLeftAlone) {
    build({{pax("DLH", "A320", "Lufthansa A320")}});
    Flight f = flight({"DLH", "A320", ""});
    f.liveryTitle = gf_storeTitle("Condor A320");
    // In a debug build the call must die with the message, and EXPECT_DEBUG_DEATH runs it in a
    // child process, so the checks below see the flight untouched. In other builds the call runs
    // here and must leave the flight as it was.
    EXPECT_DEBUG_DEATH(gf_matchLiveFlightLivery(f), "matched only without a title");
    EXPECT_EQ(f.liveryTitle, "Condor A320");
    EXPECT_FALSE(f.fsltlModel);
    EXPECT_EQ(counts(), countedAt(0));
    EXPECT_TRUE(logLines().empty());
}

// A list of several titles draws the engine's next output modulo the list's size.
TEST_F(LiveryMatcherTest, DrawsFollowTheThreadsEngine) {
    // The three DLH titles give a draw at step 2; the single BAW title gives none.
    build({{pax("DLH", "A320", "Lufthansa one"), pax("DLH", "A320", "Lufthansa two"),
            pax("DLH", "A320", "Lufthansa three"), pax("BAW", "A320", "British A320")}});
    const std::vector<std::string> titles = {"Lufthansa one", "Lufthansa two", "Lufthansa three"};
    setDepth(2);
    gf_setRandomSeedForTests(7u);
    // A reference engine with the same seed predicts each draw as its next output modulo 3.
    std::mt19937 reference(7u);
    std::set<std::string> seen;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        Flight f = flight({"DLH", "A320", ""});
        gf_matchLiveFlightLivery(f);
        const std::string expected = titles[reference() % titles.size()];
        EXPECT_EQ(f.liveryTitle, expected);
        seen.insert(expected);
    }
    // With seed 7 the twelve draws reach all three titles.
    EXPECT_EQ(seen.size(), 3u);
    // A single candidate takes no output.
    Flight single = flight({"BAW", "A320", ""});
    gf_matchLiveFlightLivery(single);
    EXPECT_EQ(single.liveryTitle, "British A320");
    // Had the single match drawn, the engine would be one output ahead of the reference here.
    EXPECT_EQ(gf_randomEngine()(), reference());
}

// Five redraws while the title is special, a sixth draw, then a draw among the ordinary titles
// only when there are more than one.
TEST_F(LiveryMatcherTest, SpecialTitlesAreRedrawnFiveTimesThenLeftOut) {
    std::vector<LiveryRecord> liveries;
    std::vector<std::string> regcodes;
    std::vector<std::string> candidates;
    // DLH titles 3 and 6 are ordinary; the other six get one registration each in regcodes, which
    // makes them special. All eight stay in candidates, in the order the draw indexes them.
    for (int i = 1; i <= 8; ++i) {
        // Two ordinary titles among six special ones.
        const bool ordinary = i == 3 || i == 6;
        const std::string title = fmt::format("Lufthansa {} {}", ordinary ? "A320" : "special", i);
        liveries.push_back(pax("DLH", "A320", title));
        candidates.push_back(title);
        if (!ordinary) {
            regcodes.push_back(fmt::format("{};D-AIS{}", title, i));
        }
    }
    // KLM has only special titles, and ZZZ has a single generic title; both serve the last part of
    // the test.
    liveries.push_back(pax("KLM", "A320", "KLM special 1"));
    liveries.push_back(pax("KLM", "A320", "KLM special 2"));
    liveries.push_back(pax("ZZZ", "A320", "Airbus house"));
    regcodes.push_back("KLM special 1;PH-AAA");
    regcodes.push_back("KLM special 2;PH-AAB");
    build({liveries, regcodes});
    setDepth(4);
    const auto special = [](const std::string& title) {
        return title.find("special") != std::string::npos;
    };
    int fullRedraws = 0;
    // For each seed the reference replays the draw: a first draw, then up to five redraws while
    // the title is special. Example: if the first five outputs all pick special titles, the sixth
    // output is ignored and the seventh, modulo 2, chooses between Lufthansa A320 3 and Lufthansa
    // A320 6.
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        gf_setRandomSeedForTests(seed);
        std::mt19937 reference(seed);
        std::string expected = candidates[reference() % candidates.size()];
        int redraws = 0;
        for (; redraws < 5 && special(expected); ++redraws) {
            expected = candidates[reference() % candidates.size()];
        }
        if (redraws == 5) {
            // The sixth draw is not looked at.
            ++fullRedraws;
            const std::vector<std::string> ordinary = {"Lufthansa A320 3", "Lufthansa A320 6"};
            expected = ordinary[reference() % ordinary.size()];
        }
        Flight f = flight({"DLH", "A320", ""});
        gf_matchLiveFlightLivery(f);
        EXPECT_EQ(f.liveryTitle, expected);
        // The engine and the reference must have used the same number of outputs.
        EXPECT_EQ(gf_randomEngine()(), reference());
    }
    // At least one of the 60 seeds must take the path of five redraws.
    EXPECT_GT(fullRedraws, 0);
    // Only special titles: six draws, then nothing; the single generic livery takes no draw.
    gf_setRandomSeedForTests(kSeed);
    std::mt19937 reference(kSeed);
    reference.discard(6);
    Flight f = flight({"KLM", "A320", ""});
    gf_matchLiveFlightLivery(f);
    EXPECT_EQ(f.liveryTitle, "Airbus house");
    // Index 3 is step 4; the DLH matches above were all counted at step 2.
    EXPECT_EQ(counts()[3], 1u);
    EXPECT_EQ(gf_randomEngine()(), reference());
}

// Worked count: D-AIPA and its bare spelling DAIPA hit at step 1, and the two DLH flights without
// a registration at step 2. BAW A320 finds only the ZZZ livery at step 4, and BAW B744 finds
// nothing, giving 2, 2, 0, 1, 0, 0.
TEST_F(LiveryMatcherTest, StepCountsAddUpAndSurviveARebuild) {
    const MatcherWorld world{{pax("DLH", "A320", "Lufthansa D-AIPA"),
                              pax("DLH", "A320", "Lufthansa A320"),
                              pax("ZZZ", "A320", "Airbus house")},
                             {"Lufthansa D-AIPA;D-AIPA"}};
    build(world);
    const FlightSpec flights[] = {
        {"DLH", "A320", "D-AIPA"}, {"DLH", "A320", ""}, {"DLH", "A320", "DAIPA"},
        {"BAW", "A320", ""},       {"DLH", "A320", ""}, {"BAW", "B744", "", kHeavy},
    };
    for (const FlightSpec& spec : flights) {
        Flight f = flight(spec);
        gf_matchLiveFlightLivery(f);
    }
    const std::array<std::uint32_t, 6> expected = {2, 2, 0, 1, 0, 0};
    EXPECT_EQ(counts(), expected);
    // Parked aircraft are not counted.
    Flight parked = flight({"DLH", "A320", ""});
    // A parked match finds a title but leaves the counts as they were.
    EXPECT_TRUE(gf_matchParkedLivery(parked, stand("A1", false)));
    EXPECT_EQ(counts(), expected);

    // Rebuilding the world keeps the counts, and the next registration hit adds to step 1, making
    // it 3.
    build(world);
    EXPECT_EQ(counts(), expected);
    Flight again = flight({"DLH", "A320", "D-AIPA"});
    gf_matchLiveFlightLivery(again);
    EXPECT_EQ(again.liveryTitle, "Lufthansa D-AIPA");
    EXPECT_EQ(counts(), (std::array<std::uint32_t, 6>{3, 2, 0, 1, 0, 0}));
}

} // namespace
