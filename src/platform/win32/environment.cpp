#include "platform/environment.h"

#include "platform/warning_sink.h"
#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace platform {

std::optional<std::string> environmentValue(const char* name) {
    // The process environment itself: the C library's narrow copy holds the ANSI code page.
    const std::wstring wideName(name, name + std::strlen(name));
    std::wstring value(64, L'\0');
    while (true) {
        const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                                       static_cast<DWORD>(value.size()));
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
        return detail::utf8FromWide(value);
    } catch (const std::exception& e) {
        warn(std::string("environment variable ") + name + " ignored: " + e.what());
        return std::nullopt;
    }
}

void setEnvironmentValue(const char* name, const std::optional<std::string>& value) {
    const std::wstring wideName(name, name + std::strlen(name));
    const std::wstring wideValue = value ? detail::wideFromUtf8(*value) : L"";
    const std::string what = std::string("cannot set environment variable ") + name;
    // The C library's copies (getenv, _wgetenv) and the process block (GetEnvironmentVariableW,
    // the programs started) are kept apart; each is set, an empty value removes.
    if (const errno_t error = ::_wputenv_s(wideName.c_str(), wideValue.c_str()); error != 0) {
        throw std::system_error(error, std::generic_category(), what);
    }
    const bool removing = wideValue.empty();
    if (!::SetEnvironmentVariableW(wideName.c_str(), removing ? nullptr : wideValue.c_str()) &&
        !removing) {
        throw std::system_error(static_cast<int>(::GetLastError()), win32::systemCategory(), what);
    }
}

} // namespace platform
