/*
 * Converts between UTF-8 and UTF-16 with the Win32 calls in strict mode, so invalid input throws
 * instead of being replaced. Each direction measures the output with a first call, sizes the
 * result, then converts with a second call. Direction bundles the exception's code and messages,
 * and lf_throw picks the invalid-sequence message when the last error says so. Empty input returns
 * empty without calling Windows.
 */
#include "platform/utf_conversion.h"

#include "platform/win32/windows_api.h"

#include <climits>
#include <cstddef>

namespace win32 {

namespace {

// The Win32 calls take int lengths, so inputs over INT_MAX units throw overflow_error instead of
// being truncated.
void lf_checkLength(std::size_t length) {
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
}

struct Direction {
    std::uint32_t code;
    const char* invalid;
    const char* lengthFailed;
    const char* convertFailed;
};

constexpr Direction kFromUtf8{
    Utf8ConversionException::kFromUtf8, "Invalid UTF-8 sequence found in input string.",
    "Cannot get result string length when converting from UTF-8 to UTF-16 "
    "(MultiByteToWideChar failed).",
    "Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed)."};
constexpr Direction kFromUtf16{
    Utf8ConversionException::kFromUtf16, "Invalid UTF-16 sequence found in input string.",
    "Cannot get result string length when converting from UTF-16 to UTF-8 "
    "(WideCharToMultiByte failed).",
    "Cannot convert from UTF-16 to UTF-8 (WideCharToMultiByte failed)."};

[[noreturn]] void lf_throw(const Direction& direction, const char* otherwise) {
    const DWORD error = ::GetLastError();
    // The last error is read before any other work can overwrite it.
    throw Utf8ConversionException(error == ERROR_NO_UNICODE_TRANSLATION ? direction.invalid
                                                                        : otherwise,
                                  error, direction.code);
}

} // namespace

// The header's copy of the code must match the Win32 value; this is checked at compile time.
static_assert(kErrorNoUnicodeTranslation == ERROR_NO_UNICODE_TRANSLATION);

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string result;
    if (utf8.empty()) {
        return result;
    }
    lf_checkLength(utf8.size());
    const int inLength = static_cast<int>(utf8.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, nullptr, 0);
    // With non-empty input, a zero length can only mean failure.
    if (length == 0) {
        lf_throw(kFromUtf8, kFromUtf8.lengthFailed);
    }
    // The input length is explicit, so the counted output has no terminating zero to trim.
    result.resize(static_cast<std::size_t>(length));
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength,
                              reinterpret_cast<wchar_t*>(result.data()), length) == 0) {
        lf_throw(kFromUtf8, kFromUtf8.convertFailed);
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string result;
    if (utf16.empty()) {
        return result;
    }
    lf_checkLength(utf16.size());
    // wchar_t is 16 bits on Windows, so the reinterpretation keeps the code units as they are.
    const auto* in = reinterpret_cast<const wchar_t*>(utf16.data());
    const int inLength = static_cast<int>(utf16.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in, inLength, nullptr,
                                             0, nullptr, nullptr);
    if (length == 0) {
        lf_throw(kFromUtf16, kFromUtf16.lengthFailed);
    }
    // The length is in bytes: u"é", one unit, gives 2 bytes.
    result.resize(static_cast<std::size_t>(length));
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, in, inLength, result.data(), length,
                              nullptr, nullptr) == 0) {
        lf_throw(kFromUtf16, kFromUtf16.convertFailed);
    }
    return result;
}

} // namespace win32
