/*
 * Writes test values into the registry below a root key of HKEY_CURRENT_USER. Construction deletes
 * any tree left at that root, each setter creates its key path and writes one value there, and
 * destruction deletes the tree again and expects that to succeed. Keys, names and strings come in
 * as UTF-8 and are widened before they reach the registry.
 */
#include "registry_source.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

namespace ksb::test {

namespace {

using platform::detail::wideFromUtf8;

// Each code unit of kRoot is copied into one wchar_t, which on Windows is also 16 bits wide.
std::wstring lf_root() {
    return std::wstring(RegistrySource::kRoot.begin(), RegistrySource::kRoot.end());
}

// The key is created if missing and opened for writing; a failed ASSERT returns from this helper
// only, so the value is then not written.
void lf_set(std::string_view key, std::string_view name, DWORD type, const void* data, DWORD size) {
    const std::wstring path = lf_root() + L"\\" + wideFromUtf8(key);
    HKEY handle = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &handle, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(handle, wideFromUtf8(name).c_str(), 0, type,
                               static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    ::RegCloseKey(handle);
}

} // namespace

struct RegistrySource::State {};

RegistrySource::RegistrySource() : state_(std::make_unique<State>()) {
    // Left over from a test that did not end.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, lf_root().c_str());
}

RegistrySource::~RegistrySource() {
    EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, lf_root().c_str()), ERROR_SUCCESS);
}

void RegistrySource::setString(std::string_view key, std::string_view name,
                               std::string_view value) {
    const std::wstring text = wideFromUtf8(value);
    // The size is in bytes and counts the terminating null: "abc" gives (3 + 1) * 2 = 8.
    lf_set(key, name, REG_SZ, text.c_str(),
           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void RegistrySource::setNumber(std::string_view key, std::string_view name, unsigned value) {
    const DWORD number = value;
    lf_set(key, name, REG_DWORD, &number, sizeof number);
}

} // namespace ksb::test
