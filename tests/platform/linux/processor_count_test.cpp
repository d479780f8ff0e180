// The count follows the processors the process may run on, not the machine's.
#include "platform/processor_count.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

// Restores the calling thread's affinity when the test ends.
class SavedAffinity {
public:
    SavedAffinity() { savedOk_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
    ~SavedAffinity() {
        if (savedOk_) {
            sched_setaffinity(0, sizeof saved_, &saved_);
        }
    }
    SavedAffinity(const SavedAffinity&) = delete;
    SavedAffinity& operator=(const SavedAffinity&) = delete;
    const cpu_set_t& mask() const { return saved_; }
    bool ok() const { return savedOk_; }

private:
    cpu_set_t saved_{};
    bool savedOk_ = false;
};

TEST(ProcessorCount, FollowsTheAffinityMask) {
    SavedAffinity saved;
    ASSERT_TRUE(saved.ok());
    const int allowed = CPU_COUNT(&saved.mask());
    EXPECT_EQ(platform::processorCount(), static_cast<unsigned>(allowed));

    // Pinned to the first allowed processor, as "taskset -c N" would.
    int first = 0;
    while (!CPU_ISSET(first, &saved.mask())) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(platform::processorCount(), 1U);
}

} // namespace
