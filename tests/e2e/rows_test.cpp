// The program end to end against the stand-ins, one test per scenario (a row). Each row is one
// program run (two for the second instance) with its own folders, X server and stand-ins, so the
// rows run in parallel.
#include "e2e_run.h"
#include "row_checks.h"

#include "core/clock.h"
#include "support/e2e/scene.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <regex>

namespace fs = std::filesystem;

namespace ksb::e2e {
namespace {

// The "earlier runs" whose logs a start rotates.
void lf_earlierLogs(const WorkFolder& f) {
    // Log.txt and Log0.txt get different texts so a row can tell where each went after the start:
    // NormalStartRegistryRoute and RefusedLoginEndsWithReaderError expect Log.txt's text in
    // Log0.txt and Log0.txt's text in Log00.txt.
    test::writeBytes(f.work / "Log.txt", "the run before\n");
    test::writeBytes(f.work / "Log0.txt", "the run before that\n");
}

// "live=0" comes from the first paint, which traces every value before any aircraft can be
// created; live aircraft may appear afterwards.
void lf_expectGreenWindow(E2eRun& run) {
    // These are the trace values of a window with both links up: sim and rt green, weather and
    // traffic at 1 (the failure rows expect 3), QNH 1021 and 3 liveries. Each one is awaited in
    // turn, up to kFlushBound.
    for (const char* line :
         {"sim=green", "rt=green", "weather=1", "traffic=1", "qnh=1021", "liveries=3", "live=0"}) {
        run.awaitTrace(line, kFlushBound);
    }
    // A missing "error" key gives "?" and fails this check, so the trace must hold the key with an
    // empty value.
    EXPECT_EQ(run.traceValue("error").value_or("?"), "");
    // The colours are read from window pixels as well as from the trace, so the check covers what
    // was painted. Each block is polled up to kFlushBound.
    run.await([&] { return run.pixel(kSimBlockX, kSimBlockY) == kGreen; }, "Sim block green",
              kFlushBound);
    run.await([&] { return run.pixel(kRtBlockX, kRtBlockY) == kGreen; }, "RT block green",
              kFlushBound);
    run.await([&] { return run.pixel(kStripX, kStripY) == kGreen; }, "message strip green",
              kFlushBound);
}

// Counts the program's threads by name. The worker, the simulator link and both readers must each
// appear exactly once. With exitThread false, no ksby-exit thread may exist; with true its count
// is left unchecked.
void lf_expectThreads(E2eRun& run, bool exitThread) {
    const auto census = gf_threadCensus(run.program->pid());
    std::string text;
    for (const auto& [name, n] : census) {
        // Builds text such as "1xksby-worker 1xksby-weather ", so a failed count shows every
        // thread name that was seen.
        text += fmt::format("{}x{} ", n, name);
    }
    SCOPED_TRACE("threads: " + text);
    // A name missing from the census counts as 0, so a reader that never started fails its check
    // with 0.
    const auto count = [&](const char* name) {
        const auto it = census.find(name);
        return it == census.end() ? 0 : it->second;
    };
    EXPECT_EQ(count("ksby-worker"), 1);
    EXPECT_EQ(count("ksby-simconnect"), 1);
    EXPECT_EQ(count("ksby-weather"), 1);
    EXPECT_EQ(count("ksby-traffic"), 1);
    if (!exitThread) {
        EXPECT_EQ(count("ksby-exit"), 0);
    }
}

// This row uses the default options, with the registry route and the simulator running before the
// program. The row checks log rotation, the green window, a fixed geometry of 880x516 at 400,20,
// one simulator connection, one login with GUID G-1, the thread set, and the close.
TEST(Rows, NormalStartRegistryRoute) {
    E2eRun run(gf_testName());
    run.prepare();
    lf_earlierLogs(run.folder);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    gf_expectNormalStart(run);
    EXPECT_EQ(gf_fileText(run.folder.work / "Log0.txt"), "the run before\n");
    EXPECT_EQ(gf_fileText(run.folder.work / "Log00.txt"), "the run before that\n");
    lf_expectGreenWindow(run);
    const auto g = run.driver->geometry(*run.window);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->x, 400);
    EXPECT_EQ(g->y, 20);
    EXPECT_EQ(g->width, 880);
    EXPECT_EQ(g->height, 516);
    gf_expectOneSession(run, "G-1");
    EXPECT_EQ(run.sim->connections().size(), 1u);
    lf_expectThreads(run, false);
    gf_closeInLoop(run);
}

// Here the program starts before any simulator exists. It must show and log its waiting message
// first, and only connect once startSim runs.
TEST(Rows, NormalStartPipeRoute) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.registryRoute = false;
    run.prepare(o);
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    // Both the trace message and the Log.txt line are awaited, so the waiting state is seen on
    // screen and on disk before the simulator appears.
    ASSERT_TRUE(run.awaitTrace("message=Waiting for Prepar3Dv5 ...", kStartBound));
    ASSERT_TRUE(run.awaitLog("Waiting for Prepar3Dv5 ...", kStartBound));
    run.startSim();
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    gf_expectNormalStart(run);
    lf_expectGreenWindow(run);
    ASSERT_EQ(run.sim->connections().size(), 1u);
    // The endpoint "pipe" shows that registryRoute = false made the program connect over the pipe.
    EXPECT_EQ(run.sim->connections().front().endpoint, "pipe");
    gf_expectOneSession(run, "G-1");
    gf_closeInLoop(run);
}

// This is the smallest logged-in row: it reaches the loop, then gf_closeInLoop does the close and
// checks what is left.
TEST(Rows, CloseInTheLoop) {
    E2eRun run(gf_testName());
    run.prepare();
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(gf_toLoop(run));
    gf_closeInLoop(run);
}

// A red Sim block marks the wait for a simulator. Closing during that wait must end with status 0
// and a user-close exit, with no login and no RT request.
TEST(Rows, CloseWhileWaitingForASimulator) {
    E2eRun run(gf_testName());
    run.prepare();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(run.await([&] { return run.pixel(kSimBlockX, kSimBlockY) == kRed; },
                          "Sim block red", kStartBound));
    run.close();
    run.expectCleanEnd(0);
    const std::vector<std::string> lines = run.log();
    // gf_index returns lines.size() when nothing is found, so EXPECT_LT against the size means
    // "present". The next search starts at `exiting`, so "User closed KSBY_P3D" must come after
    // the exit line.
    const std::size_t exiting = gf_index(lines, "Exiting: USER CLOSED SIM");
    EXPECT_LT(exiting, lines.size()) << run.diagnostics("Exiting: USER CLOSED SIM");
    EXPECT_LT(gf_index(lines, "User closed KSBY_P3D", exiting), lines.size());
    // EXPECT_EQ against lines.size() means no line holds "Authenticated".
    EXPECT_EQ(gf_index(lines, "Authenticated"), lines.size());
    EXPECT_TRUE(run.rt->requests().empty());
}

// A position change starts a restart, and the close comes during its countdown. The log must hold
// the restart lines and then the user close, while run 2 never begins.
TEST(Rows, CloseDuringARestartCountdown) {
    E2eRun run(gf_testName());
    run.prepare();
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    run.sim->sendPositionChanged();
    // The pattern matches any value from 20 to 29, so the check holds whichever second of the
    // countdown the trace shows when it is read.
    ASSERT_TRUE(run.await(
        [&] {
            const auto m = run.traceValue("message");
            return m && std::regex_match(*m, std::regex("Restarting after 2\\d seconds"));
        },
        "message=Restarting after 2x seconds", kExitBound + kFlushBound));
    run.close();
    run.expectCleanEnd(0, kExitBound, true);
    const std::vector<std::string> lines = run.log();
    for (const char* text :
         {"===> User ac position changed", "Exiting: RESTART", "Prepare for a restart ...",
          "Session closed RT server", "Exiting: USER CLOSED SIM", "User closed KSBY_P3D"}) {
        EXPECT_LT(gf_index(lines, text), lines.size()) << run.diagnostics(text);
    }
    // The cut-short countdown leaves one header and one parameters banner. It also leaves one
    // simulator connection and one auth request, because run 2 never started.
    EXPECT_EQ(gf_headers(lines), 1u);
    EXPECT_EQ(gf_exact(lines, kBanner), 1u);
    EXPECT_EQ(run.sim->connections().size(), 1u);
    const auto requests = run.rt->requests();
    EXPECT_EQ(gf_routeCount(requests, "auth"), 1u);
}

// With docs off and no output folder, the start stops at Error 41. The window stays up with a red
// strip until it is closed.
TEST(Rows, CloseAfterStartUpError41) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.docs = false;
    // The three time parameters written by prepare must still be in the parameters file, with
    // these values, after the failed start.
    o.parameters = {{"KEEP_SIM_TIME_PAR", "true"}, {"SIM_TIME", "true"}, {"TIME_SHIFT_HOURS", "2"}};
    run.prepare(o);
    // Once removed, the folder must still be absent after the run, so the Error 41 path creates no
    // output folder.
    fs::remove_all(run.folder.work / "output");
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(run.await([&] { return run.pixel(kStripX, kStripY) == kRed; },
                          "the strip red under the error", kStartBound));
    run.close();
    run.expectCleanEnd(0);
    const std::vector<std::string> lines = run.log();
    EXPECT_EQ(gf_exact(lines, "Error 41: KSBY_P3D must be run from the KSBY_P3D folder!"), 1u)
        << run.diagnostics("the error line");
    const std::size_t exiting = gf_index(lines, "Exiting: USER CLOSED SIM");
    EXPECT_LT(exiting, lines.size());
    EXPECT_LT(gf_index(lines, "User closed KSBY_P3D", exiting), lines.size());
    EXPECT_FALSE(fs::exists(run.folder.work / "output"));
    EXPECT_TRUE(run.sim->connections().empty());
    EXPECT_TRUE(run.rt->requests().empty());
    const std::string parameters = gf_fileText(run.folder.parametersFile());
    EXPECT_NE(parameters.find(R"(name="KEEP_SIM_TIME_PAR" value="true")"), std::string::npos)
        << parameters;
    EXPECT_NE(parameters.find(R"(name="SIM_TIME" value="true")"), std::string::npos) << parameters;
    EXPECT_NE(parameters.find(R"(name="TIME_SHIFT_HOURS" value="2")"), std::string::npos)
        << parameters;
    // The error key is compared only when the trace holds it, while the message must be empty or
    // absent.
    if (const auto error = run.traceValue("error")) {
        EXPECT_EQ(*error, "41: KSBY_P3D must be run from the KSBY_P3D folder!");
    }
    EXPECT_EQ(run.traceValue("message").value_or(""), "");
}

// The simulator goes away after the connection line.
struct SimGoneCase {
    const char* name;
    bool flightRunning;
    // True sends a quit and then drops the connection. False resets the connection with no quit.
    bool quit;
};

// The program must end by itself with status 0 and no close. The log must show one sim-gone line
// and the exit reason SIM WAS CLOSED, with no user-close line, and the trace must show sim red.
void lf_simGone(const SimGoneCase& c) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.simFlightRunning = c.flightRunning;
    run.prepare(o);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    if (c.flightRunning) {
        ASSERT_TRUE(gf_toLoop(run));
    } else {
        // The worker waits for a flight: the stand-in sees the session's requests.
        ASSERT_TRUE(run.await(
            [&] {
                const auto conns = run.sim->connections();
                return !conns.empty() && conns.front().gotOpen && !run.sim->packets().empty();
            },
            "the session open", kConnectBound));
    }
    // The program opened this first connection, and its id is used to quit, drop or reset it.
    const int conn = run.sim->connections().front().id;
    if (c.quit) {
        run.sim->sendQuit(conn);
        run.sim->dropConnection(conn);
    } else {
        run.sim->resetConnection(conn);
    }
    run.expectCleanEnd(0, kExitBound, c.flightRunning);
    const std::vector<std::string> lines = run.log();
    // kSimGone is counted as a substring, not as a whole line, and it must appear exactly once.
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(
                  lines.begin(), lines.end(),
                  [](const auto& l) { return l.find(kSimGone) != std::string::npos; })),
              1u)
        << run.diagnostics(kSimGone);
    EXPECT_EQ(gf_exact(lines, "Exiting: SIM WAS CLOSED"), 1u);
    EXPECT_EQ(gf_index(lines, "User closed"), lines.size());
    EXPECT_EQ(run.traceValue("sim").value_or("?"), "red");
    // Without a running flight the worker never reaches the login, so no "Authenticated" line and
    // no RT request may exist.
    if (!c.flightRunning) {
        EXPECT_EQ(gf_index(lines, "Authenticated"), lines.size());
        EXPECT_TRUE(run.rt->requests().empty());
    }
}

// With no airports list, the start stops at Error 88. The process must keep running with a red
// strip until close.
TEST(Rows, NewUserWithoutAirportsListStopsAtError88) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.airportsList = false;
    run.prepare(o);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(run.await([&] { return run.pixel(kStripX, kStripY) == kRed; },
                          "the strip red under the error", kStartBound));
    // The window stays open on the error until the user closes it.
    EXPECT_TRUE(run.program->running());
    // What the red line shows is in Log.txt while it stands, not only once the program ends.
    EXPECT_EQ(gf_exact(run.log(), "Error 88: input/airports_p3d.xml not loaded File was not found"),
              1u)
        << run.diagnostics("the error line while the window shows it");
    // The check is repeated after reading the log: the error state holds, and reading Log.txt did
    // not end the program.
    EXPECT_TRUE(run.program->running());
    run.close();
    run.expectCleanEnd(0);
    const std::vector<std::string> lines = run.log();
    EXPECT_EQ(gf_exact(lines, "Error 88: input/airports_p3d.xml not loaded File was not found"), 1u)
        << run.diagnostics("the error line");
    EXPECT_LT(gf_index(lines, "User closed KSBY_P3D"), lines.size());
    EXPECT_TRUE(run.sim->connections().empty());
}

TEST(Rows, SimulatorQuitsThenCloses) {
    lf_simGone({"quit, then close", true, true});
}

TEST(Rows, SimulatorResetsTheConnection) {
    lf_simGone({"reset without quit", true, false});
}

TEST(Rows, SimulatorQuitsWhileTheWorkerWaitsForAFlight) {
    lf_simGone({"quit while waiting for a flight", false, true});
}

// A restart (teleport or 401): run 2 starts in the same process, window and log.
void lf_expectRestart(E2eRun& run, int countdown, const std::string& log0Before) {
    const std::vector<std::string> lines = run.log();
    EXPECT_EQ(gf_exact(lines, "Exiting: RESTART"), 1u) << run.diagnostics("Exiting: RESTART");
    EXPECT_LT(gf_index(lines, "Prepare for a restart ..."), lines.size());
    EXPECT_LT(gf_index(lines, kDeauthLine), lines.size());
    const std::string restarting = fmt::format("Restarting after {} seconds", countdown);
    const std::size_t at = gf_index(lines, restarting);
    // If the restart line is missing, `at` equals lines.size() and this assert stops the row
    // before the loop reads past the end. Otherwise the five lines after it must all be empty.
    ASSERT_LT(at + 5, lines.size()) << run.diagnostics(restarting);
    for (std::size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(lines[at + i], "") << "empty line " << i << " after the restart line";
    }
    // Run 2 shares the log, so it adds a second banner, waiting line, connection line and login,
    // but no second header. It also does not repeat the " since last run" and " dbase records
    // from" lines.
    EXPECT_EQ(gf_headers(lines), 1u);
    EXPECT_EQ(gf_exact(lines, kBanner), 2u);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const auto& l) { return l.find(" since last run") != std::string::npos; }),
        1);
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const auto& l) { return l.find(" dbase records from") != std::string::npos; }),
              1);
    EXPECT_EQ(gf_exact(lines, "Waiting for Prepar3Dv5 ..."), 2u);
    EXPECT_EQ(gf_exact(lines, kConnected), 2u);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const auto& l) { return l.find(kAuthenticated) != std::string::npos; }),
        2);
    // An unchanged Log0.txt shows that run 2 rotated no logs.
    EXPECT_EQ(gf_fileText(run.folder.work / "Log0.txt"), log0Before);
    // The countdown, second by second, then the start values and green again.
    std::vector<std::string> messages;
    // Keeps trace lines that start with "message=Restarting after ". substr(8) drops "message=",
    // which is 8 characters, leaving e.g. "Restarting after 3 seconds".
    for (const std::string& line : gf_completeLines(run.folder.trace)) {
        if (line.rfind("message=Restarting after ", 0) == 0) {
            messages.push_back(line.substr(8));
        }
    }
    std::vector<std::string> expected;
    // For a countdown of 15 this gives "Restarting after 15 seconds" down to "Restarting after 1
    // second", singular at 1. So each second must appear once, in order.
    for (int left = countdown; left >= 1; --left) {
        expected.push_back(fmt::format("Restarting after {} second{}", left, left == 1 ? "" : "s"));
    }
    EXPECT_EQ(messages, expected);
    // Sessions: connection 1 closed before 2 opened; G-1 logged out before the second login.
    const auto conns = run.sim->connections();
    // Two connections must exist, and the first must be closed by now.
    ASSERT_EQ(conns.size(), 2u);
    EXPECT_FALSE(conns[0].open);
    const auto requests = run.rt->requests();
    const auto deauth1 = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
        return r.route == "deauth" && gf_field(r, "GUID") == "G-1";
    });
    // The search starts at the second request, which skips the first login, so auth2 is the login
    // of run 2.
    const auto auth2 = std::find_if(std::next(requests.begin()), requests.end(),
                                    [](const auto& r) { return r.route == "auth"; });
    ASSERT_TRUE(deauth1 != requests.end());
    ASSERT_TRUE(auth2 != requests.end());
    // Vector iterators compare by position, so this means G-1's logout was sent before the second
    // login.
    EXPECT_TRUE(deauth1 < auth2);
    // Every request after the second login must carry the new GUID G-2.
    for (auto it = std::next(auth2); it != requests.end(); ++it) {
        EXPECT_EQ(gf_field(*it, "GUID"), "G-2") << it->route << " #" << it->seq;
    }
}

struct RestartCase {
    const char* name;
    // True puts the licence in the work folder and restarts by teleport with a 30 s countdown.
    // False puts it in appData and restarts on a 401 from the traffic route with a 15 s countdown.
    bool teleport;
};

void lf_restartRow(const RestartCase& c) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.licence = c.teleport ? LicencePlace::workFolder : LicencePlace::appData;
    run.prepare(o);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(gf_toLoop(run));
    ASSERT_TRUE(run.probe());
    const std::string log0 = gf_fileText(run.folder.work / "Log0.txt");
    // Run 1's thread total, taken before the restart, is compared with run 2's below.
    const int run1Threads = gf_threadCount(run.program->pid());
    const int countdown = c.teleport ? 30 : 15;
    if (c.teleport) {
        // 15.0 / 60.0 moves the aircraft 15 arc minutes north at the same longitude and altitude.
        run.sim->teleportUser(scene::kLatitude + 15.0 / 60.0, scene::kLongitude,
                              scene::kAltitudeFeet);
    } else {
        // Scripting 401 on the traffic route makes the Traffic Reader stop with an error. Its
        // state is awaited as traffic=3 before the restart.
        run.rt->script("traffic",
                       rtstub::Reply::json(R"({"status":401,"message":"GUID not valid"})"));
        run.awaitTrace("traffic=3", kExitBound);
    }
    // The third argument asks for the second occurrence of kTrafficConnected, i.e. run 2 in its
    // loop. The bound covers the countdown, the exit and a login.
    ASSERT_TRUE(
        run.awaitLog(kTrafficConnected, countdownBound(countdown) + kExitBound + kLoginBound, 2));
    ASSERT_TRUE(run.probe(2));
    lf_expectThreads(run, false);
    // Run 2 should settle at run 1's thread total, within kFlushBound.
    run.await([&] { return gf_threadCount(run.program->pid()) == run1Threads; },
              fmt::format("the thread total of run 1 ({})", run1Threads), kFlushBound);
    const std::vector<std::string> lines = run.log();
    if (c.teleport) {
        // Whole lines: the run's folder name holds the word too.
        EXPECT_EQ(gf_exact(lines, "Teleport"), 1u);
    } else {
        // The appData licence and the 401 show up only in this case. Only the Traffic Reader
        // stops, so no Weather Reader error may appear.
        EXPECT_LT(gf_index(lines, "Your RealTraffic license was taken from \""), lines.size());
        EXPECT_LT(gf_index(lines, "InsideSystems/RealTraffic.lic\""), lines.size());
        EXPECT_LT(gf_index(lines, "===> re-authentication to RT API is needed, restart KSBY_P3D"),
                  lines.size());
        EXPECT_EQ(gf_exact(lines, "The Traffic Reader has stopped with an error"), 1u);
        EXPECT_EQ(gf_index(lines, "The Weather Reader has stopped with an error"), lines.size());
    }
    lf_expectRestart(run, countdown, log0);
    gf_closeInLoop(run);
}

TEST(Rows, TeleportRestarts) {
    lf_restartRow({"teleport", true});
}

TEST(Rows, Service401Restarts) {
    lf_restartRow({"401", false});
}

struct ReaderFailureCase {
    const char* name;
    // True scripts the failure after the loop and the probe; false scripts it before the program
    // starts.
    bool afterProbe;
    // The whole Log.txt line. Its text after "Error " is the value expected in the trace.
    const char* error;
};

void lf_readerFailure(const ReaderFailureCase& c) {
    E2eRun run(gf_testName());
    run.prepare();
    if (!c.afterProbe) {
        run.rt->script("weather", rtstub::Reply::json(R"({"status":502})"));
    }
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    if (c.afterProbe) {
        ASSERT_TRUE(gf_toLoop(run));
        ASSERT_TRUE(run.probe());
        run.rt->script("weather", rtstub::Reply::json(R"({"status":502})"));
    }
    // For example, "Error 1001: RT error" becomes "1001: RT error", and the row awaits the trace
    // line "error=1001: RT error".
    const std::string errorText = std::string(c.error).substr(6); // after "Error "
    run.awaitTrace("error=" + errorText, kLoginBound + kExitBound);
    run.await([&] { return run.pixel(kStripX, kStripY) == kRed; }, "the strip red", kFlushBound);
    run.expectCleanEnd(0, kExitBound + kLoginBound, true);
    const std::vector<std::string> lines = run.log();
    // Only the Weather Reader fails, with 502. The program ends with SYSTEM ERROR after logging
    // out, and there is a single banner, so no restart ran.
    EXPECT_LT(gf_index(lines, "===> Weather RT API error: 502"), lines.size())
        << run.diagnostics("the weather error");
    EXPECT_EQ(gf_exact(lines, "The Weather Reader has stopped with an error"), 1u);
    EXPECT_EQ(gf_index(lines, "The Traffic Reader has stopped with an error"), lines.size());
    EXPECT_LT(gf_index(lines, c.error), lines.size()) << run.diagnostics(c.error);
    EXPECT_EQ(gf_exact(lines, "Exiting: SYSTEM ERROR"), 1u);
    EXPECT_LT(gf_index(lines, kDeauthLine), lines.size());
    EXPECT_EQ(gf_exact(lines, kBanner), 1u);
}

TEST(Rows, ReaderFailureInTheLoop) {
    lf_readerFailure({"after the probe", true, "Error 1001: RT error"});
}

TEST(Rows, ReaderFailureOnTheFirstRequest) {
    // Failing the very first weather request yields "Reader error", not the 1001 text of a failure
    // in the loop.
    lf_readerFailure({"the first weather request", false, "Error Reader error"});
}

// With no licence the program still connects to the simulator, but rt turns red and neither reader
// thread starts.
TEST(Rows, MissingLicenceGetsATemplateAndNoReaderStarts) {
    E2eRun run(gf_testName());
    RunOptions o;
    o.licence = LicencePlace::none;
    run.prepare(o);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(run.awaitLog(kConnected, kConnectBound + kLoginBound));
    ASSERT_TRUE(run.probe());
    run.awaitTrace("rt=red", kFlushBound);
    run.awaitTrace("weather=3", kFlushBound);
    run.awaitTrace("traffic=3", kFlushBound);
    run.await([&] { return run.pixel(kRtBlockX, kRtBlockY) == kRed; }, "RT block red", kFlushBound);
    // A map's count() gives 0 or 1, so a sum of 0 means neither reader thread exists.
    const auto census = gf_threadCensus(run.program->pid());
    EXPECT_EQ(census.count("ksby-weather") + census.count("ksby-traffic"), 0u);
    run.close();
    run.expectCleanEnd(0);
    const std::vector<std::string> lines = run.log();
    EXPECT_LT(gf_index(lines, "A RealTraffic license file \""), lines.size());
    EXPECT_LT(gf_index(lines, "RealTraffic.lic\" created to fill in your license"), lines.size());
    EXPECT_LT(gf_index(lines, "No valid RT license in your file: \""), lines.size());
    EXPECT_LT(gf_index(lines, "license: \"fill in your license here\""), lines.size());
    EXPECT_EQ(gf_index(lines, "Authenticated"), lines.size());
    EXPECT_EQ(gf_index(lines, "Reader connected"), lines.size());
    // The created file holds the template text from the log lines above.
    EXPECT_EQ(gf_fileText(run.folder.work / "RealTraffic.lic"),
              R"({"License":"fill in your license here","Name":"not relevant"})");
    EXPECT_TRUE(run.rt->requests().empty());
    // Without a login, LAST_EPOCH_TIME stays 0.
    EXPECT_NE(gf_fileText(run.folder.parametersFile()).find(R"(name="LAST_EPOCH_TIME" value="0")"),
              std::string::npos);
}

// A start with SCAN_AIRPORTS on scans the real leab package on drive R: (the afolder, or the
// active area of the simulator's scenery.cfg) and generates its airport file before the loop.
void lf_airportScanRow(bool automatic) {
    // With automatic false, the package is found through afolder0. With true, it is found through
    // the scenery.cfg written below.
    E2eRun run(gf_testName());
    RunOptions o;
    o.parameters = {{"SCAN_AIRPORTS", "true"}, {"AFG_AUTOMATIC", automatic ? "true" : "false"}};
    if (!automatic) {
        o.parameters.emplace_back("afolder0", "R:\\leab");
    }
    // The row's environment sets KSBY_DRIVE_R to the real-data directory that the row treats as
    // drive R:.
    o.environment = {{"KSBY_DRIVE_R", KSBY_REALDATA_DIR}};
    run.prepare(o);
    if (automatic) {
        // A scenery.cfg with CRLF line ends, holding one active area, LEAB, at R:\leab.
        ksb::test::writeBytes(run.folder.programData / "Lockheed Martin/Prepar3D v5/scenery.cfg",
                              "[General]\r\nTitle=Prepar3D\r\n[Area.001]\r\nTitle=LEAB\r\n"
                              "Local=R:\\leab\r\nLayer=1\r\nActive=TRUE\r\n");
    }
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    ASSERT_TRUE(gf_toLoop(run));
    // The program is closed before the checks, so Log.txt and the generated files are complete
    // when read.
    gf_closeInLoop(run);
    const std::vector<std::string> lines = run.log();
    EXPECT_EQ(gf_exact(lines, "Airports scan successful"), 1u)
        << run.diagnostics("Airports scan successful");
    const std::string leab = gf_fileText(run.folder.work / "airports/my_thirdparty/LEAB.xml");
    // The generated LEAB.xml must list 69 parking positions and a runway id r4. The scan log must
    // count 1 helipad among them.
    EXPECT_NE(leab.find(R"(name="num_parkpos" value="69")"), std::string::npos);
    EXPECT_NE(leab.find(R"(id="r4")"), std::string::npos);
    EXPECT_NE(gf_fileText(run.folder.work / "output/info/AirportsScanLog.txt")
                  .find("Generated LEAB.xml: 69 positions, of which 1 helipad"),
              std::string::npos);
    // After a successful scan, SCAN_AIRPORTS is written back as false.
    EXPECT_NE(
        gf_fileText(run.folder.parametersFile()).find(R"(name="SCAN_AIRPORTS" value="false")"),
        std::string::npos);
}

TEST(Rows, AirportScanAfolder) {
    lf_airportScanRow(false);
}

TEST(Rows, AirportScanSceneryCfg) {
    lf_airportScanRow(true);
}

// The service refuses the login with 401. The status and the service's own message reach the
// message line and Log.txt, the program never claims a session and never sends a GUID. What
// follows is the run phase's answer to a login without GUID: after its 3 s wait for the GUID
// the Weather Reader starts and ends at once with status 0, the start-up step reports "Reader
// error" and the program ends with SYSTEM ERROR, without a restart.
TEST(Rows, RefusedLoginEndsWithReaderError) {
    E2eRun run(gf_testName());
    run.prepare();
    lf_earlierLogs(run.folder);
    // The auth route answers with a 401 login reply carrying the service's own message.
    run.rt->script("auth", rtstub::Reply::login(R"({"status":401,"message":"license not valid"})"));
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    const std::string refused = "RT login failed, status 401: license not valid";
    ASSERT_TRUE(run.awaitTrace("message=" + refused, kConnectBound + kLoginBound));
    run.awaitTrace("error=Reader error", kLoginBound);
    run.expectCleanEnd(0, kExitBound);
    const std::vector<std::string> lines = run.log();
    EXPECT_EQ(
        gf_exact(lines, "===> Authentication failed, status: 401, message: \"license not valid\""),
        1u)
        << run.diagnostics("the refusal in Log.txt");
    EXPECT_EQ(gf_exact(lines, refused), 1u);
    EXPECT_EQ(gf_index(lines, "Authenticated"), lines.size());
    EXPECT_LT(gf_index(lines, "===> Weather RT API error: 0"), lines.size())
        << run.diagnostics("the Weather Reader's end");
    EXPECT_EQ(gf_exact(lines, "The Weather Reader has stopped with an error"), 1u);
    // The start-up step still starts the Traffic Reader, which ends the same way.
    EXPECT_EQ(gf_exact(lines, "===> Traffic RT API error: 0"), 1u)
        << run.diagnostics("the Traffic Reader's end");
    EXPECT_EQ(gf_exact(lines, "Error Reader error"), 1u) << run.diagnostics("Error Reader error");
    EXPECT_EQ(gf_exact(lines, "Exiting: SYSTEM ERROR"), 1u);
    EXPECT_EQ(gf_index(lines, kDeauthLine), lines.size());
    // The login was the only request: no GUID, and never "empty GUID?", went out.
    const auto requests = run.rt->requests();
    // Exactly one request may have gone out: the login, with the licence from the scene.
    ASSERT_EQ(requests.size(), 1u) << run.diagnostics("one request");
    EXPECT_EQ(requests[0].route, "auth");
    EXPECT_EQ(gf_field(requests[0], "license"), scene::kLicence);
    EXPECT_EQ(run.rt->openGuid(), std::nullopt);
    // Nothing stored changed.
    EXPECT_EQ(gf_fileText(run.folder.work / "RealTraffic.lic"), scene::kLicenceFile);
    EXPECT_EQ(gf_fileText(run.folder.work / "Log0.txt"), "the run before\n");
    EXPECT_EQ(gf_fileText(run.folder.work / "Log00.txt"), "the run before that\n");
    EXPECT_NE(gf_fileText(run.folder.parametersFile()).find(R"(name="LAST_EPOCH_TIME" value="0")"),
              std::string::npos);
}

// A second start while the first runs: status 255, one window, nothing touched.
void lf_secondInstance(bool sameFolder) {
    // A second start must exit with 255 within kQuickExitBound. It must leave one window and one
    // header, the rotated logs, the connection count and the login count as they were. A later
    // start must then succeed once the first has closed.
    E2eRun run(gf_testName());
    run.prepare();
    lf_earlierLogs(run.folder);
    run.startSim();
    run.startProgram();
    ASSERT_TRUE(run.awaitWindow());
    // The row waits for the first log line on disk, so the second start comes only after the first
    // has written its log.
    ASSERT_TRUE(run.await([&] { return !run.log().empty(); }, "the header on the disk",
                          kStartBound + kFlushBound));
    // In the loop; a program whose link never connects is only waiting, and that must not
    // change either.
    const auto windowAt = std::chrono::steady_clock::now();
    // The first run counts as settled once its Traffic Reader has connected. It also counts as
    // settled when kConnectBound has passed since the window with no simulator connection, which
    // is the waiting case.
    ASSERT_TRUE(run.await(
        [&] {
            return run.logCount(kTrafficConnected) > 0 ||
                   (std::chrono::steady_clock::now() - windowAt > kConnectBound &&
                    run.sim->connections().empty());
        },
        "the first in its loop", kLoginBound + kFlushBound));
    // These snapshots are compared after the second start, which must change none of them.
    const std::string log0 = gf_fileText(run.folder.work / "Log0.txt");
    const std::string log00 = gf_fileText(run.folder.work / "Log00.txt");
    const std::size_t connections = run.sim->connections().size();
    const std::size_t auths = gf_routeCount(run.rt->requests(), "auth");

    // Another folder gets its own work files but shares the pipe directory and the first run's run
    // folder, which is the instance lock.
    WorkFolder other = run.folder;
    std::unique_ptr<E2eRun> otherRun;
    if (!sameFolder) {
        WorkFolderSpec spec;
        spec.root = run.root / "other";
        spec.pipeDir = run.pipeDir;
        other = gf_buildWorkFolder(spec);
        // The same instance lock.
        other.run = run.folder.run;
    }
    auto second = run.startAnother(other, "second");
    EXPECT_EQ(second->waitForExit(kQuickExitBound), std::optional<int>(255));
    EXPECT_EQ(run.driver->count("KSBY_P3D"), 1u);
    EXPECT_EQ(gf_headers(run.log()), 1u);
    EXPECT_EQ(gf_fileText(run.folder.work / "Log0.txt"), log0);
    EXPECT_EQ(gf_fileText(run.folder.work / "Log00.txt"), log00);
    if (!sameFolder) {
        // The refused start in another folder must not have created its own Log.txt.
        EXPECT_FALSE(fs::exists(other.work / "Log.txt"));
    }
    EXPECT_EQ(run.sim->connections().size(), connections);
    EXPECT_EQ(gf_routeCount(run.rt->requests(), "auth"), auths);

    run.close();
    run.expectCleanEnd(0, kExitBound, auths > 0);
    // A start after the first has ended must get its window, so the lock no longer blocks. That
    // start is then killed.
    auto last = run.startAnother(run.folder, "last");
    EXPECT_TRUE(run.driver->waitForWindow("KSBY_P3D", kStartBound).has_value())
        << run.diagnostics("the final start's window");
    last->signal(SIGKILL);
    last->waitForExit(kQuickExitBound);
}

TEST(Rows, SecondInstanceSameFolder) {
    lf_secondInstance(true);
}

TEST(Rows, SecondInstanceOtherFolder) {
    lf_secondInstance(false);
}

// A start that cannot go on: status 1, one stderr line, no window, no connection, no request.
void lf_cannotStart(bool display) {
    E2eRun run(gf_testName());
    run.prepare();
    if (display) {
        fs::create_directory(run.folder.work / "Log.txt");
    }
    run.startSim();
    run.startProgram(display);
    const auto status = run.waitForExit(kQuickExitBound);
    EXPECT_EQ(status, std::optional<int>(1)) << run.diagnostics("status 1");
    const std::string err = gf_fileText(run.folder.stderrFile);
    // Exactly one newline, with the text ending on it, so stderr holds one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(!err.empty() && err.back() == '\n') << err;
    EXPECT_EQ(run.driver->count("KSBY_P3D"), 0u);
    EXPECT_TRUE(run.sim->connections().empty());
    EXPECT_TRUE(run.rt->requests().empty());
    // Without a display, the log still gets its header and "initInstance failed". With Log.txt a
    // folder, there is no log file to read.
    if (!display) {
        const std::vector<std::string> lines = run.log();
        EXPECT_EQ(gf_headers(lines), 1u) << run.diagnostics("the header");
        EXPECT_LT(gf_index(lines, "initInstance failed"), lines.size())
            << run.diagnostics("initInstance failed");
    }
}

TEST(Rows, NoDisplayEndsTheStartWithStatusOne) {
    lf_cannotStart(false);
}

TEST(Rows, LogTxtAsAFolderEndsTheStartWithStatusOne) {
    lf_cannotStart(true);
}

// A working folder where no file can be made, even by root (procfs makes none): the one text
// says so and what to do, status 1.
TEST(Rows, ProgramFolderNotWritableEndsTheStartWithStatusOne) {
    // The program runs with /proc as its work folder, where no file can be created.
    E2eRun run(gf_testName());
    run.prepare();
    WorkFolder other = run.folder;
    other.work = "/proc";
    // run.program is replaced with this start, so run.waitForExit waits for it.
    run.program = run.startAnother(other, "");
    EXPECT_EQ(run.waitForExit(kQuickExitBound), std::optional<int>(1))
        << run.diagnostics("status 1");
    // The whole stderr text must match: the write error, a blank line, and the advice naming the
    // folder.
    EXPECT_EQ(gf_fileText(run.folder.stderrFile),
              "sys error 40: Failed to write file ./Log.txt\n\nKSBY_P3D cannot write in its "
              "folder /proc. Unpack the program into a folder of your own (for example in "
              "Documents) and start it from there.\n");
    EXPECT_EQ(run.driver->count("KSBY_P3D"), 0u);
}

} // namespace
} // namespace ksb::e2e
