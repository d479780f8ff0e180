#pragma once
// The system's texts are UTF-8; paths made from them go through char8_t. On Windows
// std::filesystem::path(std::string) reads the ANSI code page (while path::string() writes
// UTF-8), so a name such as "Ördner" would not survive the round trip; on Linux both keep the
// bytes as they are.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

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
