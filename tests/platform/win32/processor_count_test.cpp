// The count follows the processors the process may run on, not the machine's.
#include "platform/processor_count.h"
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

// Restores the process's affinity when the test ends.
class SavedAffinity {
public:
    SavedAffinity() { ok_ = ::GetProcessAffinityMask(::GetCurrentProcess(), &saved_, &system_); }
    ~SavedAffinity() {
        if (ok_) {
            ::SetProcessAffinityMask(::GetCurrentProcess(), saved_);
        }
    }
    SavedAffinity(const SavedAffinity&) = delete;
    SavedAffinity& operator=(const SavedAffinity&) = delete;
    DWORD_PTR mask() const { return saved_; }
    bool ok() const { return ok_ != 0; }

private:
    DWORD_PTR saved_ = 0;
    DWORD_PTR system_ = 0;
    BOOL ok_ = FALSE;
};

TEST(ProcessorCount, FollowsTheAffinityMask) {
    SavedAffinity saved;
    ASSERT_TRUE(saved.ok());
    const int allowed = std::popcount(static_cast<unsigned long long>(saved.mask()));
    EXPECT_EQ(platform::processorCount(), static_cast<unsigned>(allowed));

    // Pinned to the first allowed processor, as "start /affinity 1" would.
    const DWORD_PTR first = saved.mask() & (~saved.mask() + 1);
    ASSERT_NE(::SetProcessAffinityMask(::GetCurrentProcess(), first), 0);
    EXPECT_EQ(platform::processorCount(), 1U);
}

} // namespace
