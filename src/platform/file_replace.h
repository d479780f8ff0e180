#pragma once
// Renames a finished file over the one it replaces. On Windows a file that another thread or
// program has open (a reader that did not share it for deletion) cannot be replaced until it is
// closed, so the replace is retried there for a short, bounded time.
#include <filesystem>
#include <system_error>

namespace platform {

// True when to now holds what from held and from is gone; false with error set otherwise, both
// files then as they were.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error);

} // namespace platform
