#include "platform/heap_trim.h"

#include <gtest/gtest.h>

namespace {

// The Windows heap gives freed pages back by itself.
TEST(HeapTrimOnWindows, HasNothingToGiveBack) {
    EXPECT_FALSE(platform::releaseFreeHeap());
}

} // namespace
