#pragma once
// For test rows that name where Windows differs: built in, so both platforms compile every row.

namespace ksb::test {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// Why a test of a failure to read a file's state cannot run on Windows: its C runtime reports
// every such failure as "not found" (msvcrt's _wstat64), and a test cannot make the looping
// symbolic link that provokes one on Linux.
inline constexpr const char* kNoStateError =
    "Windows reports a state that cannot be read as not found";

} // namespace ksb::test

// Skips a test of a fault that Windows cannot provoke, with the reason; doc/windows.md lists them.
#define KSBY_NOT_ON_WINDOWS(reason)                                                                \
    if (!::ksb::test::kWindows) {                                                                  \
    } else                                                                                         \
        GTEST_SKIP() << "not on Windows: " << (reason)
