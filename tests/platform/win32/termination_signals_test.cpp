#include "platform/termination_signals.h"

#include <gtest/gtest.h>

namespace {

// The console control handler marks the request; there is no wake pipe to watch.
TEST(TerminationOnWindows, InstallsOnceWithoutAWakePipeAndRestores) {
    platform::installTerminationSignals();
    platform::installTerminationSignals();
    EXPECT_EQ(platform::terminationWakeFd(), -1);
    platform::drainTerminationWake();
    EXPECT_FALSE(platform::terminationPending());
    EXPECT_FALSE(platform::takeTermination());
    platform::restoreTerminationSignals();
    platform::restoreTerminationSignals();
    EXPECT_FALSE(platform::terminationPending());
}

} // namespace
