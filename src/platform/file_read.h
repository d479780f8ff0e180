#pragma once
// Reads a whole file while letting others replace it. On Windows a reader that did not share the
// file for deletion makes a concurrent save by rename fail; this one shares it fully.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// True with bytes holding the file's contents; false with error set (bytes then empty).
bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error);

// The same into a buffer kept from file to file: it grows when a file needs more and never
// shrinks, so a reader of thousands of files neither allocates nor clears for each. True with
// the file's bytes in buffer[0, length); false with error set and length 0.
bool readWholeFileInto(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                       std::size_t& length, std::error_code& error);

} // namespace platform
