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

} // namespace platform::detail
