#include "platform/display_text.h"

#include "platform/win32/windows_api.h"

#include <optional>

namespace platform {

namespace {

std::optional<std::string> lf_fromAnsiCodePage(std::string_view text) {
    const std::optional<std::wstring> wide = detail::wideFromCodePage(text, CP_ACP);
    if (!wide) {
        return std::nullopt;
    }
    try {
        return detail::utf8FromWide(*wide);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::string displayText(std::string_view text) {
    try {
        (void)win32::Utf8ToUtf16(text);
        return std::string(text);
    } catch (const win32::Utf8ConversionException&) {
    }
    if (std::optional<std::string> read = lf_fromAnsiCodePage(text)) {
        return *read;
    }
    // A UTF-8 ANSI code page, or a double-byte one with a broken pair.
    return detail::utf8WithReplacements(text);
}

} // namespace platform
