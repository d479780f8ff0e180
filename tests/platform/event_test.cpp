/*
 * Checks a manual-reset event: a zero wait only polls, the event stays set across repeated waits,
 * and only reset clears it.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

namespace {

TEST(EventTest, ManualResetWithBoundedWait) {
    platform::Event event;
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(std::chrono::milliseconds(0)));
    event.set();
    EXPECT_TRUE(event.wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(event.wait(std::chrono::milliseconds(0)));
    event.reset();
    EXPECT_FALSE(event.isSet());
}

} // namespace
