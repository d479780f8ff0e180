#pragma once
// <windows.h> for the Win32 files of the platform layer, and nothing outside them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/utf_conversion.h"

#include <climits>
#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// wchar_t is the UTF-16 unit on Windows; these only change the type.
inline std::wstring toWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
inline std::u16string fromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// The system's UTF-8 text for the W functions and back; both throw as the win32 converters do.
inline std::wstring wideFromUtf8(std::string_view text) {
    return toWide(win32::Utf8ToUtf16(text));
}
inline std::string utf8FromWide(std::wstring_view text) {
    return win32::Utf16ToUtf8(fromWide(text));
}

// An 8-bit text read in a code page (CP_ACP: the ANSI code page), bytes the page does not define
// refused; nullopt, with the thread's last error saying why, where it cannot be read so.
inline std::optional<std::wstring> wideFromCodePage(std::string_view text, unsigned int codePage) {
    if (text.empty()) {
        return std::wstring();
    }
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        ::SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return std::nullopt;
    }
    const int inLength = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), inLength, wide.data(),
                              length) != length) {
        return std::nullopt;
    }
    return wide;
}

} // namespace platform::detail
