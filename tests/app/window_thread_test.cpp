/*
 * Tests the main window when other threads write to it: in the first test, eight writer threads
 * update parameters, check boxes, enabled states, messages, the message clock and window texts
 * while the test thread plays the GUI loop. That loop pumps and paints until a joiner thread
 * reports that every writer has ended. Afterwards each control's mirrored state must match its
 * widget, and each single-writer value must equal its last write. A second test posts StartWorker
 * twice and checks the active-worker count the worker sees on entry. A third runs the whole main
 * window loop and closes it from an idle hook once the worker has ended.
 */
#include "app/window_app.h"
#include "core/controls.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/run_values.h"
#include "platform/event.h"
#include "support/wait_for.h"
#include "support/window_fixture.h"

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Drops every drawing call, so paint runs its full path with no output to check.
class NullCanvas final : public ui::Canvas {
public:
    void fillRect(ui::Rect, ui::Rgb) override {}
    void line(int, int, int, int, ui::Rgb) override {}
    void text(int, int, std::string_view, ui::Rgb) override {}
};

using ksb::test::waitFor;

// Only a failing test waits this long for the writers' start.
constexpr std::chrono::seconds kStartBound{30};

class WindowThreadTest : public ksb::test::WindowFixture {};

TEST_F(WindowThreadTest, ManyWritersWhileTheGuiDrainsAndPaints) {
    MainWindowEvents events(port);
    // Asserted before any thread exists, so a window that cannot be created ends the test with
    // nothing left to join.
    ASSERT_TRUE(port.create("KSBY_P3D", 400, 20, kWindowWidth, kWindowHeight, events));
    // Every writer's last index is 399, and the final checks are worked from it. For example, 399
    // is odd, so WEEK ends unchecked and REREAD_BUTTON ends disabled.
    constexpr int kRounds = 400;

    // The writers start together once the GUI loop runs.
    platform::Event go;
    std::vector<std::thread> writers;
    writers.emplace_back([&go] {
        // The wait is bounded: if the GUI loop never reaches its first frame, the expectation
        // fails after kStartBound and the writer then runs anyway.
        EXPECT_TRUE(go.wait(kStartBound));
        for (int i = 0; i < kRounds; ++i) {
            MAX_LIVE.setRaw(i);
            lf_showIntParameter(MAX_LIVE);
        }
    });
    writers.emplace_back([&go] {
        EXPECT_TRUE(go.wait(kStartBound));
        for (int i = 0; i < kRounds; ++i) {
            lf_setCheckBox(WEEK, i % 2 == 0);
        }
    });
    writers.emplace_back([&go] {
        EXPECT_TRUE(go.wait(kStartBound));
        for (int i = 0; i < kRounds; ++i) {
            gf_enableControl(REREAD_BUTTON.commandId(), i % 2 == 0);
        }
    });
    writers.emplace_back([&go] {
        EXPECT_TRUE(go.wait(kStartBound));
        for (int i = 0; i < kRounds; ++i) {
            gf_showMessage(fmt::format("message {}", i), false);
            // Every 50th round shows an error and clears it at once, so the error text ends empty.
            // Meanwhile each GUI frame expects a snapshot never to hold both a message and an
            // error.
            if (i % 50 == 0) {
                gf_showError(fmt::format("error {}", i));
                mainWindow.clearError();
            }
        }
    });
    writers.emplace_back([&go] {
        EXPECT_TRUE(go.wait(kStartBound));
        for (int i = 0; i < kRounds; ++i) {
            // Only this thread ticks the clock, so the end check expects exactly kRounds ticks,
            // none lost to the GUI thread.
            mainWindow.tickMessageClock();
        }
    });
    writers.emplace_back([&go] {
        EXPECT_TRUE(go.wait(kStartBound));
        for (int i = 0; i < kRounds; ++i) {
            mainWindow.liveCount = i;
            mainWindow.setText(WindowText::userTitle, fmt::format("title {}", i), kStatusRegion);
        }
    });
    // Two threads write the same field.
    for (char who : {'A', 'B'}) {
        // Both threads write the same field, so which one wins is not fixed. The end checks only
        // compare the digits after the first letter, and the mirror against the widget.
        writers.emplace_back([&go, who] {
            EXPECT_TRUE(go.wait(kStartBound));
            for (int i = 0; i < kRounds; ++i) {
                BLOCK_CALLSIGN.assign(fmt::format("{}{}", who, i));
                lf_showTextParameter(BLOCK_CALLSIGN);
                gf_enableControl(BLOCK_CALLSIGN.commandId(), who == 'A');
            }
        });
    }
    std::atomic<bool> done{false};
    // Joining here instead of on the test thread keeps the GUI loop pumping while writers still
    // run. Done is set only after every join has returned.
    std::thread joiner([&] {
        for (auto& t : writers) {
            t.join();
        }
        done = true;
    });

    // The GUI thread.
    NullCanvas canvas;
    int frames = 0;
    // The loop runs at least one frame before go is set, and done cannot turn true before go, so
    // the writers always meet a running GUI loop.
    do {
        port.pump();
        port.paint(canvas);
        const MainWindowSnapshot s = mainWindow.snapshot();
        EXPECT_TRUE(s.message.empty() || s.error.empty());
        // Reads every control's mirror and widget text each frame, so these reads race with the
        // writers' updates.
        for (const ControlRow& row : controlTable()) {
            (void)gf_controlState(row.control->commandId());
            (void)port.text(row.control->commandId());
        }
        if (++frames == 1) {
            go.set();
        }
    } while (!done.load());
    joiner.join();

    // The last write per control and property wins, in the mirror and in the widget alike.
    for (const ControlRow& row : controlTable()) {
        const std::uint16_t id = row.control->commandId();
        SCOPED_TRACE(id);
        const auto state = gf_controlState(id);
        const auto widget = port.widget(id);
        ASSERT_TRUE(state && widget);
        EXPECT_EQ(state->text, widget->text);
        EXPECT_EQ(state->enabled, widget->enabled);
        EXPECT_EQ(state->checked, widget->checked);
    }
    EXPECT_EQ(fmt::format("{}", kRounds - 1), port.text(MAX_LIVE.commandId()));
    EXPECT_FALSE(port.checked(WEEK.commandId()));
    EXPECT_FALSE(WEEK.value());
    EXPECT_FALSE(port.widget(REREAD_BUTTON.commandId())->enabled);
    EXPECT_EQ(BLOCK_CALLSIGN.value().substr(1), std::to_string(kRounds - 1));
    EXPECT_EQ(kRounds - 1, mainWindow.liveCount.load());
    EXPECT_EQ(fmt::format("title {}", kRounds - 1), mainWindow.text(WindowText::userTitle));
    EXPECT_EQ(kRounds, mainWindow.messageClock.load());
    EXPECT_EQ("", mainWindow.errorText());
    // A message text is expected exactly when a shown-at time is set.
    EXPECT_EQ(mainWindow.messageText().empty(), mainWindow.messageShownAt.load() == 0);
}

TEST_F(WindowThreadTest, StartWorkerCountsTheWorkerBeforeItsThreadRuns) {
    // A restart starts a new worker in the same window: run it twice.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The shared_ptr lets the worker lambda be copied, since std::promise itself is move-only.
        auto entered = std::make_shared<std::promise<std::int32_t>>();
        std::future<std::int32_t> seen = entered->get_future();
        MainWindowEvents events(port, [entered] {
            // The count is read before lf_startUpKSBY runs, so seeing 1 shows the worker was
            // counted before its thread started. It is expected back at 0 by the time the value
            // arrives.
            const std::int32_t atEntry = activeWorkers.load();
            lf_startUpKSBY();
            entered->set_value(atEntry);
        });
        events.onAppMessage(ui::AppMessage::StartWorker);
        // Asserted with a bound, so a worker that never runs fails here rather than blocking
        // forever in get.
        ASSERT_EQ(std::future_status::ready, seen.wait_for(30s));
        EXPECT_EQ(1, seen.get());
        EXPECT_EQ(0, activeWorkers.load());
    }
}

TEST_F(WindowThreadTest, TheProgramRunsItsWorkerAndEndsOnTheCloseButton) {
    exits.reset(); // the program's own exit handler
    // Once a quit code is set the hook returns false. Until then it waits for the worker count to
    // reach 0 and requests a close, as a user would.
    port.setIdleHook([this] {
        if (port.quitCode()) {
            return false;
        }
        // The user closes the window once the worker has ended.
        EXPECT_TRUE(waitFor([] { return activeWorkers.load() == 0; }));
        port.events()->onCloseRequested();
        return true;
    });
    // The loop must return 0, having posted exactly StartWorker then EndProgram, in that order.
    EXPECT_EQ(0, gf_runMainWindow(port));
    EXPECT_EQ(
        (std::vector<ui::AppMessage>{ui::AppMessage::StartWorker, ui::AppMessage::EndProgram}),
        port.posted());
}

} // namespace
