#pragma once
// Copies a file over an existing one. The standard library's copy_file with overwrite_existing
// fails on Windows when the target exists, so the system's own copy does it there.
#include <filesystem>
#include <system_error>

namespace platform {

// True when to holds from's bytes; false with error set when the copy failed.
bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error);

} // namespace platform
