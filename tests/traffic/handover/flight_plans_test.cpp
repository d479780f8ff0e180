/*
 * Checks how a live aircraft's flight plan is written to a file, handed to the simulator link and
 * removed again, and how the folder holding the plans is created and removed. The fixture points
 * KSBY_APPDATA at a temporary folder, so plans land in its KSBY_P3D/orig_dest. It replaces the
 * link's setFlightPlan and countRequestError with lambdas that record each call and count errors.
 * reset forgets the cached folders, so a test that changes the variable calls it again, and
 * gf_createFlightPlanFolder runs before any plan is written. Each plan file is named after the
 * aircraft's object id, and plan() builds the exact bytes expected.
 */
#include "traffic/handover/flight_plans.h"

#include "core/globals.h"
#include "platform/ansi_path.h"
#include "platform/utf8_path.h"
#include "traffic/traffic.h"
#include "traffic/traffic_state.h"

#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/recording_sinks.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A temporary application-data folder, so that the data folder and "orig_dest" are temporary,
// and a link table that records the plan calls.
class FlightPlansTest : public ::testing::Test {
protected:
    // appData_ is declared before env_, so the temporary folder exists before its path goes into
    // the environment.
    FlightPlansTest() : env_("KSBY_APPDATA", appData_.path().string()) { reset(); }
    // Forgets a cached data folder and flight-plan folder; the link records the plan calls.
    void reset() {
        gf_resetCoreGlobals();
        gf_resetTrafficForTests();
        // The lambdas capture this: each plan call is appended to calls_, and sendSucceeds_
        // becomes the link's answer.
        trafficState.linkServices.setFlightPlan = [this](std::uint32_t object,
                                                         const std::string& path) {
            calls_.emplace_back(object, path);
            return sendSucceeds_;
        };
        trafficState.linkServices.countRequestError = [this] { ++errors_; };
    }
    // Resets again on teardown, so the next test inherits neither this one's traffic state nor its
    // cached folders.
    ~FlightPlansTest() override {
        gf_resetTrafficForTests();
        gf_resetCoreGlobals();
    }

    fs::path folder() const { return appData_.path() / "KSBY_P3D" / "orig_dest"; }

    // Object id 1234 gives the file 1234.pln. Callsign, registration, airline and type make up the
    // failure message checked below.
    static LiveAircraft aircraft(AircraftCategory category, std::string departure,
                                 std::string destination) {
        LiveAircraft live;
        live.callsign = "BAW123";
        live.registration = "G-EUUA";
        live.airline = "BAW";
        live.type = "A320";
        live.category = category;
        live.departure = std::move(departure);
        live.destination = std::move(destination);
        live.objectId = 1234;
        return live;
    }

    // Only the flight rules and the two ends vary, and file contents are compared byte for byte
    // with this text.
    static std::string plan(const char* type, const char* departure, const char* destination) {
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
               "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\n" +
               "<FlightPlan.FlightPlan>\n" + "<FPType>" + type + "</FPType>\n" +
               "<DepartureID>" + departure + "</DepartureID>\n" + "<DestinationID>" +
               destination + "</DestinationID>\n" + "</FlightPlan.FlightPlan>\n" +
               "</SimBase.Document>\n";
    }

    ksb::test::TempFolder appData_;
    ksb::test::ScopedEnv env_;
    std::vector<std::pair<std::uint32_t, std::string>> calls_;
    // The answer the recorded setFlightPlan gives; false stands for the simulator refusing the
    // plan.
    bool sendSucceeds_ = true;
    int errors_ = 0;
};

TEST_F(FlightPlansTest, FileLinesWithTheFlightRulesOfTheCategory) {
    struct Case {
        AircraftCategory category;
        const char* rules;
    };
    // Light, high-performance and rotorcraft fly VFR; business jets, large and heavy aircraft fly
    // IFR.
    const Case cases[] = {
        {AircraftCategory::light, "VFR"},           {AircraftCategory::buzjet, "IFR"},
        {AircraftCategory::large, "IFR"},           {AircraftCategory::heavy, "IFR"},
        {AircraftCategory::highPerformance, "VFR"}, {AircraftCategory::rotorcraft, "VFR"},
    };
    ksb::gf_createFlightPlanFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        // The same path is written in every round, so each write must replace the previous file.
        const fs::path path = folder() / "plan.pln";
        ASSERT_TRUE(gf_writeFlightPlanFile(path, aircraft(c.category, "EGLL", "KJFK")));
        EXPECT_EQ(ksb::test::readBytes(path), plan(c.rules, "EGLL", "KJFK"));
    }
    // The name is the object id with a .pln extension.
    EXPECT_EQ(gf_flightPlanFileName(1234), fs::path("1234.pln"));
}

TEST_F(FlightPlansTest, DepartureAndDestinationAreEscaped) {
    ksb::gf_createFlightPlanFolder();
    const fs::path path = folder() / "plan.pln";
    ASSERT_TRUE(gf_writeFlightPlanFile(path, aircraft(AircraftCategory::large, "A<B&C", "\"D'>")));
    // The five XML special characters come out as entities.
    EXPECT_EQ(ksb::test::readBytes(path),
              plan("IFR", "A&lt;B&amp;C", "&quot;D&apos;&gt;"));
}

TEST_F(FlightPlansTest, ABoundAircraftGetsItsPlan) {
    ksb::gf_createFlightPlanFolder();
    LiveAircraft live = aircraft(AircraftCategory::heavy, "EGLL", "KJFK");
    lf_setFlightPlan(live);
    const fs::path file = folder() / "1234.pln";
    EXPECT_EQ(ksb::test::readBytes(file), plan("IFR", "EGLL", "KJFK"));
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].first, 1234u);
    // The simulator receives the absolute path of the written file.
    EXPECT_EQ(fs::path(calls_[0].second), fs::absolute(file));
    EXPECT_TRUE(live.hasFlightPlan);
    EXPECT_EQ(errors_, 0);

    // Deletes the file and clears the flag.
    lf_removeFlightPlanFile(live);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(live.hasFlightPlan);
}

TEST_F(FlightPlansTest, NoPlanWithoutBothEnds) {
    ksb::gf_createFlightPlanFolder();
    ksb::test::RecordingMessageSink messages;
    for (const auto& [departure, destination] :
         {std::pair{"EGLL", ""}, std::pair{"", "KJFK"}, std::pair{"", ""}}) {
        SCOPED_TRACE(std::string(departure) + "->" + destination);
        LiveAircraft live = aircraft(AircraftCategory::large, departure, destination);
        // No plan is attempted here, so the flag must stay as it was set.
        live.hasFlightPlan = true; // kept as it is
        lf_setFlightPlan(live);
        EXPECT_TRUE(live.hasFlightPlan);
    }
    // Nothing was written or sent, and no message was shown.
    EXPECT_TRUE(fs::is_empty(folder()));
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FlightPlansTest, AFailedWriteOrSendCostsOnlyThePlan) {
    struct Case {
        const char* name;
        bool folderInTheWay;
        bool sendSucceeds;
        std::size_t calls;
        int errors;
    };
    const Case cases[] = {
        {"the file cannot be written", true, true, 0, 0},
        {"the simulator refuses the plan", false, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared and recreated each round, since the first case leaves a directory named 1234.pln
        // behind.
        fs::remove_all(folder());
        ksb::gf_createFlightPlanFolder();
        if (c.folderInTheWay) {
            // A directory where the file must go makes the write fail before anything is sent.
            fs::create_directory(folder() / "1234.pln");
        }
        calls_.clear();
        errors_ = 0;
        sendSucceeds_ = c.sendSucceeds;
        ksb::test::RecordingMessageSink messages;
        LiveAircraft live = aircraft(AircraftCategory::large, "EGLL", "KJFK");
        live.hasFlightPlan = true;
        lf_setFlightPlan(live);
        // Either failure clears the flag and shows the same message, but only a refused send
        // counts a request error.
        EXPECT_FALSE(live.hasFlightPlan);
        EXPECT_EQ(calls_.size(), c.calls);
        EXPECT_EQ(errors_, c.errors);
        EXPECT_EQ(messages.messages(),
                  std::vector<std::string>{"BAW123   G-EUUA BAW A320 creating a flight plan failed !"});
    }
}

// A plan whose path the simulator could not open is not handed over: a path longer than the
// packet's field, in 8.3 names, which are their own short form on Windows.
TEST_F(FlightPlansTest, APathWithoutASimulatorFormCostsOnlyThePlan) {
    fs::path deep = appData_.path();
    // Eight-character segments are added until the part below the temporary folder alone is longer
    // than kMaxAnsiPathBytes. Such names are their own short form, so no shorter spelling of the
    // path exists.
    while (deep.native().size() - appData_.path().native().size() <= platform::kMaxAnsiPathBytes) {
        deep /= "abcdefgh";
    }
    fs::create_directories(deep);
    // Overrides the fixture's variable for this test; reset then makes the folders be looked up
    // again.
    ksb::test::ScopedEnv env("KSBY_APPDATA", platform::utf8FromPath(deep));
    reset();
    ksb::gf_createFlightPlanFolder();
    ksb::test::LogCapture log;
    ksb::test::RecordingMessageSink messages;
    LiveAircraft live = aircraft(AircraftCategory::large, "EGLL", "KJFK");
    live.hasFlightPlan = true;
    lf_setFlightPlan(live);

    EXPECT_FALSE(live.hasFlightPlan);
    // The plan is neither sent nor counted as a request error; it is only logged and reported.
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(errors_, 0);
    const fs::path file = fs::absolute(deep / "KSBY_P3D" / "orig_dest" / "1234.pln");
    EXPECT_EQ(log.linesWith("flight plan not handed to the simulator"),
              std::vector<std::string>{
                  "===> flight plan not handed to the simulator, its path has no ANSI or short "
                  "form of at most 259 bytes: \"" +
                  platform::utf8FromPath(file) + "\""});
    EXPECT_EQ(messages.messages(),
              std::vector<std::string>{"BAW123   G-EUUA BAW A320 creating a flight plan failed !"});
}

TEST_F(FlightPlansTest, FolderCreatedWithTheDataFolderAndReused) {
    ASSERT_FALSE(fs::exists(appData_.path() / "KSBY_P3D"));
    gf_createFlightPlanFolder(); // through the engine's table
    EXPECT_TRUE(fs::is_directory(folder()));
    // A file left from an earlier run.
    ksb::test::writeBytes(folder() / "7.pln", "left by a crash");
    gf_createFlightPlanFolder();
    // Creating the folder a second time keeps what is already in it.
    EXPECT_EQ(ksb::test::readBytes(folder() / "7.pln"), "left by a crash");
}

TEST_F(FlightPlansTest, FolderCreationFailureReachesTheCaller) {
    // A file where the data folder must go.
    ksb::test::writeBytes(appData_.path() / "KSBY_P3D", "in the way");
    // The error reaches the caller as an exception.
    EXPECT_THROW(gf_createFlightPlanFolder(), fs::filesystem_error);
}

TEST_F(FlightPlansTest, FolderRemovedWhenPresent) {
    ksb::test::LogCapture log;
    // With no folder there is nothing to remove, and false is returned.
    EXPECT_FALSE(gf_removeFlightPlanFolder());
    gf_createFlightPlanFolder();
    ksb::test::writeBytes(folder() / "7.pln", "plan");
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(fs::exists(folder()));
    // Only orig_dest goes; the data folder above it stays.
    EXPECT_TRUE(fs::is_directory(appData_.path() / "KSBY_P3D"));
    EXPECT_FALSE(gf_removeFlightPlanFolder());
    // No log line names the function.
    EXPECT_FALSE(log.contains("gf_removeFlightPlanFolder"));
}

} // namespace
