/*
 * Tests MainWindowEvents, which turns window-port events into program actions, against the
 * fixture's fake port, its recorded exits and its log. A close request only shows a message and
 * asks for the USER_CLOSED_SIM exit; the window goes when EndProgram arrives, which stores the
 * window position, writes the time, closes the log and quits. StartWorker adds the worker to
 * activeWorkers before calling the injected launcher, and a failed launch gives the count back and
 * reports the error. The session-end tests follow the query asking for the WINDOWS_SESSION_ENDS
 * exit, and the end then taking port messages in slices of time until EndProgram runs or the wait
 * runs out.
 */
#include "app/window_app.h"
#include "core/exceptions.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/run_state.h"
#include "core/run_values.h"
#include "support/manual_clock.h"
#include "support/scoped_current_dir.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using ksb::test::RecordedExit;

class WindowEventsTest : public ksb::test::WindowFixture {};

// The close message goes to the window but not to the log, and the exit is asked for with code 0
// while the log stays open.
TEST_F(WindowEventsTest, CloseShowsTheMessageAndAsksForTheExitButKeepsTheWindow) {
    MainWindowEvents events(port);
    events.onCloseRequested();

    EXPECT_EQ("Close window button clicked, closing KSBY_P3D ...", mainWindow.messageText());
    EXPECT_FALSE(log->contains("Close window button clicked"));
    EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::USER_CLOSED_SIM, 0}}), exits->all());
    // The window goes only when the exit sends EndProgram.
    EXPECT_FALSE(port.quitCode().has_value());
    EXPECT_TRUE(port.posted().empty());
    EXPECT_TRUE(gf_logIsOpen());
}

// With an error showing, the close message is not shown and the error stays, yet the exit is still
// asked for.
TEST_F(WindowEventsTest, CloseWhileAnErrorStandsStillAsksForTheExit) {
    MainWindowEvents events(port);
    gf_showError("1001: RT error");
    events.onCloseRequested();
    EXPECT_EQ("", mainWindow.messageText());
    EXPECT_EQ("1001: RT error", mainWindow.errorText());
    EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::USER_CLOSED_SIM, 0}}), exits->all());
}

TEST_F(WindowEventsTest, EveryCommandInvalidatesTheControlsRegion) {
    // "Check version" downloads into the working folder.
    const ksb::test::TempFolder work;
    const ksb::test::ScopedCurrentDir inWork(work.path());
    MainWindowEvents events(port);
    for (std::uint16_t id :
         {ALWAYS_ON_TOP.commandId(), CHECK_VERSION_BUTTON.commandId(), std::uint16_t{1}}) {
        SCOPED_TRACE(id);
        // Cleared before each command so that only this command's invalidations count; whatever
        // else it repaints, the controls region must come last.
        port.clearInvalidated();
        events.onCommand(id);
        // The control's own step may repaint other regions (a message) first.
        ASSERT_FALSE(port.invalidated().empty());
        EXPECT_EQ(kControlsRegion, port.invalidated().back());
    }
}

// The launcher runs the body inline, so the count is seen as before plus one both at launch and in
// the worker, and it is back to before once lf_startUpKSBY returns.
TEST_F(WindowEventsTest, StartWorkerCountsTheWorkerBeforeItStarts) {
    struct Case {
        const char* name;
        std::int32_t before;
    };
    for (const Case c : {Case{"first worker", 0}, Case{"readers running", 2}}) {
        SCOPED_TRACE(c.name);
        activeWorkers = c.before;
        std::vector<std::int32_t> seenAtLaunch, seenInWorker;
        MainWindowEvents events(
            port,
            [&] {
                seenInWorker.push_back(activeWorkers.load());
                lf_startUpKSBY();
            },
            [&](std::function<void()> body) {
                seenAtLaunch.push_back(activeWorkers.load());
                body(); // a thread that runs at once
            });
        events.onAppMessage(ui::AppMessage::StartWorker);
        EXPECT_EQ(std::vector<std::int32_t>{c.before + 1}, seenAtLaunch);
        EXPECT_EQ(std::vector<std::int32_t>{c.before + 1}, seenInWorker);
        // The worker gives its count back, however it ends (here: without "docs").
        EXPECT_EQ(c.before, activeWorkers.load());
    }
}

// Each failure in the launcher is caught inside onAppMessage. The count taken for the worker is
// given back (1 stays 1) and the body never runs. A system_error is shown with the lf_wndProc
// prefix and asks for the SYSTEM_ERROR exit, a user error is shown as code and text without an
// exit, and anything else shows Unknown exception.
TEST_F(WindowEventsTest, AFailedWorkerStartIsUndoneAndReported) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string error;
        std::vector<RecordedExit> exits;
    };
    const std::system_error noThread(
        std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    const Case cases[] = {
        {"system error",
         [&] { throw noThread; },
         std::string("lf_wndProc: ") + noThread.what(),
         {{ExitReason::SYSTEM_ERROR, 0}}},
        {"user error", [] { throw ksb::UserErrorException(7, "no worker"); }, "7: no worker", {}},
        {"not a standard exception", [] { throw 42; }, "Unknown exception", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case, so that earlier exits are not counted.
        exits.emplace();
        mainWindow.clearError();
        activeWorkers = 1;
        bool ran = false;
        MainWindowEvents events(
            port, [&] { ran = true; }, [&](std::function<void()>) { c.fail(); });
        EXPECT_NO_THROW(events.onAppMessage(ui::AppMessage::StartWorker));
        EXPECT_FALSE(ran);
        EXPECT_EQ(1, activeWorkers.load());
        EXPECT_EQ(c.error, mainWindow.errorText());
        EXPECT_EQ(c.exits, exits->all());
    }
}

TEST_F(WindowEventsTest, EndProgramSavesThePositionWritesTheTimeClosesTheLogAndQuits) {
    // A manual clock makes the time line written at the end predictable.
    ksb::test::ManualClock clock(1'780'000'000.0);
    ksb::test::ScopedClock scoped(clock);
    MainWindowEvents events(port);
    // The window is created so that the posted EndProgram reaches the events through the port's
    // loop; pump returns the number of messages handled, one here.
    ASSERT_TRUE(port.create("KSBY_P3D", 400, 20, kWindowWidth, kWindowHeight, events));
    // The left and top of this rectangle are what the end stores as MAIN_WINDOW_X and
    // MAIN_WINDOW_Y.
    port.setWindowRect({512, 64, 1392, 580});
    port.post(ui::AppMessage::EndProgram);
    EXPECT_EQ(1u, port.pump());

    EXPECT_EQ(512, MAIN_WINDOW_X.value());
    EXPECT_EQ(64, MAIN_WINDOW_Y.value());
    EXPECT_FALSE(gf_logIsOpen());
    // A line logged after the close must not reach the log: its last line is still the time
    // written at the end.
    gf_log("after the close");
    ASSERT_FALSE(log->body().empty());
    EXPECT_EQ("Thu May 28 20:26:40 2026", log->body().back());
    EXPECT_EQ(std::optional<int>(0), port.quitCode());
}

// A corner at -32000 is not stored: the position set before stays, and the program still quits
// with 0.
TEST_F(WindowEventsTest, EndProgramKeepsTheStartPositionForACornerAtALimit) {
    MainWindowEvents events(port);
    MAIN_WINDOW_X.setRaw(250);
    MAIN_WINDOW_Y.setRaw(30);
    port.setWindowRect({-32000, -32000, -31840, -31972});
    events.onAppMessage(ui::AppMessage::EndProgram);
    EXPECT_EQ(250, MAIN_WINDOW_X.value());
    EXPECT_EQ(30, MAIN_WINDOW_Y.value());
    EXPECT_EQ(std::optional<int>(0), port.quitCode());
}

// Each call asks for the DISPLAY_LOST exit again until exitReason shows that exit under way, yet
// the loss is logged only once over all three calls.
TEST_F(WindowEventsTest, DisplayLostAsksForItsExitUntilItRuns) {
    MainWindowEvents events(port);
    events.onDisplayLost();
    EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::DISPLAY_LOST, 0}}), exits->all());
    // Asked again on the port's next step: another exit held it off.
    events.onDisplayLost();
    EXPECT_EQ(2u, exits->all().size());
    // Once it runs, nothing more.
    exitReason = ExitReason::DISPLAY_LOST;
    events.onDisplayLost();
    EXPECT_EQ(2u, exits->all().size());
    EXPECT_EQ(std::vector<std::string>{"===> The display connection was lost"}, log->body());
}

// With the display lost, the rectangle is not stored: the position set before stays, no
// MAIN_WINDOW_ line is logged, the log still closes with the time, and the quit code is
// kDisplayLostStatus, which is 2.
TEST_F(WindowEventsTest, EndProgramWithoutTheDisplayKeepsTheLastPositionAndQuitsWithItsStatus) {
    ksb::test::ManualClock clock(1'780'000'000.0);
    ksb::test::ScopedClock scoped(clock);
    MainWindowEvents events(port);
    MAIN_WINDOW_X.setRaw(250);
    MAIN_WINDOW_Y.setRaw(30);
    port.setWindowRect({512, 64, 1392, 580});
    port.setDisplayLost(true);
    events.onAppMessage(ui::AppMessage::EndProgram);

    EXPECT_EQ(250, MAIN_WINDOW_X.value());
    EXPECT_EQ(30, MAIN_WINDOW_Y.value());
    EXPECT_FALSE(log->contains("MAIN_WINDOW_"));
    EXPECT_FALSE(gf_logIsOpen());
    ASSERT_FALSE(log->body().empty());
    EXPECT_EQ("Thu May 28 20:26:40 2026", log->body().back());
    EXPECT_EQ(std::optional<int>(ui::kDisplayLostStatus), port.quitCode());
    EXPECT_EQ(2, ui::kDisplayLostStatus);
}

// Windows logs off: the exit a close runs, held up with a reason, and the end done inside the
// session's last message, since the loop does not run again.
TEST_F(WindowEventsTest, TheSessionsEndRunsTheExitAndEndsTheProgramInItsLastMessage) {
    struct Case {
        const char* name;
        bool exitEndsInTime; // the exit posts EndProgram before the session's end
        bool ending;         // WM_ENDSESSION's wParam
        // wantTakes counts the port's take calls, one per waiting slice; a missing wantQuit means
        // the program must not quit.
        std::size_t wantTakes;
        std::optional<int> wantQuit;
        bool wantLateLine;
    };
    constexpr std::size_t kSlices = 450; // 45 s in slices of 0.1 s
    const Case cases[] = {
        {"the exit ended first", true, true, 1, 0, false},
        {"the exit never ends", false, true, kSlices, 0, true},
        {"the end is cancelled", true, false, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh port, exit recorder and log for each case, so take counts, posts and lines start
        // from nothing.
        ksb::test::FakeWindowPort port;
        exits.reset();
        exits.emplace();
        log.reset();
        log.emplace();
        MainWindowEvents events(port);
        // The query allows the end with true, after asking for the WINDOWS_SESSION_ENDS exit and
        // setting the block reason.
        EXPECT_TRUE(events.onSessionEnding());
        EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::WINDOWS_SESSION_ENDS, 0}}), exits->all());
        EXPECT_EQ("KSBY_P3D removes its aircraft from the simulator and saves its settings",
                  port.endBlockReason().value_or(""));
        if (c.exitEndsInTime) {
            port.post(ui::AppMessage::EndProgram);
        }
        // With EndProgram already posted, the first take finds it; without one, all 450 slices
        // pass, the late line is logged and the program still quits with 0; a cancelled end waits
        // for nothing.
        events.onSessionEnd(c.ending);

        EXPECT_EQ(c.wantTakes, port.takeCalls());
        EXPECT_EQ(c.wantQuit, port.quitCode());
        // The log is closed exactly when the program quit, and the block reason is cleared at the
        // same point.
        EXPECT_EQ(c.wantQuit.has_value(), !gf_logIsOpen());
        EXPECT_EQ(c.wantQuit.has_value() ? "" : "KSBY_P3D removes its aircraft from the "
                                               "simulator and saves its settings",
                  port.endBlockReason().value_or("?"));
        // Asked again in every slice while no exit of its own runs.
        EXPECT_EQ(c.exitEndsInTime ? 1u : kSlices + 1, exits->all().size());
        EXPECT_EQ(c.wantLateLine,
                  log->contains("The Windows session ends before the exit did, after 45 s"));
        if (!c.ending) {
            // The exit goes on and ends the program through the loop, as after a close.
            EXPECT_EQ(1u, port.pendingPosts());
            events.onAppMessage(ui::AppMessage::EndProgram);
            EXPECT_EQ(std::optional<int>(0), port.quitCode());
        }
        // Once the program ended, a later end has nothing to wait for.
        events.onSessionEnd(true);
        EXPECT_EQ(c.wantTakes, port.takeCalls());
    }
}

// The system may end the session without asking first: the end then does what the question
// does, before its first wait: the block reason, then the exit asked for.
TEST_F(WindowEventsTest, AnEndThatWasNotAskedAboutFirstHoldsItUpAndAsksForTheExitAtOnce) {
    // Records, at each exit request, the reason, the block reason shown then and the takes made so
    // far, which proves that the block reason is set and the exit asked for before the first wait.
    struct Seen {
        ExitReason reason;
        std::optional<std::string> blockReason;
        std::size_t takesBefore;
        bool operator==(const Seen&) const = default;
    };
    // Records what the port showed when the exit was asked for; the exit ends at once.
    class Handler final : public ksb::ExitHandler {
    public:
        explicit Handler(ksb::test::FakeWindowPort& port) : port_(port) {}
        // This exit ends at once: it marks itself as running and posts EndProgram, so the first
        // take finds it.
        void requestExit(ExitReason reason, int) override {
            seen.push_back({reason, port_.endBlockReason(), port_.takeCalls()});
            exitReason = reason;
            port_.post(ui::AppMessage::EndProgram);
        }
        std::vector<Seen> seen;

    private:
        ksb::test::FakeWindowPort& port_;
    };
    struct Case {
        const char* name;
        bool ending;
        std::vector<Seen> want;
        std::optional<int> wantQuit;
    };
    const std::string reason = "KSBY_P3D removes its aircraft from the simulator and saves its "
                               "settings";
    const Case cases[] = {
        {"ending", true, {{ExitReason::WINDOWS_SESSION_ENDS, reason, 0}}, 0},
        {"cancelled", false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ksb::test::FakeWindowPort port;
        Handler handler(port);
        // Installed for this case only, and the fixture's recorder is put back after the end.
        gf_setExitHandler(&handler);
        // NOT_YET_SET, so that no exit counts as already under way.
        exitReason = ExitReason::NOT_YET_SET;
        MainWindowEvents events(port);
        events.onSessionEnd(c.ending);
        gf_setExitHandler(&*exits);
        EXPECT_EQ(c.want, handler.seen);
        EXPECT_EQ(c.wantQuit, port.quitCode());
        // An end takes once, finding the posted EndProgram; a cancelled end neither asks for the
        // exit nor waits.
        EXPECT_EQ(c.ending ? 1u : 0u, port.takeCalls());
    }
}

// With exitReason already WINDOWS_SESSION_ENDS, neither the query nor the end asks for the exit
// again, and the posted EndProgram still ends the program with 0.
TEST_F(WindowEventsTest, ASessionExitAlreadyUnderWayIsNotAskedForAgain) {
    MainWindowEvents events(port);
    exitReason = ExitReason::WINDOWS_SESSION_ENDS;
    EXPECT_TRUE(events.onSessionEnding());
    port.post(ui::AppMessage::EndProgram);
    events.onSessionEnd(true);
    EXPECT_TRUE(exits->all().empty());
    EXPECT_EQ(std::optional<int>(0), port.quitCode());
}

} // namespace
