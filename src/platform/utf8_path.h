#pragma once
// The one step between the program's texts and paths. The program's texts are UTF-8, except the
// lines of 8-bit ("ANSI") files, which are kept as their bytes. On Windows
// std::filesystem::path(std::string) reads the ANSI code page (while path::string() writes
// UTF-8), so a name such as "Ördner" would not survive the round trip; on Linux both keep the
// bytes as they are.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A text that names no path: on Windows, neither valid UTF-8 nor valid in the ANSI code page
// (bytes the page leaves undefined, or a page that is UTF-8 itself). The message names the text,
// its bytes outside printable ASCII written as \xNN.
class PathTextException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows: valid UTF-8 is read as UTF-8; any other text in the ANSI code page, as the simulator
// reads the 8-bit file it came from; else throws PathTextException. Linux: the bytes as they are,
// never throws.
std::filesystem::path pathFromUtf8(std::string_view text);

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The same with '/' as the separator on both systems.
inline std::string genericUtf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

} // namespace platform
