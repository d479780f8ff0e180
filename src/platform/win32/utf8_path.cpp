#include "platform/utf8_path.h"

#include "platform/win32/utf8_path_code_page.h"
#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

#include <optional>
#include <string>

namespace platform {

namespace {

// The text as it can be logged: bytes outside printable ASCII as \xNN.
std::string lf_escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20u || byte >= 0x7Fu) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0Fu];
        } else {
            out += c;
        }
    }
    return out;
}

// The text read in the code page; bytes the page does not define throw.
std::wstring lf_wideFromCodePage(std::string_view text, unsigned int codePage) {
    if (std::optional<std::wstring> wide = detail::wideFromCodePage(text, codePage)) {
        return std::move(*wide);
    }
    const DWORD error = ::GetLastError();
    throw PathTextException("Cannot make a path of \"" + lf_escaped(text) +
                            "\": " + win32::systemCategory().message(static_cast<int>(error)));
}

} // namespace

namespace detail {

std::filesystem::path pathFromText(std::string_view text, unsigned int codePage) {
    try {
        return std::filesystem::path(wideFromUtf8(text));
    } catch (const win32::Utf8ConversionException&) {
        // Not UTF-8: the bytes of an 8-bit file, which the simulator reads in the ANSI code page.
    }
    return std::filesystem::path(lf_wideFromCodePage(text, codePage));
}

} // namespace detail

std::filesystem::path pathFromUtf8(std::string_view text) {
    return detail::pathFromText(text, CP_ACP);
}

} // namespace platform
