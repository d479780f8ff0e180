// A termination signal closes the window as its close button does, once, and never during an
// exit.
#include "app/close_on_signal.h"

#include "app/final_exit.h"
#include "app/window_app.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/run_values.h"
#include "platform/termination_signals.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using ksb::test::RecordedExit;

// The requests deliverTerminationForTests knows: SIGINT, SIGTERM and SIGHUP on Linux; Ctrl-C,
// Ctrl-Break and a closed console on Windows.
constexpr int kInterrupt = 0;
constexpr int kTerminate = 1;
constexpr int kClosedSession = 2;

class CloseOnSignalTest : public ksb::test::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        platform::installTerminationSignals();
    }
    void TearDown() override {
        platform::restoreTerminationSignals();
        WindowFixture::TearDown();
    }

    void check() {
        gf_closeOnTerminationSignal([this] {
            ++closes;
            events.onCloseRequested();
        });
    }

    MainWindowEvents events{port};
    int closes = 0;
};

TEST_F(CloseOnSignalTest, ASignalClosesLikeTheCloseButtonOnce) {
    check();
    EXPECT_EQ(0, closes);

    ASSERT_TRUE(platform::deliverTerminationForTests(kTerminate));
    check();
    EXPECT_EQ(1, closes);
    EXPECT_EQ("Close window button clicked, closing KSBY_P3D ...", mainWindow.messageText());
    EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::USER_CLOSED_SIM, 0}}), exits->all());

    // Taken: the periodic check finds nothing more.
    check();
    EXPECT_EQ(1, closes);
}

TEST_F(CloseOnSignalTest, ASecondSignalDuringTheExitChangesNothing) {
    // The program's own handler marks the exit; its thread does nothing here.
    exits.reset();
    gf_setExitHandler(&gf_finalExitHandler());
    gf_setExitThreadStarter([](std::function<void()>) {});

    ASSERT_TRUE(platform::deliverTerminationForTests(kInterrupt));
    check();
    EXPECT_EQ(1, closes);
    EXPECT_EQ(1, exitInProgress.load());
    gf_showMessage("Exiting ...", false);

    ASSERT_TRUE(platform::deliverTerminationForTests(kTerminate));
    ASSERT_TRUE(platform::deliverTerminationForTests(kClosedSession));
    for (int i = 0; i < 3; ++i) {
        check();
    }
    EXPECT_EQ(1, closes);
    EXPECT_EQ("Exiting ...", mainWindow.messageText());

    gf_setExitThreadStarter({});
    gf_setExitHandler(nullptr);
}

TEST_F(CloseOnSignalTest, ASignalDuringAnotherExitWaitsUntilARestartCountdownClearsIt) {
    exitInProgress = 1;
    ASSERT_TRUE(platform::deliverTerminationForTests(kTerminate));
    check();
    EXPECT_EQ(0, closes);
    EXPECT_TRUE(exits->all().empty());

    // The restart's resets clear the flag for the countdown; the close then ends it.
    exitInProgress = 0;
    check();
    EXPECT_EQ(1, closes);
    EXPECT_EQ((std::vector<RecordedExit>{{ExitReason::USER_CLOSED_SIM, 0}}), exits->all());
}

} // namespace
