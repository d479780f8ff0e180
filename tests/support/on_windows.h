#pragma once
// For test rows that name where Windows differs: built in, so both platforms compile every row.

namespace ksb::test {

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

} // namespace ksb::test
