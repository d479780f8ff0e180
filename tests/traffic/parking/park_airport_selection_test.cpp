// Choosing the park airport over a few candidates: on the ground, airborne, its drop when it goes
// out of sight or a nearer candidate comes into sight, and the guard of an unknown position.
#include "park_airport_fixture.h"

#include "core/time_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ksb::test {
namespace {

// Near EGLL, EGKK 17 NM away: both in range, EGLL the nearer.
const Position kNearEgll{51.42, -0.40};
// More than AIRPORT_RANGE (20 NM) from every airport of the list.
const Position kFarAway{52.5, -2.0};

// Each test starts with EGKK, EGLL and EGSS as the candidate list, and the ASSERT in SetUp stops
// the test before its body if the list cannot be read.
class ParkAirportSelectionTest : public ParkAirportFixture {
protected:
    void SetUp() override {
        ParkAirportFixture::SetUp();
        // The file is written before readList, so the list read is always this one; a test may
        // rewrite the file and read it again, as the last test does.
        writeBytes(gf_parkAirportsFilePath(), "EGKK\nEGLL\nEGSS\n");
        ASSERT_TRUE(readList());
    }

    // The choice as the engine, the park snapshot and the window show it.
    void expectChoice(const Airport* airport) const {
        // With no choice, every view must be empty at once: the engine code, the state name, the
        // window field, and a snapshot that reads "none" rather than an empty string.
        if (airport == nullptr) {
            EXPECT_EQ(parkCode(), "");
            EXPECT_EQ(gf_parkAirportState().name, "");
            EXPECT_EQ(snapshotText(), "none");
            EXPECT_EQ(windowText(WindowText::airportDisplayName), "");
            return;
        }
        EXPECT_EQ(parkCode(), airport->code);
        EXPECT_EQ(gf_parkAirportState().name, airport->code);
        // The snapshot shows the code followed by latitude and longitude to four decimals, so a
        // near-miss in the stored position shows up here.
        EXPECT_EQ(snapshotText(),
                  fmt::format("{} {:.4f} {:.4f}", airport->code, airport->lat, airport->lon));
        EXPECT_EQ(windowText(WindowText::airportDisplayName),
                  fmt::format("{} ({})", airport->code, airport->iata));
    }

    // The distance is measured from the user to the airport's park position and printed with one
    // decimal, the same form the expected messages use.
    static std::string inSightMessage(const Airport& airport, const Position& user) {
        return fmt::format("{} in sight at {:.1F} nm", airport.code,
                           gf_distanceNM(user, parkPositionOf(airport)));
    }

    // The lines begin with these.
    static void expectLinesStartWith(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& first) {
        // Without this guard the slice below could run past the end of a shorter log.
        ASSERT_GE(lines.size(), first.size());
        EXPECT_EQ(std::vector<std::string>(
                      lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first.size())),
                  first);
    }
};

// On the ground, check(true) chooses and reads the airport file in one check, while check(false)
// chooses first and reads the file only on the next check.
TEST_F(ParkAirportSelectionTest, OnTheGroundTheAirportUnderTheUserWithAFileIsChosen) {
    // Taxiing, so that no stand is recorded.
    placeUser(parkPositionOf(kParkEgll), true, 0.0, 10.0);
    // Each logMark is taken just before a check, so logSince sees only that check's lines.
    std::size_t lines = logMark();
    check(true);
    expectChoice(&kParkEgll);
    expectLinesStartWith(logSince(lines),
                         {"User aircraft on the ground at EGLL (LHR)",
                          "The park airport is EGLL (LHR)",
                          "read_apf: " + nativePath("airports/archive/stock/EGLL.xml")});
    EXPECT_TRUE(mainWindow.parkAirportLoaded.load());
    EXPECT_EQ(windowText(WindowText::parkAirportName), "EGLL (LHR)");

    // The main loop's check waits one check for the feed's collected flights.
    {
        // The mutex is held around the clear because the choice lives in the traffic state shared
        // with the checks.
        std::lock_guard lock(trafficState.trafficMutex);
        ksb::gf_clearParkAirport();
    }
    expectChoice(nullptr);
    harness.link().clearCalls();
    lines = logMark();
    // This check chooses EGLL again but does not load the file; it locks the controls once and
    // collects the flights once.
    check(false);
    expectChoice(&kParkEgll);
    EXPECT_FALSE(mainWindow.parkAirportLoaded.load());
    EXPECT_EQ(harness.link().callsOf("lockControls").size(), 1U);
    EXPECT_EQ(collects.load(), 1);
    EXPECT_EQ(logSince(lines),
              (std::vector<std::string>{"User aircraft on the ground at EGLL (LHR)",
                                        "The park airport is EGLL (LHR)"}));
    // A second check, with nothing else changed, reads the EGLL file and sets the loaded flag.
    lines = logMark();
    check(false);
    EXPECT_TRUE(mainWindow.parkAirportLoaded.load());
    expectLinesStartWith(logSince(lines),
                         {"read_apf: " + nativePath("airports/archive/stock/EGLL.xml")});
}

// One user stands on EGLC, which has no airport file, and one stands far from every airport; both
// give one message, no log line and no control lock.
TEST_F(ParkAirportSelectionTest, OnTheGroundWithoutAnAirportFileOrAirportNothingIsChosen) {
    struct Case {
        const char* name;
        Position user;
        const char* message;
    };
    const Case cases[] = {
        {"an airport without a file", parkPositionOf(kParkEglc),
         "User aircraft on the ground at EGLC (LCY), no airport file found"},
        {"no airport", Position{50.0, -3.0}, "User aircraft on the ground, no airport in sight"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeUser(c.user, true);
        const std::size_t lines = logMark();
        const std::size_t messages = messageMark();
        check(true);
        expectChoice(nullptr);
        // The refusal goes to the message only, not to the log.
        EXPECT_EQ(logSince(lines), std::vector<std::string>{});
        EXPECT_EQ(messagesSince(messages), (std::vector<RecordedMessage>{
                                               {RecordedMessage::Kind::message, c.message, true}}));
        EXPECT_EQ(harness.link().callsOf("lockControls").size(), 0U);
    }
}

TEST_F(ParkAirportSelectionTest, AirborneTheNearestInSightIsLoadedAtTheNextCheckAndDroppedLater) {
    // Two candidates in range, but above AIRPORT_HEIGHT: nothing.
    check(false);
    expectChoice(nullptr);

    // At 3000 ft from kParkUserStart, EGKK is the one expected as the nearest in sight.
    placeUser(kParkUserStart, false, 3000.0);
    std::size_t messages = messageMark();
    std::size_t lines = logMark();
    check(false);
    expectChoice(&kParkEgkk);
    EXPECT_EQ(messagesSince(messages),
              (std::vector<RecordedMessage>{{RecordedMessage::Kind::message,
                                             inSightMessage(kParkEgkk, kParkUserStart), true}}));
    EXPECT_EQ(logSince(lines), std::vector<std::string>{"The park airport is EGKK (LGW)"});
    EXPECT_FALSE(mainWindow.parkAirportLoaded.load());
    EXPECT_EQ(harness.link().callsOf("lockControls").size(), 1U);
    EXPECT_EQ(collects.load(), 1);

    // 16 s later.
    lines = logMark();
    // This second check only loads the chosen file; the choice itself was made by the check
    // before.
    check(false);
    EXPECT_TRUE(mainWindow.parkAirportLoaded.load());
    expectLinesStartWith(logSince(lines),
                         {"read_apf: " + nativePath("airports/archive/stock/EGKK.xml")});

    // A nearer candidate in sight: the park airport goes first, the next check chooses.
    placeUser(kNearEgll, false, 3000.0);
    lines = logMark();
    // The drop writes a blank line and then a timestamped line naming the nearer airport and its
    // distance, and it leaves nothing chosen.
    check(false);
    expectChoice(nullptr);
    EXPECT_FALSE(mainWindow.parkAirportLoaded.load());
    EXPECT_EQ(logSince(lines),
              (std::vector<std::string>{
                  "", fmt::format("{} EGLL is in sight ({:.1F} nm), parked aircraft at EGKK (LGW) "
                                  "will be removed first",
                                  gf_logTimeStamp(),
                                  gf_distanceNM(kNearEgll, parkPositionOf(kParkEgll)))}));
    messages = messageMark();
    // Only the check after the drop chooses EGLL.
    check(false);
    expectChoice(&kParkEgll);
    EXPECT_EQ(messagesSince(messages),
              (std::vector<RecordedMessage>{
                  {RecordedMessage::Kind::message, inSightMessage(kParkEgll, kNearEgll), true}}));
    // One more check is needed to load EGLL's file.
    check(false);
    EXPECT_TRUE(mainWindow.parkAirportLoaded.load());

    // Out of sight.
    placeUser(kFarAway, false, 3000.0);
    lines = logMark();
    // Leaving the range drops the choice in the same check, with the same blank line first.
    check(false);
    expectChoice(nullptr);
    EXPECT_EQ(logSince(lines),
              (std::vector<std::string>{
                  "", fmt::format("{} EGLL (LHR) is out of sight ({:.1F} nm), parked aircraft will "
                                  "be removed",
                                  gf_logTimeStamp(),
                                  gf_distanceNM(kFarAway, parkPositionOf(kParkEgll)))}));
}

// The simulator reports near 0/0 until it has a real position: nothing is chosen or dropped.
TEST_F(ParkAirportSelectionTest, NoChoiceAndNoDropWhileThePositionIsUnknown) {
    // On the ground at 0/0, even check(true) chooses nothing.
    placeUser(Position{0.0, 0.0}, true);
    check(true);
    expectChoice(nullptr);

    placeUser(kParkUserStart, false, 3000.0);
    // The first check chooses EGKK and the second loads its file.
    check(false);
    check(false);
    expectChoice(&kParkEgkk);
    struct Case {
        const char* name;
        Position user;
        bool dropped;
    };
    // The cases bracket the edge: latitude 0.0009 with longitude 0.05 still counts as unknown,
    // while latitude 0.0010 does not.
    const Case cases[] = {
        {"the origin", Position{0.0, 0.0}, false},
        {"the far corner of the box", Position{0.0009, 0.05}, false},
        {"just outside it", Position{0.0010, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeUser(c.user, false, 3000.0);
        const std::size_t lines = logMark();
        check(false);
        expectChoice(c.dropped ? nullptr : &kParkEgkk);
        // A drop writes the blank line and the out-of-sight line; an unknown position writes
        // nothing.
        EXPECT_EQ(logSince(lines).size(), c.dropped ? 2U : 0U);
        // The sort position is taken only from a known position; inside the box it keeps
        // kParkUserStart from before.
        std::lock_guard lock(trafficState.trafficMutex);
        const Position sorted = trafficState.sortPosition;
        EXPECT_EQ(sorted.latitude, c.dropped ? c.user.latitude : kParkUserStart.latitude);
    }
}

// An airport chosen on the ground need not be a candidate: in sight is measured from the airport.
TEST_F(ParkAirportSelectionTest, AGroundChosenAirportOutsideTheListIsKeptInRangeAfterTakeOff) {
    // The list now holds only EGSS, so EGKK cannot be chosen airborne.
    writeBytes(gf_parkAirportsFilePath(), "EGSS\n");
    ASSERT_TRUE(readList());
    placeUser(parkPositionOf(kParkEgkk), true, 0.0, 10.0);
    check(true);
    expectChoice(&kParkEgkk);
    // The list record keeps EGSS alone; the ground choice of EGKK adds nothing to it.
    EXPECT_EQ(listRecords(), std::vector<std::string>{"EGSS,"});

    // Still within 20 NM of EGKK, so the choice stays and nothing is logged.
    const Position climbing{51.23, -0.19}; // 5 NM north
    placeUser(climbing, false, 2000.0);
    std::size_t lines = logMark();
    check(false);
    expectChoice(&kParkEgkk);
    EXPECT_EQ(logSince(lines), std::vector<std::string>{});

    // This point is beyond 20 NM of EGKK, measured from EGKK itself, so the choice is dropped.
    const Position away{51.0, -0.75}; // beyond 20 NM
    placeUser(away, false, 4000.0);
    lines = logMark();
    check(false);
    expectChoice(nullptr);
    EXPECT_EQ(
        logSince(lines),
        (std::vector<std::string>{
            "", fmt::format("{} EGKK (LGW) is out of sight ({:.1F} nm), parked aircraft will "
                            "be removed",
                            gf_logTimeStamp(), gf_distanceNM(away, parkPositionOf(kParkEgkk)))}));
}

} // namespace
} // namespace ksb::test
