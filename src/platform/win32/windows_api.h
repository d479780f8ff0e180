#pragma once
// <windows.h> for the Win32 files of the platform layer, and nothing outside them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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

} // namespace platform::detail
