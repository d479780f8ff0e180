/*
 * Checks that setThreadName names the calling thread, threadName reads it back, and longer names
 * are cut to kThreadNameMax characters.
 */
#include "platform/thread_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ThreadName, NamesTheCallingThreadAndCutsLongNames) {
    const std::string before = platform::threadName();
    platform::setThreadName("ksby-worker");
    EXPECT_EQ("ksby-worker", platform::threadName());
    platform::setThreadName("ksby-a-name-far-too-long");
    // The 24-character name keeps its first 15 characters.
    EXPECT_EQ("ksby-a-name-far", platform::threadName());
    EXPECT_EQ(platform::kThreadNameMax, platform::threadName().size());
    platform::setThreadName(before);
}

} // namespace
