#pragma once
// A path as an 8-bit text for interfaces that read paths in the system's ANSI code page (the
// simulator's: its texts are char). On Windows the path's own text when every character has a
// form in the ANSI code page, else its short (8.3) form, which names the same file in ASCII
// where the volume keeps short names; the file must exist for that. On Linux the path's bytes.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// MAX_PATH less the terminating zero: the longest text a char[260] path field holds.
inline constexpr std::size_t kMaxAnsiPathBytes = 259;

// nullopt when neither form exists or fits in kMaxAnsiPathBytes.
std::optional<std::string> ansiPathText(const std::filesystem::path& path);

} // namespace platform
