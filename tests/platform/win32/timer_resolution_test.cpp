/*
 * Checks that a TimerResolutionScope reports as held the resolution it was asked for, and reports
 * zero when asked for zero or a negative value.
 */
#include "platform/timer_resolution.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerResolutionOnWindows, HoldsTheAskedResolutionForTheScope) {
    struct Case {
        const char* name;
        int asked;
        int held;
    };
    const Case cases[] = {{"one millisecond", 1, 1}, {"nothing asked", 0, 0}, {"negative", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::TimerResolutionScope scope(c.asked);
        EXPECT_EQ(scope.held(), c.held);
    }
}

} // namespace
