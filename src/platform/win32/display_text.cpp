/*
 * Converts ANSI code page text to UTF-8 through a wide string. Nothing is returned when either
 * conversion fails, whether by an empty result or a thrown exception.
 */
#include "platform/display_text.h"

#include "platform/win32/windows_api.h"

#include <exception>

namespace platform::detail {

std::optional<std::string> utf8FromAnsiCodePage(std::string_view text) {
    const std::optional<std::wstring> wide = wideFromCodePage(text, CP_ACP);
    if (!wide) {
        return std::nullopt;
    }
    try {
        return utf8FromWide(*wide);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace platform::detail
