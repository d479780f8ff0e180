// What CreateMutexW's outcome means for the start: no second process of another user is needed.
#include "platform/single_instance.h"
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

namespace {

using Status = platform::SingleInstanceResult::Status;

// win32InstanceStatus decides from CreateMutexW's handle and last error alone. A handle with
// ERROR_ALREADY_EXISTS, or no handle with access denied (a mutex of another user or integrity
// level), both mean an instance runs. Any other failure counts as failed.
TEST(SingleInstanceOnWindows, TheOutcomeOfCreateMutexDecidesTheStart) {
    struct Case {
        const char* name;
        bool handleMade;
        unsigned long lastError;
        Status want;
    };
    const Case cases[] = {
        {"a new name", true, ERROR_SUCCESS, Status::acquired},
        {"held by this user's instance", true, ERROR_ALREADY_EXISTS, Status::alreadyRunning},
        {"held by another user or level", false, ERROR_ACCESS_DENIED, Status::alreadyRunning},
        {"a bad name", false, ERROR_INVALID_NAME, Status::failed},
        {"out of handles", false, ERROR_NOT_ENOUGH_MEMORY, Status::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::detail::win32InstanceStatus(c.handleMade, c.lastError), c.want);
    }
}

} // namespace
