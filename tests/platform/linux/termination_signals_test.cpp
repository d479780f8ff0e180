/*
 * Checks that each termination signal marks a pending request and makes a wake descriptor
 * readable, and that repeated signals collapse into one request. It also checks that a second
 * install changes nothing and that restoring brings back the earlier action. The fixture installs
 * before each test and restores after it.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <string>

namespace {

// A zero-timeout poll, so the check never waits; it is true only when data is ready to read.
bool lf_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// Installed for one test, the earlier actions back afterwards.
class TerminationSignalsOnLinux : public ::testing::Test {
protected:
    void SetUp() override { platform::installTerminationSignals(); }
    void TearDown() override { platform::restoreTerminationSignals(); }
};

TEST_F(TerminationSignalsOnLinux, EachSignalMarksTheRequestAndWakesThePipe) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    const int fd = platform::terminationWakeFd();
    ASSERT_GE(fd, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::terminationPending());
        EXPECT_FALSE(lf_readable(fd));
        // In this single thread, raise runs the handler before it returns, so its effects are
        // visible at once.
        ASSERT_EQ(0, std::raise(c.signal));
        EXPECT_TRUE(platform::terminationPending());
        EXPECT_TRUE(lf_readable(fd));
        platform::drainTerminationWake();
        EXPECT_FALSE(lf_readable(fd));
        // Draining the pipe leaves the request; taking it clears it once.
        EXPECT_TRUE(platform::terminationPending());
        EXPECT_TRUE(platform::takeTermination());
        EXPECT_FALSE(platform::takeTermination());
    }
}

TEST_F(TerminationSignalsOnLinux, ManySignalsNeverBlockAndStayOneRequest) {
    // Far more than a pipe holds: the handler must never block on a full pipe.
    for (int i = 0; i < 100000; ++i) {
        // A handler that blocked on a full pipe would hang here, since raise waits for the
        // handler.
        ASSERT_EQ(0, std::raise(SIGTERM));
    }
    platform::drainTerminationWake();
    EXPECT_FALSE(lf_readable(platform::terminationWakeFd()));
    EXPECT_TRUE(platform::takeTermination());
    EXPECT_FALSE(platform::takeTermination());
}

TEST_F(TerminationSignalsOnLinux, AnotherInstallChangesNothingAndTheRestoreBringsBackTheOldAction) {
    const int fd = platform::terminationWakeFd();
    platform::installTerminationSignals();
    EXPECT_EQ(fd, platform::terminationWakeFd());
    platform::restoreTerminationSignals();
    struct sigaction now {};
    ASSERT_EQ(0, ::sigaction(SIGTERM, nullptr, &now));
    // SIGTERM held its default action before the fixture installed, so the restore yields SIG_DFL.
    EXPECT_EQ(SIG_DFL, now.sa_handler);
    platform::installTerminationSignals();
    ASSERT_EQ(0, ::sigaction(SIGTERM, nullptr, &now));
    EXPECT_NE(SIG_DFL, now.sa_handler);
}

} // namespace
