// A request to close, as each system delivers it, marks one request until it is taken.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>

namespace {

// Nothing is marked before installTerminationSignals, so even kind 0, which is in range, is not
// delivered yet.
TEST(TerminationTest, EachKindOfRequestMarksOneRequestWhileInstalled) {
    EXPECT_FALSE(platform::deliverTerminationForTests(0));
    platform::installTerminationSignals();
    struct Case {
        const char* name;
        int which;
        bool delivered;
    };
    const Case cases[] = {
        {"interrupt", 0, true},         {"termination", 1, true},      {"closed session", 2, true},
        {"below the range", -1, false}, {"above the range", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kinds 0 to 2 are the three requests; -1 and 3 lie outside that range and must leave
        // nothing pending.
        EXPECT_EQ(platform::deliverTerminationForTests(c.which), c.delivered);
        EXPECT_EQ(platform::terminationPending(), c.delivered);
        platform::drainTerminationWake();
        // Taking clears the mark, so the second take in the next line finds none and each case
        // starts clean.
        EXPECT_EQ(platform::takeTermination(), c.delivered);
        EXPECT_FALSE(platform::takeTermination());
    }
    platform::restoreTerminationSignals();
    // After restoring, even an in-range kind is refused and nothing is left pending.
    EXPECT_FALSE(platform::deliverTerminationForTests(1));
    EXPECT_FALSE(platform::terminationPending());
}

} // namespace
