/*
 * Drives the program's exit handler through gf_requestExit inside ExitFixture. There the exit runs
 * on the requesting thread, every sleep advances a manual clock, and the engine, link, feed and
 * catalogue services write to one ordered call log. Each test compares that log, the total time
 * slept, the messages posted to the window port, the run-state flags and the values saved in
 * parameters.xml with what the exit reason calls for. A final exit posts EndProgram and keeps its
 * flag, while a restart counts down, resets the run state and posts StartWorker. Other tests cover
 * how live aircraft are removed, the bounded waits for workers and the link, requests made during
 * an exit, and failing steps.
 */
#include "airports/airports.h"
#include "airports/park_airport_state.h"
#include "app/exit_fixture.h"
#include "app/final_exit.h"
#include "app/window_app.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/run_values.h"
#include "core/sim_session_state.h"
#include "support/airport_file_builder.h"
#include "support/catalogue_fixtures.h"
#include "support/fake_park_airport_services.h"
#include "support/file_bytes.h"
#include "support/parameters_fixture.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

using namespace std::chrono_literals;
using ksb::test::ExitFixture;
using Calls = std::vector<std::string>;

class FinalExitTest : public ExitFixture {
protected:
    // Reads one entry back from the parameters.xml in the data folder that SetUp empties; nullopt
    // when the file holds no such entry, as when no exit saved it.
    std::optional<std::string> stored(const std::string& name) const {
        return ksb::test::storedParameter(appData.path() / "KSBY_P3D" / "parameters.xml", name);
    }
};

TEST_F(FinalExitTest, EachReasonRunsItsStepsAndPostsOnce) {
    // The calls a final exit ends with, after stopReaders and deauth when logged in.
    const Calls finalTail = {"gf_removeAllStatic", "gf_removeFlightPlanFolder",
                             "printLiveryMatchSummary", "logUnmatched", "resetParkAirport"};
    // A restart drops the catalogue summary and the unmatched log, and ends with the four reset
    // calls instead.
    const Calls restartTail = {
        "gf_removeAllStatic", "gf_removeFlightPlanFolder", "resetParkAirport", "rtReset",
        "rtResetWeather",     "linkRestartReset",          "gf_resetTraffic"};
    struct Case {
        const char* name;
        ExitReason reason;
        bool loggedIn;
        // Total sleep from the manual clock: 1500 ms for every exit, plus 3000 ms when logged in,
        // plus 5000 ms for a system error, plus one second per countdown second on a restart. For
        // example, "restart, logged in" is 1500 + 3000 + 2 × 1000 = 6500 ms.
        std::chrono::milliseconds slept;
        ui::AppMessage post;
        Calls tail;
    };
    const Case cases[] = {
        {"sim closed", ExitReason::SIM_WAS_CLOSED, false, 1500ms, ui::AppMessage::EndProgram,
         finalTail},
        {"sim closed, logged in", ExitReason::SIM_WAS_CLOSED, true, 4500ms,
         ui::AppMessage::EndProgram, finalTail},
        {"user closed", ExitReason::USER_CLOSED_SIM, false, 1500ms, ui::AppMessage::EndProgram,
         finalTail},
        {"user closed, logged in", ExitReason::USER_CLOSED_SIM, true, 4500ms,
         ui::AppMessage::EndProgram, finalTail},
        {"system error", ExitReason::SYSTEM_ERROR, false, 6500ms, ui::AppMessage::EndProgram,
         finalTail},
        {"system error, logged in", ExitReason::SYSTEM_ERROR, true, 9500ms,
         ui::AppMessage::EndProgram, finalTail},
        {"restart", ExitReason::RESTART, false, 3500ms, ui::AppMessage::StartWorker, restartTail},
        {"restart, logged in", ExitReason::RESTART, true, 6500ms, ui::AppMessage::StartWorker,
         restartTail},
        {"restart ipp", ExitReason::RESTART_IPP, false, 3500ms, ui::AppMessage::StartWorker,
         restartTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per row: new data folder, clock at its start, run state reset.
        TearDown();
        SetUp();
        loggedIn = c.loggedIn;
        // Values the exit must either clear (a final exit) or keep (a restart).
        BLOCK_CALLSIGN.assign("DLH1");
        SIM_TIME.setRaw(true);
        SCAN_LIVERIES.setRaw(true);
        const auto generation = runGeneration.load();
        // Only the posts made after this point belong to this row.
        const std::size_t postedBefore = port.posted().size();

        // The 2 is the restart countdown in seconds; final exits pass it too but show no
        // countdown.
        gf_requestExit(c.reason, 2);

        const bool restart = c.reason == ExitReason::RESTART || c.reason == ExitReason::RESTART_IPP;
        Calls expected;
        if (c.loggedIn) {
            expected = {"stopReaders", "deauth"};
        }
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // The whole call log must match in order, so an extra, missing or reordered step fails the
        // row.
        EXPECT_EQ(expected, takeCalls());
        EXPECT_EQ(c.slept, sleptTotal());
        const auto posted = port.posted();
        EXPECT_EQ(std::vector<ui::AppMessage>{c.post},
                  std::vector<ui::AppMessage>(posted.begin() + postedBefore, posted.end()));
        EXPECT_TRUE(log->contains(fmt::format("Exiting: {}", gf_exitReasonText(c.reason))));
        EXPECT_EQ(c.reason == ExitReason::USER_CLOSED_SIM, log->contains("User closed KSBY_P3D"));
        EXPECT_EQ(c.reason == ExitReason::RESTART, log->contains("Prepare for a restart ..."));
        EXPECT_EQ(generation + 1, runGeneration.load());
        EXPECT_EQ(0, activeWorkers.load());
        // A final exit keeps the flag, so that a late close click starts nothing.
        EXPECT_EQ(restart ? 0 : 1, exitInProgress.load());
        // Only a user close sets stopRequested.
        EXPECT_EQ(c.reason == ExitReason::USER_CLOSED_SIM ? 1 : 0, stopRequested.load());
        if (c.loggedIn) {
            // The clock starts at 1,780,000,000 s, so 1,780,000,003 is that start plus 3 s; the
            // file holds the same number as text.
            EXPECT_EQ(1'780'000'003, LAST_EPOCH_TIME.value());
            EXPECT_EQ("1780000003", stored("LAST_EPOCH_TIME"));
        } else {
            EXPECT_EQ(std::nullopt, stored("LAST_EPOCH_TIME"));
        }
        // A restart keeps BLOCK_CALLSIGN and clears the reason. SCAN_LIVERIES stays on only for
        // RESTART_IPP. A final exit clears BLOCK_CALLSIGN and SIM_TIME in memory and in the file,
        // and keeps its reason.
        if (restart) {
            EXPECT_EQ("DLH1", BLOCK_CALLSIGN.value());
            EXPECT_EQ(ExitReason::NOT_YET_SET, exitReason.load());
            EXPECT_TRUE(log->contains("Restarting after 2 seconds"));
            EXPECT_EQ(c.reason == ExitReason::RESTART_IPP, SCAN_LIVERIES.value());
        } else {
            EXPECT_EQ("", BLOCK_CALLSIGN.value());
            EXPECT_EQ("", stored("BLOCK_CALLSIGN"));
            EXPECT_FALSE(SIM_TIME.value());
            EXPECT_EQ("false", stored("SIM_TIME"));
            EXPECT_EQ(c.reason, exitReason.load());
        }
    }
}

// With KEEP_SIM_TIME_PAR on, SIM_TIME stays on and no SIM_TIME entry is written.
TEST_F(FinalExitTest, KeepSimTimeLeavesSimTimeOn) {
    SIM_TIME.setRaw(true);
    KEEP_SIM_TIME_PAR.setRaw(true);
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    EXPECT_TRUE(SIM_TIME.value());
    EXPECT_EQ(std::nullopt, stored("SIM_TIME"));
}

// The file sets KEEP_SIM_TIME_PAR, SIM_TIME, a 2-hour shift and a callsign. Only a process that
// read the file may write back to it.
TEST_F(FinalExitTest, OnlyAProcessThatReadTheParametersFileSavesTheRunSettings) {
    const std::string file = "<?xml version=\"1.0\"?>\n<parameters>\n"
                             "  <parameter name=\"KEEP_SIM_TIME_PAR\" value=\"true\"/>\n"
                             "  <parameter name=\"SIM_TIME\" value=\"true\"/>\n"
                             "  <parameter name=\"TIME_SHIFT_HOURS\" value=\"2\"/>\n"
                             "  <parameter name=\"BLOCK_CALLSIGN\" value=\"DLH1\"/>\n"
                             "</parameters>\n";
    struct Case {
        const char* name;
        bool loaded;
        ExitReason reason;
    };
    const Case cases[] = {
        {"start-up stopped before the read, user closed", false, ExitReason::USER_CLOSED_SIM},
        {"start-up stopped before the read, system error", false, ExitReason::SYSTEM_ERROR},
        {"read, user closed", true, ExitReason::USER_CLOSED_SIM},
    };
    const std::filesystem::path path = appData.path() / "KSBY_P3D" / "parameters.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ksb::test::writeBytes(path, file);
        // Every row starts as a start-up that stopped before the read; only the loaded row reads
        // the file.
        parametersLoaded = false;
        if (c.loaded) {
            gf_readParameters(gf_parameterLists());
            parametersLoaded = true;
        }
        // What memory holds when nothing was read: the defaults.
        EXPECT_EQ(c.loaded, SIM_TIME.value());

        gf_requestExit(c.reason, 0);

        EXPECT_TRUE(log->contains(fmt::format("Exiting: {}", gf_exitReasonText(c.reason))));
        // Without a read the exit leaves the file byte for byte as written, whatever the reason.
        if (!c.loaded) {
            EXPECT_EQ(file, ksb::test::readBytes(path));
            continue;
        }
        // After a read, the callsign is cleared and the shift goes from 2 to 0. SIM_TIME stays
        // "true" because the file's KEEP_SIM_TIME_PAR is on.
        EXPECT_EQ("", stored("BLOCK_CALLSIGN"));
        EXPECT_EQ("true", stored("SIM_TIME"));
        EXPECT_EQ("0", stored("TIME_SHIFT_HOURS"));
    }
}

TEST_F(FinalExitTest, ASecondRequestDuringAnExitIsIgnored) {
    // The restart is asked for from inside the exit's own flight-plan step. It must neither post
    // nor change the reason.
    engine->onCall = [](std::string_view name) {
        if (name == "gf_removeFlightPlanFolder") {
            gf_requestExit(ExitReason::RESTART, 30);
        }
    };
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
    EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, port.posted());
    EXPECT_EQ(ExitReason::SIM_WAS_CLOSED, exitReason.load());
}

// Four aircraft: A and C wait for creation, while B (11) and D (12) are in the simulator. The hook
// below makes the cancel for A erase A and move D into index 0, so the walk must look at index 0
// again to see D.
TEST_F(FinalExitTest, EveryAircraftIsSeenOnceWhenACancelMovesTheLastIntoPlace) {
    auto& live = engine->live();
    const auto add = [&](const char* callsign, LiveState state, std::uint32_t id) {
        LiveAircraft aircraft;
        aircraft.callsign = callsign;
        aircraft.state = state;
        aircraft.objectId = id;
        live.push_back(aircraft);
    };
    add("A", LiveState::creationRequested, 0);
    add("B", LiveState::inSimulator, 11);
    add("C", LiveState::creationRequested, 0);
    add("D", LiveState::inSimulator, 12);
    trafficState.removals = {21, 22};
    trafficState.noLiveryKeys = {"k"};
    trafficState.ghostCallsigns = {"X_"};
    // "A" cancels: the engine erases it and moves the last one ("D") into its place. "C" was
    // already sent, so it is marked.
    engine->onCall = [&](std::string_view name) {
        // The first cancel, for A, takes the erase; the engine's erase keeps no order and moves
        // the last aircraft into the gap.
        if (name == "gf_cancelQueuedCreations" && live.front().callsign == "A") {
            live.front() = live.back();
            live.pop_back();
        }
        // The second cancel, for C, reports nothing cancelled and leaves C in place.
        if (name == "gf_cancelQueuedCreations" && engine->callsOf(name).size() == 2) {
            engine->cancelQueuedCreationsResult = false;
        }
        // Record these two so that their place among the link calls can be checked.
        if (name == "gf_removeAllStatic" || name == "gf_removeFlightPlanFolder") {
            record(std::string(name));
        }
    };
    engine->cancelQueuedCreationsResult = true;

    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);

    const Calls calls = takeCalls();
    // Release order follows the list after the move, so D (12) comes before B (11). Static removal
    // comes next, then the queued removals 21 and 22, and the flight-plan folder last. A walk that
    // stepped past index 0 after the erase would miss D.
    const Calls head(calls.begin(), calls.begin() + 6);
    EXPECT_EQ((Calls{"release(12)", "release(11)", "gf_removeAllStatic", "queueRemove(21)",
                     "queueRemove(22)", "gf_removeFlightPlanFolder"}),
              head);
    EXPECT_EQ(
        (std::vector<std::string>{"gf_cancelQueuedCreations(A)", "gf_cancelQueuedCreations(C)"}),
        engine->callsOf("gf_cancelQueuedCreations"));
    // D, B and C remain; C, still in place after its cancel, is marked for removal once its object
    // is created.
    ASSERT_EQ(3u, live.size());
    EXPECT_TRUE(live[2].removeOnceCreated);
    // The exit empties the removal queue, the no-livery keys and the ghost callsigns.
    EXPECT_TRUE(trafficState.removals.empty());
    EXPECT_TRUE(trafficState.noLiveryKeys.empty());
    EXPECT_TRUE(trafficState.ghostCallsigns.empty());
}

// True only says that something of the callsign was cancelled (an orphan request, say); an
// aircraft still in its place had its own creation sent and is marked.
TEST_F(FinalExitTest, AnAircraftTheCancelLeftInPlaceIsMarked) {
    auto& live = engine->live();
    LiveAircraft aircraft;
    aircraft.callsign = "A";
    aircraft.state = LiveState::creationRequested;
    live.push_back(aircraft);
    // The cancel reports true, yet A stays in the list, so A is still marked.
    engine->cancelQueuedCreationsResult = true;

    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);

    EXPECT_EQ((std::vector<std::string>{"gf_cancelQueuedCreations(A)"}),
              engine->callsOf("gf_cancelQueuedCreations"));
    ASSERT_EQ(1u, live.size());
    EXPECT_TRUE(live[0].removeOnceCreated);
}

// The exit's removal of the live aircraft, by how far each one's creation has come. One whose
// object the simulator has reported goes at once with that object, although its start-up
// sequence has not ended: no tick may reach that end any more.
TEST_F(FinalExitTest, EachLiveAircraftGoesByHowFarItsCreationCame) {
    struct Case {
        const char* name;
        LiveState state;
        std::uint32_t objectId;
        bool queued; // the cancel finds its creation still queued and erases it
        Calls calls;
        Calls cancels;
        // How many aircraft stay in live after the exit; marked is checked only when one stays.
        std::size_t left;
        bool marked;
    };
    const Calls cancelA = {"gf_cancelQueuedCreations(A)"};
    // An object id decides: any creationRequested aircraft with an object is released at once.
    // Without an object, a queued creation is erased by the cancel and a sent one is marked.
    // Aircraft being removed or not yet admitted get neither a release nor a cancel.
    const Case cases[] = {
        {"in the simulator", LiveState::inSimulator, 11, false, {"release(11)"}, {}, 1, false},
        {"bound to its object, in its start-up sequence",
         LiveState::creationRequested,
         12,
         false,
         {"release(12)"},
         {},
         1,
         false},
        {"creation still queued", LiveState::creationRequested, 0, true, {}, cancelA, 0, false},
        {"creation sent, object not yet reported",
         LiveState::creationRequested,
         0,
         false,
         {},
         cancelA,
         1,
         true},
        {"being removed", LiveState::beingRemoved, 13, false, {}, {}, 1, false},
        {"not yet admitted", LiveState::newFlight, 0, false, {}, {}, 1, false},
    };
    auto& live = engine->live();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the flag that a final exit keeps is cleared by hand to
        // let the next request start an exit.
        exitInProgress = 0;
        live.clear();
        engine->clearCalls();
        LiveAircraft aircraft;
        aircraft.callsign = "A";
        aircraft.state = c.state;
        aircraft.objectId = c.objectId;
        live.push_back(aircraft);
        engine->cancelQueuedCreationsResult = c.queued;
        // The hook captures this row's case by reference and clears live only when the cancel
        // finds the creation queued.
        engine->onCall = [&](std::string_view name) {
            if (name == "gf_cancelQueuedCreations" && c.queued) {
                live.clear();
            }
        };
        // Drop calls left by earlier rows.
        takeCalls();

        gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);

        Calls released;
        for (const std::string& call : takeCalls()) {
            if (call.starts_with("release(") || call.starts_with("queueRemove(")) {
                released.push_back(call);
            }
        }
        EXPECT_EQ(c.calls, released);
        EXPECT_EQ(c.cancels, engine->callsOf("gf_cancelQueuedCreations"));
        ASSERT_EQ(c.left, live.size());
        if (c.left == 1) {
            EXPECT_EQ(c.marked, live[0].removeOnceCreated);
        }
    }
    // The hook refers to the loop's row, which no longer exists after the loop.
    engine->onCall = [](std::string_view) {};
}

// Every value below is set away from its start, then one restart reset must bring it back.
TEST_F(FinalExitTest, TheRestartResetsBringEveryValueBackToItsStart) {
    mainWindow.showError("bad");
    mainWindow.showMessage("hello", false);
    mainWindow.trafficCell = 1;
    SCAN_LIVERIES.setRaw(true);
    SCAN_AIRPORTS.setRaw(true);
    parkSettingsChanged = true;
    timeShiftActive = true;
    flushStaticRequested = true;
    reservedStandCheckPending = true;
    matchingDepthRaised = true;
    parkTrafficOnlyLatch = 2;
    secondTick = true;
    readerError = true;
    stopRequested = 1;
    exitInProgress = 1;
    flightPaused = true;
    UserAircraftState user;
    user.latitude = 12.0;
    gf_setUserState(user);
    staticRenewalRequested = true;
    secondsCounter = 99;
    staticRenewalPhase = 1;
    blockCallsignChanged = true;
    stockAirportsPath.set("C:\\Scenery");
    // 50 above the maximum; the reset clamps it back to the maximum.
    LATERAL_RANGE.setRaw(LATERAL_RANGE.max() + 50);
    P3D_VERSION.setRaw(5);
    userOnGroundKnown = true;
    flightRunning = true;
    exitReason = ExitReason::RESTART;

    // Only the reset runs here: no exit, no waits.
    lf_restartResets(ExitReason::RESTART);

    EXPECT_EQ("", mainWindow.errorText());
    EXPECT_EQ("", mainWindow.messageText());
    // The traffic cell comes back as 3, not 0.
    EXPECT_EQ(3, mainWindow.trafficCell.load());
    EXPECT_FALSE(SCAN_LIVERIES.value());
    EXPECT_FALSE(SCAN_AIRPORTS.value());
    // The two scan flags are also written to the file as "false".
    EXPECT_EQ("false", stored("SCAN_LIVERIES"));
    EXPECT_EQ("false", stored("SCAN_AIRPORTS"));
    EXPECT_FALSE(parkSettingsChanged);
    EXPECT_FALSE(timeShiftActive);
    EXPECT_FALSE(flushStaticRequested);
    EXPECT_FALSE(reservedStandCheckPending);
    EXPECT_FALSE(matchingDepthRaised);
    EXPECT_EQ(0, parkTrafficOnlyLatch.load());
    EXPECT_FALSE(secondTick);
    EXPECT_FALSE(readerError);
    EXPECT_EQ(0, stopRequested.load());
    EXPECT_EQ(0, exitInProgress.load());
    EXPECT_FALSE(flightPaused);
    EXPECT_EQ(0.0, gf_userState().latitude);
    EXPECT_FALSE(staticRenewalRequested);
    EXPECT_EQ(0, secondsCounter.load());
    EXPECT_EQ(0, staticRenewalPhase.load());
    EXPECT_FALSE(blockCallsignChanged);
    EXPECT_EQ("", stockAirportsPath.text());
    EXPECT_EQ(LATERAL_RANGE.max(), LATERAL_RANGE.value());
    EXPECT_EQ(LATERAL_RANGE.max(), injectionRadiusNm.load());
    // The injection radius in metres is the range in nautical miles × 1852 plus 10000; a maximum
    // of 60 nm would give 121,120 m.
    EXPECT_EQ(LATERAL_RANGE.max() * 1852 + 10000, injectionRadiusMetres.load());
    // The simulator version is taken from P3D_VERSION, here 5.
    EXPECT_EQ(5, simVersion.load());
    EXPECT_FALSE(userOnGroundKnown);
    EXPECT_FALSE(flightRunning);
    EXPECT_EQ(ExitReason::NOT_YET_SET, exitReason.load());
    // The resets also call the four services once each, in this order.
    EXPECT_EQ((Calls{"rtReset", "rtResetWeather", "linkRestartReset", "gf_resetTraffic"}),
              takeCalls());
}

TEST_F(FinalExitTest, TheCountdownShowsEverySecondAndLogsWithFiveLineEnds) {
    ksb::test::RecordingMessageSink messages;
    // A countdown of 3 shows three messages, one per second, with the last in the singular.
    EXPECT_TRUE(lf_showRestartCountdown(3));
    EXPECT_EQ((std::vector<std::string>{"Restarting after 3 seconds", "Restarting after 2 seconds",
                                        "Restarting after 1 second"}),
              messages.messages());
    EXPECT_EQ(std::vector<std::chrono::nanoseconds>(3, 1s), clock->sleeps());
    const auto body = log->body();
    const auto at = std::find(body.begin(), body.end(), "Restarting after 3 seconds");
    ASSERT_NE(body.end(), at);
    // Guards the reads of the four lines after the countdown line.
    ASSERT_GE(body.end() - at, 5);
    // The countdown line is followed by four empty log lines: five line ends in all.
    EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), std::vector<std::string>(at + 1, at + 5));
    // A countdown of 0 returns true and shows nothing.
    EXPECT_TRUE(lf_showRestartCountdown(0));
    EXPECT_EQ(3u, messages.messages().size());
}

TEST_F(FinalExitTest, ANewRequestCutsTheCountdownShortAndTheOldExitLeavesTheFlags) {
    // Ends the window: the cut restart posts nothing, the new exit posts its own end.
    clock->setSleepHook([this] {
        // The first two sleeps come before the countdown, so the third is its first second.
        if (clock->sleeps().size() == 3) { // 0.5 s, 1 s, then the first second of the countdown
            gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
        }
    });
    ksb::test::RecordingMessageSink messages;
    gf_requestExit(ExitReason::RESTART, 30);

    const auto shown = messages.messages();
    // The restart showed 30 and was cut before 29.
    EXPECT_EQ(1, std::count(shown.begin(), shown.end(), "Restarting after 30 seconds"));
    EXPECT_EQ(0, std::count(shown.begin(), shown.end(), "Restarting after 29 seconds"));
    // The cut restart posts nothing; the new exit's EndProgram is the only post.
    EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, port.posted());
    // The restart, cut short, leaves the flag and the reason of the new exit as they are.
    EXPECT_EQ(1, exitInProgress.load());
    EXPECT_EQ(ExitReason::USER_CLOSED_SIM, exitReason.load());
    EXPECT_EQ(0, activeWorkers.load());
}

// The session's end and the display gone ask again every 0.1 s until their exit runs. Asked for
// between a restart's reset steps, the exit must not start beside the reset (it would run under
// the reason the reset clears): it runs after the reset, once, under its own reason.
TEST_F(FinalExitTest, AnExitAskedForDuringARestartsResetRunsAfterItUnderItsOwnReason) {
    // Session end asks with a 15 s countdown, display loss with a 5 s one.
    struct Case {
        const char* name;
        ExitReason reason;
        const char* logged;
        int countdown;
        void (*ask)(MainWindowEvents&);
    };
    const Case cases[] = {
        {"the Windows session ends", ExitReason::WINDOWS_SESSION_ENDS,
         "Exiting: WINDOWS SESSION ENDS", 15,
         [](MainWindowEvents& events) { (void)events.onSessionEnding(); }},
        {"the display is gone", ExitReason::DISPLAY_LOST, "Exiting: DISPLAY LOST", 5,
         [](MainWindowEvents& events) { events.onDisplayLost(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // An exit's thread starts later, as a detached thread may.
        std::deque<std::function<void()>> started;
        // Exit bodies are queued, not run, so an exit asked for during the reset cannot run beside
        // it.
        gf_setExitThreadStarter(
            [&](std::function<void()> body) { started.push_back(std::move(body)); });
        MainWindowEvents events(port);
        bool resetDone = false;
        bool askedAgain = false;
        LinkServices link = gf_linkServices();
        // The reset asks for the other exit in its middle, before the reset is marked done.
        link.restartReset = [&] {
            record("linkRestartReset");
            c.ask(events);
            resetDone = true;
        };
        gf_setLinkServices(link);
        // The caller's next ask, 0.1 s on: the first sleep after the reset.
        clock->setSleepHook([&] {
            if (resetDone && !askedAgain) {
                askedAgain = true;
                c.ask(events);
            }
        });

        // The port outlives the rows; this row's posts are the ones after these.
        const std::size_t postedBefore = port.posted().size();
        gf_requestExit(ExitReason::RESTART, c.countdown);
        // Runs the queued bodies in order, including any queued while an earlier body ran.
        while (!started.empty()) {
            const std::function<void()> body = std::move(started.front());
            started.pop_front();
            body();
        }

        const auto body = log->body();
        EXPECT_EQ(1, std::count(body.begin(), body.end(), "Exiting: RESTART"));
        // Each exit is logged once, and no exit runs under the cleared reason.
        EXPECT_EQ(1, std::count(body.begin(), body.end(), c.logged));
        EXPECT_FALSE(log->contains("NOT_YET_SET"));
        const Calls seen = takeCalls();
        const auto reset = std::find(seen.begin(), seen.end(), "gf_resetTraffic");
        ASSERT_NE(seen.end(), reset);
        // Exactly one flight-plan removal follows the traffic reset: the asked-for exit ran once,
        // after the reset.
        EXPECT_EQ(1, std::count(reset, seen.end(), "gf_removeFlightPlanFolder"));
        auto posted = port.posted();
        posted.erase(posted.begin(), posted.begin() + static_cast<std::ptrdiff_t>(postedBefore));
        EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, posted);
        EXPECT_EQ(c.reason, exitReason.load());
        EXPECT_EQ(1, exitInProgress.load());
        EXPECT_EQ(0, activeWorkers.load());
        // The hook captures this row's locals.
        clock->setSleepHook({});
    }
}

TEST_F(FinalExitTest, AFailingStepIsReportedAndStillEndsTheWindow) {
    engine->onCall = [](std::string_view name) {
        if (name == "gf_removeFlightPlanFolder") {
            // The failure comes from a step of a restart.
            throw std::runtime_error("disk gone");
        }
    };
    ksb::test::RecordingMessageSink messages;
    gf_requestExit(ExitReason::RESTART, 5);

    // The error is shown with the "FinalExit: " prefix, and the window ends instead of restarting.
    EXPECT_EQ(std::vector<std::string>{"FinalExit: disk gone"}, messages.errors());
    EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, port.posted());
    EXPECT_EQ(0, activeWorkers.load());
    EXPECT_EQ(1, exitInProgress.load());
}

TEST_F(FinalExitTest, AStubbornWorkerTurnsARestartIntoTheEnd) {
    // Nothing ever lowers this count.
    activeWorkers = 1; // a worker that never ends
    gf_requestExit(ExitReason::RESTART, 5);

    EXPECT_TRUE(log->contains(
        "===> Workers still running: 1; the restart waits up to 30 s more, then ends the program"));
    EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, port.posted());
    EXPECT_EQ(1, activeWorkers.load());
    // 1.5 s of steps, 6.1 s, then 30 s more; no countdown and no resets.
    EXPECT_EQ(1500ms + 361 * 100ms, sleptTotal());
    // rtReset is never called, so the range from its search to the end is empty.
    EXPECT_EQ(Calls{}, Calls(std::find(calls.begin(), calls.end(), "rtReset"), calls.end()));
}

TEST_F(FinalExitTest, AFinalExitGoesOnAfterTheBoundedWait) {
    activeWorkers = 1;
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
    EXPECT_FALSE(log->contains("Workers still running"));
    // A final exit waits the same 61 polls, 7,600 ms in all, then goes on without the log line.
    EXPECT_EQ(1500ms + 61 * 100ms, sleptTotal());
    EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, port.posted());
}

// The link stops only once the simulator has answered what was under way, or after a bounded
// wait when it never does.
TEST_F(FinalExitTest, TheExitWaitsForTheLinkToSettleBeforeItStops) {
    struct Case {
        const char* name;
        // Polls that return 2 before the link returns 0.
        int answeredAfter; // polls; -1: never
        std::chrono::milliseconds slept;
        bool gaveUp;
    };
    const Case cases[] = {
        {"nothing under way", 0, 1500ms, false},
        {"answered after three more polls", 3, 1800ms, false},
        {"never answered", -1, 1500ms + 50 * 100ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        int polls = 0;
        linkWork = [&]() -> std::size_t {
            record("workUnderWay");
            // Settled once this many earlier polls have been made.
            const bool settled = c.answeredAfter >= 0 && polls >= c.answeredAfter;
            ++polls;
            return settled ? 0 : 2;
        };
        LiveAircraft aircraft;
        aircraft.callsign = "A";
        aircraft.state = LiveState::inSimulator;
        aircraft.objectId = 7;
        engine->live().push_back(aircraft);

        gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);

        const Calls seen = takeCalls();
        const auto at = [&](const char* call) {
            return std::find(seen.begin(), seen.end(), call) - seen.begin();
        };
        // Index of the last poll, found from the end.
        const auto lastPoll =
            seen.rend() - std::find(seen.rbegin(), seen.rend(), "workUnderWay") - 1;
        // At least one poll happened, so the order checks below compare real indices.
        ASSERT_LT(at("workUnderWay"), static_cast<std::ptrdiff_t>(seen.size()));
        // After the release, and over before anything of the close.
        EXPECT_LT(at("release(7)"), at("workUnderWay"));
        EXPECT_LT(lastPoll, at("gf_removeFlightPlanFolder"));
        EXPECT_EQ(c.answeredAfter < 0 ? 51 : c.answeredAfter + 1,
                  std::count(seen.begin(), seen.end(), "workUnderWay"));
        EXPECT_EQ(c.slept, sleptTotal());
        // The give-up line carries the last count returned, 2.
        EXPECT_EQ(c.gaveUp, log->contains("Exit: 2 creation(s) or removal(s) still unanswered"));
        // The stub captures this row's locals.
        linkWork = nullptr;
    }
}

TEST_F(FinalExitTest, AnExitThreadThatCannotStartLeavesTheExitFree) {
    gf_setExitThreadStarter([](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread");
    });
    // The thread failure reaches the caller, and the exit's flag and reason stay free.
    EXPECT_THROW(gf_requestExit(ExitReason::WINDOWS_SESSION_ENDS, 0), std::system_error);
    EXPECT_EQ(0, exitInProgress.load());
    // A caller that asks until its reason shows asks again.
    EXPECT_EQ(ExitReason::NOT_YET_SET, exitReason.load());
    // A later request starts an exit again.
    gf_setExitThreadStarter([](std::function<void()> body) { body(); });
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    // The second request runs a whole exit on the restored starter.
    EXPECT_EQ(std::vector<ui::AppMessage>{ui::AppMessage::EndProgram}, port.posted());
}

TEST_F(FinalExitTest, AStoppedReaderRestartsOnUnauthorisedElseFlagsTheError) {
    struct Case {
        const char* reader;
        bool unauthorised;
    };
    const Case cases[] = {{"Weather Reader", false}, {"Traffic Reader", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        TearDown();
        SetUp();
        // From here requested exits are read back through exits->all().
        exits.emplace();
        ksb::test::RecordingMessageSink messages;
        lf_readerStopped(c.reader, c.unauthorised);
        const std::string text = fmt::format("The {} has stopped with an error", c.reader);
        EXPECT_EQ(std::vector<std::string>{text}, messages.messages());
        // Unauthorised asks for a restart after 15 s and leaves readerError off; any other stop
        // sets readerError and asks for nothing.
        EXPECT_EQ(!c.unauthorised, readerError.load());
        if (c.unauthorised) {
            EXPECT_EQ((std::vector<ksb::test::RecordedExit>{{ExitReason::RESTART, 15}}),
                      exits->all());
        } else {
            EXPECT_TRUE(exits->all().empty());
        }
    }
}

// The exit closes the park airport with trafficMutex held, as a tick may still walk the stands:
// the learned file is written and the feed's park elevation cleared.
TEST_F(FinalExitTest, TheExitClosesTheParkAirportWithTheTrafficMutexHeld) {
    ksb::test::WorkingFolder work;
    ksb::test::FakeParkAirportServices park;
    const std::filesystem::path apf = "airports/archive/stock/EHAM.xml";
    const std::filesystem::path learned = "airports/learned/stock/EHAM.xml";
    // A stock EHAM file with one stand, D1, that the learned file is derived from.
    ksb::test::AirportFileBuilder()
        .parameter("airport_name", "Schiphol")
        .parameter("publisher", "stock")
        .parameter("altitude", "-11")
        .parkpos({{"id", "D1"}, {"latitude", "52.3"}, {"longitude", "4.76"}, {"radius", "30"}})
        .write(apf);
    ksb::ParkAirportState& state = gf_parkAirportState();
    {
        std::lock_guard lock(trafficState.trafficMutex);
        state.name = "EHAM";
        std::string result;
        gf_readApf(result, apf, state.airportName, state.qualityFactors, state.stands);
        ASSERT_EQ(result, "");
        StandObservation learnedHere;
        learnedHere.registration = "PH-BFA";
        learnedHere.day = 2;
        learnedHere.halfHours.set(14);
        learnedHere.sequenceNumber = 1;
        learnedHere.learned = true;
        state.stands[0].observations.push_back(learnedHere);
        // One learned observation not yet written out.
        state.learnedUpdateCount = 1;
    }
    // Drops calls the park services made while the file was loaded.
    park.takeCalls();
    bool held = false;
    StartupServices startup;
    startup.resetParkAirport = [&held] {
        // Nobody else takes it here, so a failed try means this thread holds it.
        held = !trafficState.trafficMutex.try_lock();
        if (!held) {
            trafficState.trafficMutex.unlock();
        }
        // The real reset runs inside the hook, still under the exit's lock.
        gf_resetParkAirport();
    };
    gf_setStartupServices(startup);

    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);

    EXPECT_TRUE(held);
    // The learned observation is written to the learned file, and the park state is emptied with
    // its count at 0.
    ASSERT_TRUE(std::filesystem::exists(learned));
    EXPECT_NE(ksb::test::readBytes(learned).find("PH-BFA"), std::string::npos);
    EXPECT_FALSE(state.parkAirportLoaded);
    EXPECT_EQ(state.learnedUpdateCount, 0);
    // The only park service call clears the feed's park elevation.
    EXPECT_EQ(park.calls(), Calls{"setParkElevation(none)"});
}

} // namespace
