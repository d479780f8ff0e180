#include "platform/environment.h"

#include "platform/utf_conversion.h"
#include "platform/warning_sink.h"
#include "platform/win32/windows_api.h"

#include <cstring>

namespace platform {

std::optional<std::string> environmentValue(const char* name) {
    // The process environment itself: the C library's narrow copy holds the ANSI code page.
    const std::wstring wideName(name, name + std::strlen(name));
    std::wstring value(64, L'\0');
    while (true) {
        const DWORD length =
            ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        // Too small: length is the size needed, its terminating zero included.
        value.resize(length);
    }
    try {
        return win32::Utf16ToUtf8(detail::fromWide(value));
    } catch (const std::exception& e) {
        warn(std::string("environment variable ") + name + " ignored: " + e.what());
        return std::nullopt;
    }
}

} // namespace platform
