#include "platform/timer_resolution.h"

#include <gtest/gtest.h>

namespace {

// Linux sleeps precisely at any resolution.
TEST(TimerResolutionOnLinux, ChangesNothing) {
    const platform::TimerResolutionScope scope(1);
    EXPECT_EQ(scope.held(), 0);
}

} // namespace
