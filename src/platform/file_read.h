#pragma once
// Reads a whole file while letting others replace it. On Windows a reader that did not share the
// file for deletion makes a concurrent save by rename fail; this one shares it fully.
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// True with bytes holding the file's contents; false with error set (bytes then empty).
bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error);

} // namespace platform
