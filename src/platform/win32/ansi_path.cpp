#include "platform/ansi_path.h"

#include "platform/win32/windows_api.h"

#include <climits>
#include <string_view>

namespace platform {

namespace {

// The text in the ANSI code page; nullopt when a character has no exact form there (no
// best-fit look-alikes: "Ω" must not become "O" and name another file).
std::optional<std::string> lf_ansiText(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int inLength = static_cast<int>(wide.size());
    // A UTF-8 ANSI code page holds every character, and refuses the default-character check.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const int length = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), inLength, nullptr, 0,
                                             nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(CP_ACP, flags, wide.data(), inLength, text.data(), length, nullptr,
                              usedDefaultOut) != length ||
        usedDefault || text.size() > kMaxAnsiPathBytes) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::wstring> lf_shortPath(const std::wstring& path) {
    const DWORD needed = ::GetShortPathNameW(path.c_str(), nullptr, 0);
    if (needed == 0) {
        return std::nullopt;
    }
    std::wstring shortPath(needed, L'\0');
    const DWORD written = ::GetShortPathNameW(path.c_str(), shortPath.data(), needed);
    if (written == 0 || written >= needed) {
        return std::nullopt;
    }
    shortPath.resize(written);
    return shortPath;
}

} // namespace

std::optional<std::string> ansiPathText(const std::filesystem::path& path) {
    if (std::optional<std::string> text = lf_ansiText(path.native())) {
        return text;
    }
    if (const std::optional<std::wstring> shortPath = lf_shortPath(path.native())) {
        return lf_ansiText(*shortPath);
    }
    return std::nullopt;
}

} // namespace platform
