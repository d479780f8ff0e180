// The header first: <windows.h> defines HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER as macros.
#include "platform/reg_key.h"

#include "platform/reg_exception.h"
#include "platform/win32/windows_api.h"

#include <utility>

namespace winreg {

namespace {

constexpr char kSizeFailed[] = "Cannot get size of string value: RegGetValueW failed.";
constexpr char kValueFailed[] = "Cannot get string value: RegGetValueW failed.";

// Every root other than localMachine maps to the current user's hive.
HKEY lf_rootKey(RegRoot root) {
    return root == RegRoot::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

} // namespace

RegKey::RegKey(RegKey&& other) noexcept
    : open_(std::exchange(other.open_, false)), handle_(std::exchange(other.handle_, nullptr)) {}

// The currently held key is closed before the other's handle is taken, so it is not leaked.
RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        close();
        open_ = std::exchange(other.open_, false);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// Opens read-only in the 64-bit registry view. Returns 0 on success, otherwise the Win32 status.
// Because close() runs first, a failed open leaves the key closed.
std::int32_t RegKey::open(RegRoot root, std::u16string_view subKey) {
    close();
    const std::wstring path = platform::detail::toWide(subKey);
    HKEY key = nullptr;
    const LSTATUS status =
        ::RegOpenKeyExW(lf_rootKey(root), path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (status != ERROR_SUCCESS) {
        return static_cast<std::int32_t>(status);
    }
    handle_ = key;
    open_ = true;
    return 0;
}

// Queries twice: first for the size in bytes, then into a buffer of that size. Only REG_SZ values
// are accepted. A closed key, or either failed query, throws RegException carrying the status.
std::u16string RegKey::getStringValue(std::u16string_view valueName) const {
    if (!open_) {
        throw RegException(ERROR_INVALID_HANDLE, kSizeFailed);
    }
    const HKEY key = static_cast<HKEY>(handle_);
    const std::wstring name = platform::detail::toWide(valueName);
    DWORD size = 0;
    LSTATUS status =
        ::RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size);
    if (status != ERROR_SUCCESS) {
        throw RegException(static_cast<std::int32_t>(status), kSizeFailed);
    }
    // The size is in bytes, so 12 bytes gives 6 wide characters, the last being the terminator
    // trimmed below.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    status = ::RegGetValueW(key, nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size);
    if (status != ERROR_SUCCESS) {
        throw RegException(static_cast<std::int32_t>(status), kValueFailed);
    }
    // The size counts the terminating zero, which RegGetValueW always writes.
    text.resize(size >= sizeof(wchar_t) ? size / sizeof(wchar_t) - 1 : 0);
    return platform::detail::fromWide(text);
}

// Calling this again on a closed key only clears open_.
void RegKey::close() noexcept {
    if (handle_ != nullptr) {
        ::RegCloseKey(static_cast<HKEY>(handle_));
        handle_ = nullptr;
    }
    open_ = false;
}

} // namespace winreg
