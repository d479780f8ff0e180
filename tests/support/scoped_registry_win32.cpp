/*
 * Gives each test process its own registry tree under
 * HKEY_CURRENT_USER\Software\KSBY_P3D-tests\store-<process id>, with an HKLM and an HKCU subkey,
 * and redirects the process's HKEY_LOCAL_MACHINE there at construction. write clears both subkeys,
 * parses the store text line by line into keys and REG_SZ values, then redirects HKEY_CURRENT_USER
 * only when a section named it. The destructor undoes both redirections, closes the handles and
 * deletes the tree. Failures show as gtest expectations and assertions, not exceptions.
 */
#include "support/scoped_registry.h"

#include "platform/ascii.h"
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ksb::test {

namespace {

using platform::detail::wideFromUtf8;

// A case-insensitive prefix that must end the key or be followed by a backslash:
// "hkey_current_user\Software" matches HKEY_CURRENT_USER, "HKEY_CURRENT_USERX" does not.
bool lf_startsWithRoot(std::string_view key, std::string_view root) {
    return key.size() >= root.size() && platform::equalsNoCase(key.substr(0, root.size()), root) &&
           (key.size() == root.size() || key[root.size()] == '\\');
}

// Opens or creates the key with full access; the caller closes it.
HKEY lf_createBelow(HKEY parent, const std::wstring& path) {
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    return key;
}

} // namespace

struct ScopedRegistry::State {
    std::wstring tree;
    HKEY localMachine = nullptr;
    HKEY currentUser = nullptr;
};

ScopedRegistry::ScopedRegistry(std::filesystem::path) : state_(std::make_unique<State>()) {
    // The process id keeps test processes running side by side apart; deleting first clears a tree
    // left by an earlier process with the same id.
    state_->tree = L"Software\\KSBY_P3D-tests\\store-" + std::to_wstring(::GetCurrentProcessId());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, state_->tree.c_str());
    state_->localMachine = lf_createBelow(HKEY_CURRENT_USER, state_->tree + L"\\HKLM");
    state_->currentUser = lf_createBelow(HKEY_CURRENT_USER, state_->tree + L"\\HKCU");
    // Only HKEY_LOCAL_MACHINE is redirected here; HKEY_CURRENT_USER stays the user's until write
    // decides.
    EXPECT_EQ(::RegOverridePredefKey(HKEY_LOCAL_MACHINE, state_->localMachine), ERROR_SUCCESS);
}

// The redirections are undone before their handles are closed.
ScopedRegistry::~ScopedRegistry() {
    ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    ::RegCloseKey(state_->localMachine);
    ::RegCloseKey(state_->currentUser);
    EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, state_->tree.c_str()), ERROR_SUCCESS);
}

// A null subkey makes RegDeleteTreeW empty each key itself while keeping its handle valid.
void ScopedRegistry::write(const RegistryStoreWriter& store) {
    ::RegDeleteTreeW(state_->localMachine, nullptr);
    ::RegDeleteTreeW(state_->currentUser, nullptr);
    bool namesCurrentUser = false;
    HKEY section = nullptr;
    std::string_view rest = store.text();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a newline is still read: find gives npos and substr takes the rest.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            if (section != nullptr) {
                ::RegCloseKey(section);
                section = nullptr;
            }
            // A section naming neither root leaves section null, so values under it fail the
            // assertion below.
            const std::string_view key = line.substr(1, line.size() - 2);
            for (const auto& [root, handle] :
                 {std::pair{std::string_view("HKEY_LOCAL_MACHINE"), state_->localMachine},
                  std::pair{std::string_view("HKEY_CURRENT_USER"), state_->currentUser}}) {
                if (lf_startsWithRoot(key, root)) {
                    namesCurrentUser = namesCurrentUser || handle == state_->currentUser;
                    section =
                        key.size() == root.size()
                            ? lf_createBelow(handle, L"")
                            : lf_createBelow(handle, wideFromUtf8(key.substr(root.size() + 1)));
                }
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        // A failed ASSERT returns from write at once, skipping the remaining lines and the
        // HKEY_CURRENT_USER redirection.
        ASSERT_NE(section, nullptr) << "a value outside a known key: " << line;
        ASSERT_NE(equals, std::string_view::npos) << "not a value: " << line;
        const std::wstring name = wideFromUtf8(line.substr(0, equals));
        // As in the store, a repeated value keeps the first.
        if (::RegQueryValueExW(section, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS) {
            continue;
        }
        const std::wstring value = wideFromUtf8(line.substr(equals + 1));
        // The size counts the terminating null: "ab" takes 3 × sizeof(wchar_t) = 6 bytes.
        EXPECT_EQ(::RegSetValueExW(section, name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    if (section != nullptr) {
        ::RegCloseKey(section);
    }
    // The user's own keys stay reachable unless the text replaces them.
    EXPECT_EQ(
        ::RegOverridePredefKey(HKEY_CURRENT_USER, namesCurrentUser ? state_->currentUser : nullptr),
        ERROR_SUCCESS);
}

} // namespace ksb::test
