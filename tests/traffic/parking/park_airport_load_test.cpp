// Loading the park airport (soft learning, the reserved stand, errors), dropping it, and the
// re-read of the list.
#include "park_airport_fixture.h"

#include "traffic/handover/aircraft_lookup.h"
#include "traffic/stands/stand_table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ksb::test {
namespace {

// Far enough from every stand of EGLL that the user stands on none.
const Position kOffStand{kParkEgll.lat + 0.002, kParkEgll.lon + 0.003};

// Adds helpers that set the list, the reserved stand and the park airport directly; TearDown
// unlocks the controls first because one re-read case leaves them locked.
class ParkAirportLoadTest : public ParkAirportFixture {
protected:
    void TearDown() override {
        controlsLocked = false;
        ParkAirportFixture::TearDown();
    }

    // Run at the start of every case so each load begins with no park airport left from the
    // previous case.
    static void clearPark() {
        std::lock_guard lock(trafficState.trafficMutex);
        ksb::gf_clearParkAirport();
    }
    // The list as given, written to the file as the user keeps it (sorted).
    static void setList(const std::vector<ParkAirport>& records) {
        // Records without a stand become the bare code and the lines are sorted as strings, while
        // the engine list keeps the given order; so EGLL,11 then EGKK is written as EGKK then
        // EGLL,11, yet EGLL stays first in the list.
        std::vector<std::string> lines;
        for (const ParkAirport& record : records) {
            lines.push_back(record.reservedStand.empty()
                                ? record.name
                                : record.name + "," + record.reservedStand);
        }
        std::sort(lines.begin(), lines.end());
        std::string bytes;
        for (const std::string& line : lines) {
            bytes += line + "\n";
        }
        writeBytes(gf_parkAirportsFilePath(), bytes);
        // The list is set in memory without a read, so the given order, not distance, decides
        // which record is first.
        std::lock_guard lock(trafficState.trafficMutex);
        trafficState.parkAirports.assign(records.begin(), records.end());
    }
    // The reserved stand as the engine, both flags and the window show it: "stand flag valid
    // text".
    static std::string reservedStandState() {
        std::lock_guard lock(trafficState.trafficMutex);
        // Read under the mutex so the four values come from one moment.
        return fmt::format(
            "'{}' {} {} '{}'", trafficState.reservedStand, trafficState.reservedStandFlag.load(),
            mainWindow.reservedStandValid.load(), windowText(WindowText::reservedStand));
    }
    // Puts "old" in all four places, so a case that expects nothing proves the load cleared each
    // of them.
    static void showOldReservedStand() {
        std::lock_guard lock(trafficState.trafficMutex);
        trafficState.reservedStand = "old";
        trafficState.reservedStandFlag = true;
        mainWindow.reservedStandValid = true;
        mainWindow.setText(WindowText::reservedStand, "old", kStatisticsRegion);
    }
};

// A list record at the airport's own position with distance 0.0; the load tests set the order
// themselves.
ParkAirport lf_record(const Airport& airport, const std::string& stand) {
    return ParkAirport{airport.code, stand, airport.lat, airport.lon, 0.0};
}

TEST_F(ParkAirportLoadTest, SoftLearningIsSwitchedOffForAnAirportThatLearnedEnoughForReal) {
    struct Case {
        const char* name;
        int stands;
        int quality;
        bool learnSoft;
        bool allowed;
        bool learnSoftAfter;
        bool enabledAfter;
        bool settingsChanged;
    };
    // The cases sit on both sides of the line: 45 % with 20 stands switches soft learning off,
    // while 44 % or 19 stands keeps it allowed; with LEARN_SOFT already off the box is only
    // enabled and no setting changes.
    const Case cases[] = {
        {"45 % and 20 stands, LEARN_SOFT on", 20, 45, true, false, false, false, true},
        {"45 % and 20 stands, LEARN_SOFT off", 20, 45, false, false, false, true, false},
        {"44 %", 20, 44, true, true, true, true, false},
        {"19 stands", 19, 45, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch marks the settings changed, so the close saves a learned file: each case
        // starts without one.
        clearPark();
        std::filesystem::remove_all("airports/learned");
        parkAirportFile(kParkEgll, c.stands, c.quality).write(parkStockFile("EGLL"));
        // Enabled unless the case allows soft learning with LEARN_SOFT on; in the 44 % and
        // 19-stand cases it starts disabled and the load must enable it.
        lf_setCheckBox(LEARN_SOFT, c.learnSoft);
        gf_enableControl(LEARN_SOFT.commandId(), !c.allowed || !c.learnSoft);
        {
            std::lock_guard lock(trafficState.trafficMutex);
            // Both start opposite to what the load must leave: the allowed flag inverted and the
            // count at 7, which every case expects reset to 0.
            trafficState.softLearningAllowed = !c.allowed;
            gf_parkAirportState().learnedUpdateCount = 7;
        }
        // Chosen and loaded under the mutex; the lock below then stays held for all checks of this
        // case.
        ASSERT_EQ(chooseAndLoad("EGLL"), "");
        std::lock_guard lock(trafficState.trafficMutex);
        EXPECT_EQ(trafficState.softLearningAllowed, c.allowed);
        EXPECT_EQ(LEARN_SOFT.value(), c.learnSoftAfter);
        const ControlState box = gf_controlState(LEARN_SOFT.commandId()).value();
        EXPECT_EQ(box.checked, c.learnSoftAfter);
        EXPECT_EQ(box.enabled, c.enabledAfter);
        EXPECT_EQ(parkSettingsChanged.load(), c.settingsChanged);
        EXPECT_EQ(gf_parkAirportState().learnedUpdateCount, 0);
    }
}

TEST_F(ParkAirportLoadTest, TheLoadSettlesTheReservedStandWithoutEverLosingTheRecordedOne) {
    // Stand 12 of EGLL lies 0.002 degrees north of the airport point, so a user placed here stands
    // on 12.
    const Position onStand12 = parkStandPosition(kParkEgll, 12);
    struct Case {
        const char* name;
        bool still;
        Position user;
        std::vector<ParkAirport> list;
        std::vector<std::string> listAfter;
        std::string fileAfter;
        std::string reserved; // "stand flag valid text"
    };
    const std::string none = "'' false false ''";
    const std::string reserved11 = "'11' true true '11'";
    const std::string reserved12 = "'12' true true '12'";
    // Still on 12 records 12 on EGLL's record, moves it to the front (adding it if absent) and
    // reserves it; still off any stand moves it to the front but keeps its stand; moving leaves
    // the order alone and reserves the front record's stand only when that record is EGLL's and
    // the table has the stand.
    const std::vector<Case> cases = {
        {"still on 12, the park airport first with 11",
         true,
         onStand12,
         {lf_record(kParkEgll, "11"), lf_record(kParkEgkk, "")},
         {"EGLL,12", "EGKK,"},
         "EGKK\nEGLL,12\n",
         reserved12},
        {"still on 12, the park airport further down",
         true,
         onStand12,
         {lf_record(kParkEgkk, ""), lf_record(kParkEgll, "11")},
         {"EGLL,12", "EGKK,"},
         "EGKK\nEGLL,12\n",
         reserved12},
        {"still on 12, the park airport absent",
         true,
         onStand12,
         {lf_record(kParkEgkk, "")},
         {"EGLL,12", "EGKK,"},
         "EGKK\nEGLL,12\n",
         reserved12},
        {"still on 12, the park airport first without a stand",
         true,
         onStand12,
         {lf_record(kParkEgll, "")},
         {"EGLL,12"},
         "EGLL,12\n",
         reserved12},
        {"still on no stand, the park airport first with 11",
         true,
         kOffStand,
         {lf_record(kParkEgll, "11"), lf_record(kParkEgkk, "")},
         {"EGLL,11", "EGKK,"},
         "EGKK\nEGLL,11\n",
         reserved11},
        {"still on no stand, the park airport further down keeps 11",
         true,
         kOffStand,
         {lf_record(kParkEgkk, ""), lf_record(kParkEgll, "11")},
         {"EGLL,11", "EGKK,"},
         "EGKK\nEGLL,11\n",
         reserved11},
        {"still on no stand, the park airport absent",
         true,
         kOffStand,
         {lf_record(kParkEgkk, "")},
         {"EGLL,", "EGKK,"},
         "EGKK\nEGLL\n",
         none},
        {"moving on 12, the park airport first with 11",
         false,
         onStand12,
         {lf_record(kParkEgll, "11"), lf_record(kParkEgkk, "")},
         {"EGLL,11", "EGKK,"},
         "EGKK\nEGLL,11\n",
         reserved11},
        {"moving, the park airport further down",
         false,
         onStand12,
         {lf_record(kParkEgkk, ""), lf_record(kParkEgll, "11")},
         {"EGKK,", "EGLL,11"},
         "EGKK\nEGLL,11\n",
         none},
        {"moving, a stand the table does not have",
         false,
         onStand12,
         {lf_record(kParkEgll, "99")},
         {"EGLL,99"},
         "EGLL,99\n",
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearPark();
        setList(c.list);
        // Speed 0 kt makes the user still, 8 kt moving; in both the user is on the ground.
        placeUser(c.user, true, 0.0, c.still ? 0.0 : 8.0);
        showOldReservedStand();
        // The load returns no error text in every case, even with stand 99.
        ASSERT_EQ(chooseAndLoad("EGLL"), "");
        EXPECT_EQ(listRecords(), c.listAfter);
        // The file follows the list: a recorded stand or an added airport is written back, sorted.
        EXPECT_EQ(readBytes(gf_parkAirportsFilePath()), c.fileAfter);
        EXPECT_EQ(reservedStandState(), c.reserved);
        EXPECT_TRUE(mainWindow.parkAirportLoaded.load());
        // The name shown joins the code with the airports list's second field.
        EXPECT_EQ(windowText(WindowText::parkAirportName), "EGLL (LHR)");
    }
}

TEST_F(ParkAirportLoadTest, ALoadErrorIsShownAndClearsEverything) {
    struct Case {
        const char* name;
        const Airport* airport;
        std::function<void()> file;
        std::string error;
    };
    // EGLC has no stock file in the fixture; the other two overwrite EGSS's stock file with broken
    // XML or with zero stands.
    const Case cases[] = {
        {"no airport file", &kParkEglc, [] {}, "EGLC not found"},
        {"a file that does not load", &kParkEgss,
         [] { AirportFileBuilder().raw("<broken").write(parkStockFile("EGSS")); },
         nativePath("airports/archive/stock/EGSS.xml") + " found, but could not be loaded:"},
        {"a file without stands", &kParkEgss,
         [] { parkAirportFile(kParkEgss, 0).write(parkStockFile("EGSS")); }, "no stands found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearPark();
        c.file();
        showOldReservedStand();
        // A non-zero target and a pending stand to fill, so the checks below show the error path
        // resetting them.
        mainWindow.staticTarget = 5;
        const std::size_t messages = messageMark();
        {
            std::lock_guard lock(trafficState.trafficMutex);
            ASSERT_TRUE(ksb::lf_setParkAirport(c.airport->code));
            trafficState.standsToFill.push_back(StandToFill{});
            // Through this path the error reaches the message line as exactly one logged message.
            ksb::lf_loadAndCalculate(true);
        }
        EXPECT_EQ(messagesSince(messages),
                  (std::vector<RecordedMessage>{{RecordedMessage::Kind::message, c.error, true}}));
        // After an error nothing of the park airport remains: code, name, snapshot, window texts,
        // reserved stand, both loaded flags, static target, stands and pending work.
        EXPECT_EQ(parkCode(), "");
        EXPECT_EQ(gf_parkAirportState().name, "");
        EXPECT_EQ(snapshotText(), "none");
        EXPECT_EQ(windowText(WindowText::airportDisplayName), "");
        EXPECT_EQ(windowText(WindowText::parkAirportName), "");
        EXPECT_EQ(reservedStandState(), "'' false false ''");
        EXPECT_FALSE(mainWindow.parkAirportLoaded.load());
        EXPECT_FALSE(gf_parkAirportState().parkAirportLoaded.load());
        EXPECT_EQ(mainWindow.staticTarget.load(), 0);
        std::lock_guard lock(trafficState.trafficMutex);
        EXPECT_TRUE(gf_parkAirportState().stands.empty());
        EXPECT_TRUE(trafficState.standsToFill.empty());
        EXPECT_FALSE(trafficState.parkAirportPendingLoad);
    }
}

// Live aircraft by callsign: "state", "+" when marked to go once created, and the stand id.
std::vector<std::string> lf_liveSummary() {
    // Reads trafficState without locking, so callers hold trafficMutex; the sort makes the order
    // the drop leaves irrelevant. States print as numbers: 1 creationRequested, 2 inSimulator, 4
    // beingRemoved, as the cases below show.
    std::vector<std::string> summary;
    for (const LiveAircraft& aircraft : trafficState.live) {
        summary.push_back(fmt::format(
            "{} {}{} stand {} {:.4f}", aircraft.callsign, static_cast<int>(aircraft.state),
            aircraft.removeOnceCreated ? "+" : "", aircraft.standId, aircraft.standLatitude));
    }
    std::sort(summary.begin(), summary.end());
    return summary;
}

TEST_F(ParkAirportLoadTest, TheDropRemovesStaticAndParkedAircraftAndForgetsTheStands) {
    // EGLL is loaded first so there is a park airport to drop.
    ASSERT_EQ(chooseAndLoad("EGLL"), "");
    // Aircraft on stand 0 have no stand position; any other stand gets one near EGLL, so the
    // summary shows whether the drop cleared it.
    const auto live = [](const char* callsign, std::uint32_t key, FlightPhase phase,
                         LiveState state, std::uint32_t object, std::uint32_t stand) {
        LiveAircraft aircraft;
        aircraft.callsign = callsign;
        aircraft.flightKey = key;
        aircraft.setPhase(phase);
        aircraft.state = state;
        aircraft.objectId = object;
        aircraft.standId = stand;
        aircraft.standLatitude = stand == 0 ? 0.0 : 51.47;
        aircraft.standLongitude = stand == 0 ? 0.0 : -0.45;
        aircraft.standHeading = stand == 0 ? 0.0 : 1.5;
        return aircraft;
    };
    const auto statik = [](const char* callsign, std::uint32_t key, LiveState state,
                           std::uint32_t object) {
        AiAircraft aircraft;
        aircraft.callsign = callsign;
        aircraft.flightKey = key;
        aircraft.state = state;
        aircraft.objectId = object;
        return aircraft;
    };
    const auto request = [](const char* callsign, std::uint32_t key) {
        AiCreateRequest r{};
        r.callsign = callsign;
        r.flightKey = key;
        return r;
    };
    {
        std::lock_guard lock(trafficState.trafficMutex);
        // DLH9 taxis with its request sent; another DLH9 is parked with its request queued. The
        // cancel erases the queued one, and the last aircraft moves into its place: a walk that
        // cancelled as it went would pass over BAW2.
        trafficState.live = {
            live("DLH9", 20001, FlightPhase::taxi, LiveState::creationRequested, 0, 0),
            live("BAW1", 20002, FlightPhase::parked, LiveState::inSimulator, 301, 1),
            live("DLH9", 20003, FlightPhase::parked, LiveState::creationRequested, 0, 2),
            live("KLM4", 20004, FlightPhase::parked, LiveState::creationRequested, 0, 3),
            live("EZY5", 20005, FlightPhase::taxi, LiveState::inSimulator, 305, 1),
            live("BAW2", 20006, FlightPhase::parked, LiveState::inSimulator, 306, 3),
        };
        // Only the second DLH9 has a queued request; the first's request counts as sent, so only
        // the second is erased.
        trafficState.liveCreations = {request("DLH9", 20003)};
        // A1* has a queued request and goes; A4* is requested but not queued and is marked to go
        // once created; A2* in the simulator is removed; A3* is already being removed and gets no
        // second removal (402 is not expected).
        trafficState.statics = {
            statik("A1*", 1, LiveState::creationRequested, 0),
            statik("A2*", 2, LiveState::inSimulator, 401),
            statik("A3*", 3, LiveState::beingRemoved, 402),
            statik("A4*", 4, LiveState::creationRequested, 0),
        };
        trafficState.staticCreations = {request("A1*", 1)};
        trafficState.standsToFill.push_back(StandToFill{});
        trafficState.adjustments.push_back(StaticAdjustment{"A2*", 2});
    }
    // The drop sets MAX_LIVE back from 50 to userMaxLive, 20, in the value and in the control's
    // text.
    userMaxLive = 20;
    MAX_LIVE.setRaw(50);

    {
        std::lock_guard lock(trafficState.trafficMutex);
        ksb::gf_dropParkAirport();
    }

    std::lock_guard lock(trafficState.trafficMutex);
    // Parked aircraft in the simulator are removed, taxiing ones stay with their stand cleared,
    // and requested ones stay: the taxiing DLH9 unmarked, the parked KLM4 marked.
    EXPECT_EQ(lf_liveSummary(),
              (std::vector<std::string>{"BAW1 4 stand 1 51.4700", "BAW2 4 stand 3 51.4700",
                                        "DLH9 1 stand 0 0.0000", "EZY5 2 stand 0 0.0000",
                                        "KLM4 1+ stand 3 51.4700"}));
    const LiveAircraft* ezy = gf_liveByKey(20005);
    ASSERT_NE(ezy, nullptr);
    // The summary checks only the stand latitude; longitude and heading are checked here on EZY5,
    // which had stand 1.
    EXPECT_EQ(ezy->standLongitude, 0.0);
    EXPECT_EQ(ezy->standHeading, 0.0);
    EXPECT_TRUE(trafficState.liveCreations.empty());
    std::vector<std::string> statics;
    for (const AiAircraft& parked : trafficState.statics) {
        statics.push_back(fmt::format("{} {}{}", parked.callsign, static_cast<int>(parked.state),
                                      parked.removeOnceCreated ? "+" : ""));
    }
    std::sort(statics.begin(), statics.end());
    EXPECT_EQ(statics, (std::vector<std::string>{"A2* 4", "A3* 4", "A4* 1+"}));
    EXPECT_TRUE(trafficState.staticCreations.empty());
    // Only 301, 306 and 401 are removed: the two parked live aircraft in the simulator and the
    // static one in it.
    std::vector<std::uint32_t> removals(trafficState.removals.begin(), trafficState.removals.end());
    std::sort(removals.begin(), removals.end());
    EXPECT_EQ(removals, (std::vector<std::uint32_t>{301, 306, 401}));

    EXPECT_TRUE(trafficState.standsToFill.empty());
    EXPECT_TRUE(trafficState.adjustments.empty());
    EXPECT_TRUE(gf_parkAirportState().stands.empty());
    EXPECT_EQ(trafficState.parkAirport.code, "");
    EXPECT_EQ(snapshotText(), "none");
    EXPECT_EQ(MAX_LIVE.value(), 20);
    EXPECT_EQ(gf_controlState(MAX_LIVE.commandId()).value().text, "20");
}

TEST_F(ParkAirportLoadTest, TheReReadAppliesAChangedReservedStand) {
    struct Case {
        const char* name;
        std::string file;
        bool reRead = true;
        bool still = true;
        bool locked = false;
        bool result = true;
        std::string text;
        std::string reserved;
        bool blocked11 = true;
        bool blocked12 = false;
        bool released = false; // the static aircraft on 12
    };
    const std::string okay = "park airports and stands are okay";
    const std::string reserved11 = "'11' true true '11'";
    // Only a changed stand with the user still, the controls free and a re-read moves the
    // reservation, unblocks 11, blocks 12 and releases the static aircraft on 12; an unknown stand
    // returns false with no text; the other cases report okay and change nothing.
    const Case cases[] = {
        {"a changed stand", "EGLL,12\n", true, true, false, true,
         "reserved stand changed from \"11\" to \"12\"", "'12' true true '12'", false, true, true},
        {"an unchanged stand", "EGLL,11\n", true, true, false, true, okay, reserved11},
        {"a stand the airport does not have", "EGLL,99\n", true, true, false, false, "",
         reserved11},
        {"the controls locked", "EGLL,12\n", true, true, true, true, okay, reserved11},
        {"the user moving", "EGLL,12\n", true, false, false, true, okay, reserved11},
        {"no re-read", "EGLL,12\n", false, true, false, true, okay, reserved11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearPark();
        controlsLocked = false;
        // EGLL with 11 and the user still off any stand, so the load reserves 11.
        setList({lf_record(kParkEgll, "11")});
        placeUser(kOffStand, true);
        ASSERT_EQ(chooseAndLoad("EGLL"), "");
        {
            std::lock_guard lock(trafficState.trafficMutex);
            // 11 is blocked and a static aircraft is put on 12, so a change shows as 11 freed, 12
            // blocked and that aircraft removed.
            gf_findStandByName("11")->blocked = true;
            AiAircraft parked;
            parked.callsign = "A12*";
            parked.flightKey = 12;
            parked.state = LiveState::inSimulator;
            parked.objectId = 512;
            parked.standId = gf_findStandByName("12")->standId;
            trafficState.statics = {parked};
        }
        // The file changes after the load; only a re-read sees it.
        writeBytes(gf_parkAirportsFilePath(), c.file);
        placeUser(kOffStand, true, 0.0, c.still ? 0.0 : 8.0);
        // Set after the load so that only the check sees the lock.
        controlsLocked = c.locked;

        std::string text;
        bool result = false;
        {
            std::lock_guard lock(trafficState.trafficMutex);
            result = ::gf_checkReservedStand(c.reRead, text);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(reservedStandState(), c.reserved);
        std::lock_guard lock(trafficState.trafficMutex);
        EXPECT_EQ(gf_findStandByName("11")->blocked, c.blocked11);
        EXPECT_EQ(gf_findStandByName("12")->blocked, c.blocked12);
        EXPECT_EQ(trafficState.statics.front().state == LiveState::beingRemoved, c.released);
    }
}

} // namespace
} // namespace ksb::test
