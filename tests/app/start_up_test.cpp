/*
 * Tests lf_startUpKSBY, the worker's start-up sequence, inside the fixture's temporary world. The
 * checks cover: the order of the recorded service calls, the folders and files it makes, the
 * parameters it stores, and the state each control is left in. Failures are checked through the
 * window's error text and the recorded exits: user errors show their own text and record no exit,
 * while other exceptions are prefixed with the function name and record a system-error exit. Also
 * tested are the hold that spaces two runs at least two seconds apart in virtual time, and the
 * early end when an exit, stop or new run generation is flagged during a scan. runWorker counts
 * the worker before each run, and every run must give the count back.
 */
#include "app/start_up.h"
#include "core/codec.h"
#include "core/exceptions.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "core/run_values.h"
#include "core/time_of_week.h"
#include "start_up_fixture.h"
#include "support/file_bytes.h"
#include "support/on_windows.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using ksb::test::kSetupPath5;
using ksb::test::RecordedExit;

// Adds runWorker, which runs start-up the way the window's StartWorker message does.
class StartUpTest : public ksb::test::StartUpFixture {
protected:
    // As the window does: the worker is counted before it starts.
    void runWorker() {
        // Counted before the call, so a start-up that failed to give the count back would leave 1
        // and fail the check below.
        activeWorkers.fetch_add(1);
        lf_startUpKSBY();
        EXPECT_EQ(0, activeWorkers.load());
    }
};

// The text of the file-system error that an operation raises here.
std::string lf_errorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const fs::filesystem_error& e) {
        return e.what();
    }
    // An operation that does not fail would leave the expectation empty, so the test is failed
    // here.
    ADD_FAILURE() << "the operation did not fail";
    return {};
}

// A first start with an empty data folder and default parameters runs every step in order, ends in
// lf_run, and leaves no error, no exit and no sleep.
TEST_F(StartUpTest, ANewUserIsTakenToTheRunPhase) {
    runWorker();

    // The livery scan gets rescan true because no LiveriesScanned.xml exists yet.
    EXPECT_EQ((std::vector<std::string>{"gf_findRealTrafficLicense", "gf_updateDbase",
                                        "gf_readDbase", "gf_readFixesXml", "gf_checkProgramVersion",
                                        "gf_updateAigRegcodes", "gf_updateArchive",
                                        "gf_readAirports", "gf_scanLiveries(true, true, false, {})",
                                        "gf_scanAddonAirports(true, {})", "lf_run"}),
              services->calls());
    for (const char* folder :
         {"output", "output/info", "output/errors", "airports", "airports/learned",
          "airports/learned/stock", "airports/learned/ORBX", "airports/learned/thirdparty",
          "airports/my_ORBX", "airports/my_thirdparty", "input", "input/my_regcodes"}) {
        EXPECT_TRUE(fs::is_directory(work / folder)) << folder;
    }
    EXPECT_EQ("9.3.0", stored("PROGRAM_VERSION"));
    EXPECT_EQ(fs::current_path().string(), stored("PROGRAM_INSTALL_PATH"));
    EXPECT_EQ(R"({"License":"fill in your license here","Name":"not relevant"})",
              ksb::test::readBytes(work / "RealTraffic.lic"));
    EXPECT_TRUE(log->contains("A RealTraffic license file \"RealTraffic.lic\" created to fill in "
                              "your license"));
    const auto body = log->body();
    EXPECT_NE(body.end(), std::find(body.begin(), body.end(), "P3Dv5detected"));
    // Detected for this run and shown, not saved.
    EXPECT_EQ(kSetupPath5, SIM_INSTALL_PATH.value());
    EXPECT_EQ(kSetupPath5, widget(SIM_INSTALL_PATH).text);
    EXPECT_EQ("", stored("SIM_INSTALL_PATH"));
    // The install path found in the registry store has no Scenery folder under the mapped drive C,
    // so the missing-path warning is logged.
    EXPECT_EQ(std::string(kSetupPath5) + "Scenery", stockAirportsPath.text());
    EXPECT_TRUE(log->contains(std::string("Stock airports path does not exist: ") + kSetupPath5 +
                              "Scenery"));
    EXPECT_EQ(gf_scrambledDateStamp(), stored("DATA_CHECKED_AT_DATE"));
    EXPECT_EQ("false", stored("SCAN_LIVERIES"));
    EXPECT_EQ("false", stored("SCAN_AIRPORTS"));
    EXPECT_EQ(gf_currentDayHalfHour(), dayHalfHourNow.load());
    EXPECT_GE(workerLimit.load(), 1);
    EXPECT_EQ(0, runningWorkers.load());
    EXPECT_EQ(300, liveLimit.load());
    EXPECT_EQ(300, userMaxLive.load());
    EXPECT_EQ(40, userLateralRange.load());
    EXPECT_EQ(40.0, injectionRadiusNm.load());
    EXPECT_EQ(84080, injectionRadiusMetres.load());
    EXPECT_EQ("", mainWindow.errorText());
    EXPECT_TRUE(exits->all().empty());
    // LAST_EPOCH_TIME 0: neither a since-last-run line nor a hold.
    EXPECT_FALSE(log->contains("since last run"));
    EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(StartUpTest, TheWiredAirportScanFindsNothingAndWarns) {
    // The real scan reads the simulator's scenery lists: none in an empty program-data folder.
    const ksb::test::TempFolder programData;
    const ksb::test::ScopedEnv programDataEnv("KSBY_PROGRAMDATA", programData.path().string());
    // Dropping the recording services, then installing a StartupServices that sets only some
    // members.
    services.reset();
    // The aircraft database is real now and has no input/dbase.xml here; the rest stays wired.
    StartupServices onlyDbase;
    onlyDbase.readDbase = [] { return true; };
    onlyDbase.readFixesXml = [] { return true; };
    onlyDbase.scanLiveries = [](bool, bool, bool, std::vector<std::string>&) { return true; };
    // The real list would need input/airports_p3d.xml.
    onlyDbase.readAirports = [] {};
    // The real run would wait for a simulator.
    onlyDbase.run = [] {};
    gf_setStartupServices(onlyDbase);
    runWorker();
    // Called after the run so the wiring changed by gf_setStartupServices does not reach later
    // tests.
    gf_wireStartupServices();
    EXPECT_EQ("Warning: Scan has not found any add-on airports", mainWindow.messageText());
    EXPECT_TRUE(log->contains("Warning: Scan has not found any add-on airports"));
    EXPECT_EQ("false", stored("SCAN_LIVERIES"));
    // Liveries were found, so that request is cleared; the airport scan found nothing, so its
    // request stays "true".
    EXPECT_EQ("true", stored("SCAN_AIRPORTS"));
    EXPECT_EQ("", mainWindow.errorText());
    EXPECT_TRUE(exits->all().empty());
}

// After a start, every control's enabled flag, text and check mark, compared with a defaults table
// plus each row's changes.
TEST_F(StartUpTest, EveryControlInItsRunState) {
    struct Expected {
        const ParameterControl* control;
        bool enabled;
        std::string text;
        bool checked;
    };
    // After a first start of the day with the defaults (both scans found something).
    const std::vector<Expected> defaults{
        {&SIM_INSTALL_PATH, true, kSetupPath5, false},
        {&SCAN_LIVERIES, true, "", false},
        {&LIG_AUTOMATIC, true, "", true},
        {&LIG_PRIORITIZE, true, "", false},
        {&SUPPRESS_STUB, true, "", true},
        {&LOG, true, "", true},
        {&ALWAYS_ON_TOP, true, "", false},
        {&SCAN_AIRPORTS, true, "", false},
        {&AFG_AUTOMATIC, true, "", true},
        {&NAV_LIGHTS_WHILE_PARKED, true, "", true},
        {&LEARN_SOFT, false, "", true},
        {&MATCHING_DEPTH, true, "4", false},
        {&LIGHT_AIRCRAFT, true, "", true},
        {&HELICOPTERS, true, "", true},
        {&HIGH_PERF_AIRCRAFT, true, "", true},
        {&GUID_CHANGES, true, "", true},
        {&LATERAL_RANGE, true, "40", false},
        {&AUTO_RANGE, true, "", true},
        {&MAX_LIVE, true, "", false},
        {&CHECK_VERSION_BUTTON, false, "Check version", false},
        {&TIME_SHIFT_DAYS, true, "0", false},
        {&COLLISION_USER_GND, true, "", true},
        {&COLLISION_USER_AIR, true, "", true},
        {&COLLISION_LIVE_PARKED_GND, true, "", false},
        {&SIM_TIME, true, "", false},
        {&TIME_SHIFT_HOURS, true, "0", false},
        {&BLOCK_CALLSIGN, true, "", false},
        {&UNBLOCK_BUTTON, false, "Unblock", false},
        {&KEEP_SIM_TIME_PAR, true, "", false},
        {&TIME_SHIFT_MINS, true, "0", false},
        {&AIRPORT_RANGE, true, "20", false},
        {&AIRPORT_HEIGHT, true, "18000", false},
        {&PARK_FAKE, true, "", false},
        {&WEEK, true, "", false},
        {&PARK_SOFT, true, "", true},
        {&parking_percentage, false, "30", false},
        {&INITIAL_LOAD_ONLY, true, "", false},
        {&MAX_FIT_FL, true, "24", false},
        {&RT_PARKTRAFFIC_ONLY, true, "", false},
        {&FLUSH_STATIC_BUTTON, false, "Flush static", false},
        {&REREAD_BUTTON, false, "Re-read", false},
    };
    // The table must name every control, so a control added to the window fails here until it is
    // listed.
    ASSERT_EQ(controlTable().size(), defaults.size());

    using Change = std::function<void(Expected&)>;
    // Builds a change that sets both enabled and text; check only sets the check mark.
    const auto field = [](bool enabled, std::string text) -> Change {
        return [=](Expected& e) {
            e.enabled = enabled;
            e.text = text;
        };
    };
    const auto check = [](Expected& e) { e.checked = true; };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> stored;
        std::vector<std::pair<const ParameterControl*, Change>> changes;
        bool shiftActive;
        std::vector<std::string> offsetCalls;
    };
    const std::string today = gf_scrambledDateStamp();
    // "stored time shift" sends 1 day, 2 hours and 5 minutes as 1440 + 120 + 5 = 1565. With
    // SIM_TIME on, the shift fields are disabled but keep their text, and no offset is sent. A
    // stored date of today enables the Check version and Unblock buttons.
    const Case cases[] = {
        {"defaults", {}, {}, false, {}},
        {"simulator time",
         {{"SIM_TIME", "true"}},
         {{&SIM_TIME, check},
          {&TIME_SHIFT_DAYS, field(false, "0")},
          {&TIME_SHIFT_HOURS, field(false, "0")},
          {&TIME_SHIFT_MINS, field(false, "0")}},
         false,
         {}},
        {"stored time shift",
         {{"TIME_SHIFT_DAYS", "1"}, {"TIME_SHIFT_HOURS", "2"}, {"TIME_SHIFT_MINS", "5"}},
         {{&TIME_SHIFT_DAYS, field(true, "1")},
          {&TIME_SHIFT_HOURS, field(true, "2")},
          {&TIME_SHIFT_MINS, field(true, "5")}},
         true,
         {"gf_rtSetTimeOffset(1565)"}},
        {"simulator time with a stored time shift",
         {{"SIM_TIME", "true"},
          {"TIME_SHIFT_DAYS", "1"},
          {"TIME_SHIFT_HOURS", "2"},
          {"TIME_SHIFT_MINS", "5"}},
         {{&SIM_TIME, check},
          {&TIME_SHIFT_DAYS, field(false, "1")},
          {&TIME_SHIFT_HOURS, field(false, "2")},
          {&TIME_SHIFT_MINS, field(false, "5")}},
         false,
         {}},
        {"same day, a blocked callsign and a live limit",
         {{"DATA_CHECKED_AT_DATE", today}, {"BLOCK_CALLSIGN", "AB12"}, {"MAX_LIVE", "100"}},
         {{&CHECK_VERSION_BUTTON, field(true, "Check version")},
          {&UNBLOCK_BUTTON, field(true, "Unblock")},
          {&BLOCK_CALLSIGN, field(true, "AB12")},
          {&MAX_LIVE, field(true, "100")}},
         false,
         {}},
        // Start-up enables the parked-traffic controls again after the switch disabled them, and
        // shows MAX_FIT_FL, as the start-up sequence is written.
        {"parked traffic from the service only",
         {{"RT_PARKTRAFFIC_ONLY", "true"}},
         {{&RT_PARKTRAFFIC_ONLY, check}, {&parking_percentage, field(false, "")}},
         false,
         {}},
        {"install path set and automatic range off",
         {{"SIM_INSTALL_PATH", "D:\\P3D v6"}, {"AUTO_RANGE", "false"}},
         {{&SIM_INSTALL_PATH, field(true, "D:\\P3D v6")},
          {&AUTO_RANGE, [](Expected& e) { e.checked = false; }}},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Rows without stored values start from no parameters file at all.
        if (!c.stored.empty()) {
            writeParameters(c.stored);
        }

        runWorker();

        ASSERT_EQ("", mainWindow.errorText());
        // Each row edits a copy of the defaults, applying every change to the entry for its
        // control.
        std::vector<Expected> expected = defaults;
        for (const auto& [control, change] : c.changes) {
            for (Expected& e : expected) {
                if (e.control == control) {
                    change(e);
                }
            }
        }
        for (const Expected& e : expected) {
            // Buttons are not parameters, so their trace shows "?".
            const auto* parameter = dynamic_cast<const Parameter*>(e.control);
            SCOPED_TRACE(parameter != nullptr ? parameter->name() : "?");
            const auto shown = widget(*e.control);
            EXPECT_EQ(e.enabled, shown.enabled);
            EXPECT_EQ(e.text, shown.text);
            EXPECT_EQ(e.checked, shown.checked);
        }
        EXPECT_EQ(c.shiftActive, timeShiftActive.load());
        std::vector<std::string> offsets;
        for (const std::string& call : services->calls()) {
            // rfind at position 0 is a prefix test, which keeps only the offset calls, whatever
            // their argument.
            if (call.rfind("gf_rtSetTimeOffset", 0) == 0) {
                offsets.push_back(call);
            }
        }
        EXPECT_EQ(c.offsetCalls, offsets);
        EXPECT_TRUE(mainWindow.timeShiftControlsEnabled.load());
        // Only the row with a stored install path skips the simulator detection.
        EXPECT_EQ(c.name == std::string("install path set and automatic range off"),
                  !log->contains("P3Dv5detected"));
    }
}

// A second run in the same process skips the database and the daily updates, calls
// lf_archiveFoldersMissing, and finds the scan file in place.
TEST_F(StartUpTest, ASecondRunInTheProcessSkipsTheDatabaseAndTheDailyUpdates) {
    runWorker();
    ksb::test::writeBytes(work / "input" / "dbase.xml", "<dbase/>");
    ksb::test::writeBytes(work / "input" / "AIG-regcodes.xml", "<regcodes/>");
    ksb::test::writeBytes(work / "output" / "LiveriesScanned.xml", "<liveries/>");
    services->clearCalls();

    runWorker();

    EXPECT_EQ((std::vector<std::string>{"gf_findRealTrafficLicense", "lf_archiveFoldersMissing",
                                        "gf_readAirports",
                                        "gf_scanLiveries(false, true, false, {})", "lf_run"}),
              services->calls());
    EXPECT_EQ("", mainWindow.errorText());
}

// When "docs" is missing or is a file, the current folder is not the program's folder: user error
// 41 is shown, and nothing is made, read, called or logged.
TEST_F(StartUpTest, WithoutTheDocsFolderNothingIsCreatedOrRead) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no docs", [this] { fs::remove(work / "docs"); }},
        {"docs is a file",
         [this] {
             fs::remove(work / "docs");
             ksb::test::writeBytes(work / "docs", "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange();

        runWorker();

        EXPECT_EQ("41: KSBY_P3D must be run from the KSBY_P3D folder!", mainWindow.errorText());
        EXPECT_TRUE(exits->all().empty());
        EXPECT_TRUE(services->calls().empty());
        EXPECT_FALSE(fs::exists(work / "output"));
        EXPECT_FALSE(fs::exists(parametersFile()));
        EXPECT_FALSE(log->contains("parameters"));
        // So the exit will not save the defaults over the stored settings.
        EXPECT_FALSE(parametersLoaded.load());
    }
}

// Each row sets up a file-system state that makes one operation of start-up fail. Start-up must
// end with the operation's text prefixed by "lf_startUpKSBY: ", one system-error exit, and no
// service call.
TEST_F(StartUpTest, FileSystemFailuresEndStartUpWithASystemError) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> failingOperation;
        bool parametersRead;
    };
    std::vector<Case> cases = {
        {"a folder cannot be created", [this] { ksb::test::writeBytes(work / "output", ""); },
         [] { fs::create_directory(fs::path("output") / "info"); }, false},
        {"the old installer cannot be removed",
         [this] {
             // Version 9.2.0 makes start-up remove the old installer, which is a folder with
             // content here, so the removal fails.
             writeParameters({{"PROGRAM_VERSION", "9.2.0"}, {"MAX_FIT", "60"}});
             ksb::test::writeBytes(work / "install_new_version.exe" / "inside", "");
         },
         [] { fs::remove("install_new_version.exe"); }, true},
    };
    // Windows reports a state that cannot be read as not found, and tests make no links there.
    if (!ksb::test::kWindows) {
        // A docs link pointing to itself, so its state cannot be read.
        cases.insert(cases.begin(), {"linux: the state of docs cannot be read",
                                     [this] {
                                         fs::remove(work / "docs");
                                         fs::create_symlink("docs", work / "docs");
                                     },
                                     [] { (void)fs::status("docs"); }, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.arrange();
        // Provoked after arrange and relative to the fixture's current folder, so the text names
        // the same paths start-up uses.
        const std::string expected = "lf_startUpKSBY: " + lf_errorOf(c.failingOperation);

        runWorker();

        EXPECT_EQ(expected, mainWindow.errorText());
        EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::SYSTEM_ERROR, 0}}), exits->all());
        EXPECT_TRUE(services->calls().empty());
        if (c.parametersRead) {
            // Nothing of the update is stored, so the next start runs it again.
            EXPECT_EQ("9.2.0", stored("PROGRAM_VERSION"));
            EXPECT_EQ("60", stored("MAX_FIT"));
        } else {
            EXPECT_FALSE(fs::exists(parametersFile()));
        }
    }
}

// Exceptions thrown by the services reach the window's error text unchanged in kind. A
// UserErrorException shows "code: text", except code 99, whose text shows alone; any other
// exception gets the "lf_startUpKSBY: " prefix and a system-error exit.
TEST_F(StartUpTest, NeighbourFailuresReachTheReporterUnchanged) {
    struct Case {
        const char* name;
        const char* call;
        std::function<void()> fail;
        std::string error;
        bool systemError;
        bool dayStored;
    };
    const std::string newVersion = "New version 9.4.0 available. Exit here, and run as "
                                   "administrator:   \"/ksby/install_new_version.exe\"";
    // The date is stored after the daily updates and before gf_readAirports, so only the
    // airports-list and livery-scan failures leave it stored.
    const Case cases[] = {
        {"two licences", "gf_findRealTrafficLicense",
         [] { throw ksb::UserErrorException(900, "You have two different RT licenses?"); },
         "900: You have two different RT licenses?", false, false},
        {"a new program version", "gf_checkProgramVersion",
         [&] { throw ksb::UserErrorException(99, newVersion); }, newVersion, false, false},
        {"the aircraft database", "gf_readDbase",
         [] { throw std::runtime_error("decrypt airl \"AB\" error"); },
         "lf_startUpKSBY: decrypt airl \"AB\" error", true, false},
        {"the airports list", "gf_readAirports",
         [] {
             throw ksb::UserErrorException(88,
                                           "input/airports_p3d.xml not loaded File was not found");
         },
         "88: input/airports_p3d.xml not loaded File was not found", false, true},
        {"a download", "gf_updateDbase",
         [] {
             throw fs::filesystem_error("remove", "version.json",
                                        std::make_error_code(std::errc::is_a_directory));
         },
         "lf_startUpKSBY: " +
             std::string(fs::filesystem_error("remove", "version.json",
                                              std::make_error_code(std::errc::is_a_directory))
                             .what()),
         true, false},
        {"the livery scan", "gf_scanLiveries", [] { throw ksb::SysErrorException(400, "scan"); },
         "lf_startUpKSBY: sys error 400: scan", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        services->onCall(c.call, c.fail);

        runWorker();

        EXPECT_EQ(c.error, mainWindow.errorText());
        const std::vector<RecordedExit> systemError{{ExitReason::SYSTEM_ERROR, 0}};
        EXPECT_EQ(c.systemError ? systemError : std::vector<RecordedExit>{}, exits->all());
        const auto names = services->names();
        // The failing call is the last one recorded, and lf_run is never reached.
        EXPECT_EQ(c.call, names.back());
        EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "lf_run"));
        // The day is stored last: a failure before leaves it unchecked.
        EXPECT_EQ(c.dayStored ? gf_scrambledDateStamp() : "",
                  stored("DATA_CHECKED_AT_DATE").value_or(""));
    }
}

// The time since LAST_EPOCH_TIME is logged, and a run less than 2 seconds after the last one is
// held for the rest of those 2 seconds. So 0 seconds gives a 2 s sleep, 1 second a 1 s sleep, and
// 2 seconds none. 61 seconds reads "1 minute and 1 second"; a time in the future gives a negative
// count and no hold.
TEST_F(StartUpTest, TheTimeSinceTheLastRunIsLoggedAndHeldInVirtualTime) {
    struct Case {
        const char* name;
        std::int64_t secondsAgo;
        const char* line;
        std::vector<std::chrono::nanoseconds> sleeps;
    };
    using std::chrono::seconds;
    const Case cases[] = {
        {"just now", 0, "0 seconds since last run", {seconds(2)}},
        {"a second ago", 1, "1 second since last run", {seconds(1)}},
        {"two seconds ago", 2, "2 seconds since last run", {}},
        {"a minute ago", 61, "1 minute and 1 second since last run", {}},
        {"in the future", -5, "-5 second since last run", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The fixture's virtual clock supplies this time, and nothing advances it before the run,
        // so the elapsed seconds are exact.
        const auto now = static_cast<std::int64_t>(ksb::gf_utcSecondsNow());
        writeParameters({{"PROGRAM_VERSION", "9.3.0"},
                         {"LAST_EPOCH_TIME", std::to_string(now - c.secondsAgo)}});

        runWorker();

        const auto body = log->body();
        EXPECT_NE(body.end(), std::find(body.begin(), body.end(), c.line));
        // The sleeps are taken from the virtual clock, so the hold takes no real time.
        EXPECT_EQ(c.sleeps, clock->sleeps());
        if (c.sleeps.empty()) {
            EXPECT_FALSE(log->contains("Holding for"));
        } else {
            EXPECT_TRUE(log->contains(fmt::format(
                "Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)",
                std::chrono::duration_cast<seconds>(c.sleeps[0]).count())));
        }
        EXPECT_EQ("lf_run", services->names().back());
    }
}

// A flag set from inside a scan ends the worker right after that scan. Only a flag met during the
// airport step records a user-closed-sim exit with 1; the livery-step rows record none.
TEST_F(StartUpTest, AnExitOrStopDuringTheScansEndsTheWorker) {
    struct Case {
        const char* name;
        const char* call;
        std::function<void()> flag;
        std::vector<RecordedExit> exits;
    };
    const Case cases[] = {
        {"exit during the livery step", "gf_scanLiveries", [] { exitInProgress = 1; }, {}},
        {"stop during the livery step", "gf_scanLiveries", [] { stopRequested = 1; }, {}},
        {"new run generation during the livery step",
         "gf_scanLiveries",
         [] { ++runGeneration; },
         {}},
        {"stop during the airport step",
         "gf_scanAddonAirports",
         [] { stopRequested = 1; },
         {{ExitReason::USER_CLOSED_SIM, 1}}},
        {"exit during the airport step",
         "gf_scanAddonAirports",
         [] { exitInProgress = 1; },
         {{ExitReason::USER_CLOSED_SIM, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A hold would be due: the flag must end it at once.
        writeParameters({{"LAST_EPOCH_TIME",
                          std::to_string(static_cast<std::int64_t>(ksb::gf_utcSecondsNow()))}});
        // The hook sets the flag while the named scan is running.
        services->onCall(c.call, c.flag);

        runWorker();

        EXPECT_EQ(c.call, services->names().back());
        EXPECT_EQ(c.exits, exits->all());
        EXPECT_TRUE(clock->sleeps().empty());
        EXPECT_EQ("", mainWindow.errorText());
    }
}

// The status counters count the files left in each add-on output folder, of any extension, and not
// sub-folders: 2 for my_ORBX and 1 for my_thirdparty.
TEST_F(StartUpTest, TheAddOnAirportCountersFollowTheScanOutput) {
    services->onCall("gf_scanAddonAirports", [this] {
        ksb::test::writeBytes(work / "airports" / "my_ORBX" / "EGLL.xml", "");
        ksb::test::writeBytes(work / "airports" / "my_ORBX" / "EGKK.txt", "");
        ksb::test::writeBytes(work / "airports" / "my_thirdparty" / "KSEA.xml", "");
        fs::create_directory(work / "airports" / "my_thirdparty" / "sub");
    });
    runWorker();
    EXPECT_EQ(2, mainWindow.orbxAirports.load());
    EXPECT_EQ(1, mainWindow.thirdpartyAirports.load());
    // The status region must also be invalidated, so the window repaints the new counts.
    const auto regions = port.invalidated();
    EXPECT_NE(regions.end(), std::find(regions.begin(), regions.end(), kStatusRegion));
}

} // namespace
