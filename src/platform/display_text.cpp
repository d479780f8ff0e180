#include "platform/display_text.h"

#include "platform/utf_conversion.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace platform {

namespace {

bool lf_validUtf8(std::string_view text) {
    try {
        (void)win32::Utf8ToUtf16(text);
        return true;
    } catch (const win32::Utf8ConversionException&) {
        return false;
    }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string displayText(std::string_view text) {
    if (lf_validUtf8(text)) {
        return std::string(text);
    }
    if (std::optional<std::string> read = detail::utf8FromAnsiCodePage(text)) {
        return std::move(*read);
    }
    // No ANSI code page (Linux), a UTF-8 one, or a double-byte one with a broken pair.
    return detail::utf8WithReplacements(text);
}

std::string detail::utf8WithReplacements(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80u) {
            out += text[i++];
            continue;
        }
        // A valid sequence has no valid proper prefix, so the shortest valid piece from here is
        // the whole sequence; the strict check stays the one in utf_conversion.
        std::size_t length = 0;
        for (std::size_t k = 2; k <= std::min<std::size_t>(4, text.size() - i); ++k) {
            if (lf_validUtf8(text.substr(i, k))) {
                length = k;
                break;
            }
        }
        if (length == 0) {
            out += kReplacement;
            ++i;
        } else {
            out += text.substr(i, length);
            i += length;
        }
    }
    return out;
}

} // namespace platform
