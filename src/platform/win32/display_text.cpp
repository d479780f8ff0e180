#include "platform/display_text.h"

#include "platform/win32/windows_api.h"

#include <climits>
#include <optional>

namespace platform {

namespace {

std::optional<std::string> lf_fromAnsiCodePage(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int inLength = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), inLength, nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), inLength, wide.data(),
                              length) != length) {
        return std::nullopt;
    }
    try {
        return detail::utf8FromWide(wide);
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
