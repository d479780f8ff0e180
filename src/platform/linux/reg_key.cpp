/*
 * Serves registry keys from a text store in an INI-like form, with "[HKEY_...\path]" header lines
 * followed by "name=value" lines. RegKey::open reads the whole store on each call. It keeps the
 * values of the matching key in values_ and marks the key open. getStringValue then looks names up
 * case-insensitively and throws RegException, carrying the Windows-style codes below, when the key
 * is closed or the name is absent. The store is named by KSBY_REGISTRY, or else is registry.ini in
 * the app data folder. Without a readable store only the root key (empty subKey) opens.
 */
#include "platform/reg_key.h"
#include "platform/ascii.h"

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/reg_exception.h"
#include "platform/utf8_path.h"
#include "platform/utf_conversion.h"
#include "platform/warning_sink.h"

#include <fstream>
#include <string>

namespace winreg {

namespace {

using Values = std::vector<std::pair<std::string, std::u16string>>;

// Codes returned by open and carried by every RegException thrown here.
constexpr std::int32_t kNotFound = 2;
constexpr std::int32_t kInvalidHandle = 6;

std::string_view lf_trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view lf_withoutTrailingBackslashes(std::string_view path) {
    while (!path.empty() && path.back() == '\\') {
        path.remove_suffix(1);
    }
    return path;
}

std::string_view lf_rootName(RegRoot root) {
    return root == RegRoot::localMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// Whether the key of a header line is the wanted key, or lies below it (then the wanted key
// exists as its parent).
struct HeaderMatch {
    bool valid = false;
    bool same = false;
    bool below = false;
};

// Example: inner "HKEY_CURRENT_USER\Software\Ksby\", root currentUser, subKey "Software". The path
// becomes "Software\Ksby", so same is false. below is true because path[8] is '\' and the first 8
// bytes match.
HeaderMatch lf_matchHeader(std::string_view inner, RegRoot root, std::string_view subKey) {
    HeaderMatch match;
    const std::size_t slash = inner.find('\\');
    const std::string_view rootName = inner.substr(0, slash);
    const std::string_view path = lf_withoutTrailingBackslashes(
        slash == std::string_view::npos ? "" : inner.substr(slash + 1));
    const bool localMachine = platform::equalsNoCase(rootName, lf_rootName(RegRoot::localMachine));
    const bool currentUser = platform::equalsNoCase(rootName, lf_rootName(RegRoot::currentUser));
    if (!localMachine && !currentUser) {
        return match;
    }
    match.valid = true;
    // A header of the other root is valid but neither same nor below, so its section is skipped.
    if ((localMachine ? RegRoot::localMachine : RegRoot::currentUser) != root) {
        return match;
    }
    match.same = platform::equalsNoCase(path, subKey);
    // An empty subKey is the root, which lies above every key of its root.
    match.below = subKey.empty() || (path.size() > subKey.size() && path[subKey.size()] == '\\' &&
                                     platform::equalsNoCase(path.substr(0, subKey.size()), subKey));
    return match;
}

void lf_warnLine(const std::filesystem::path& store, int number, std::string_view what) {
    platform::warn("registry store " + store.string() + " line " + std::to_string(number) + ": " +
                   std::string(what));
}

// Reads the whole store; collects the values of the wanted key and tells whether it exists.
bool lf_readKey(RegRoot root, std::string_view subKey, Values& values) {
    const std::filesystem::path store = platform::registryStorePath();
    // No store location or no store file: the registry counts as empty, and only the root key
    // exists.
    if (store.empty()) {
        return subKey.empty();
    }
    std::error_code ec;
    if (!std::filesystem::exists(store, ec)) {
        return subKey.empty();
    }
    std::ifstream in(store, std::ios::binary);
    // On Linux a directory can open as a stream, so it is checked separately.
    if (!in.is_open() || std::filesystem::is_directory(store, ec)) {
        platform::warn("registry store " + store.string() + " cannot be read; registry empty");
        return subKey.empty();
    }

    enum class Section { none, invalid, other, wanted };
    Section section = Section::none;
    bool exists = subKey.empty();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string_view text = line;
        // Drops a UTF-8 byte order mark, but only at the start of the first line.
        if (number == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        }
        // Files with CRLF line ends read the same as LF files.
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        const std::string_view trimmed = lf_trim(text);
        // Blank lines and lines starting with ';' or '#' are comments.
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
            continue;
        }
        if (trimmed.front() == '[') {
            const HeaderMatch match =
                trimmed.size() >= 2 && trimmed.back() == ']'
                    ? lf_matchHeader(trimmed.substr(1, trimmed.size() - 2), root, subKey)
                    : HeaderMatch{};
            if (!match.valid) {
                lf_warnLine(store, number, "malformed key line skipped: " + std::string(text));
                // Its values belong to no key we know; they are skipped with it.
                section = Section::invalid;
                continue;
            }
            section = match.same ? Section::wanted : Section::other;
            // exists only ever turns true. A later header for the wanted key opens its section
            // again, and its values join the earlier ones.
            exists = exists || match.same || match.below;
            continue;
        }
        // Value lines are split on the untrimmed text. The value keeps every byte after the first
        // '=', blanks included: "a = b" stores " b".
        const std::size_t equals = text.find('=');
        // A line without '=' is warned about in any section. A value before the first header
        // belongs to no key and is warned about too. Values under a malformed header are skipped
        // silently below.
        if (equals == std::string_view::npos || section == Section::none) {
            lf_warnLine(store, number, "malformed line skipped: " + std::string(text));
            continue;
        }
        if (section != Section::wanted) {
            continue;
        }
        const std::string_view name = lf_trim(text.substr(0, equals));
        // The first occurrence of a name, compared case-insensitively, wins; later duplicates are
        // ignored.
        bool repeated = false;
        for (const auto& value : values) {
            repeated = repeated || platform::equalsNoCase(value.first, name);
        }
        if (repeated) {
            continue;
        }
        try {
            // A value that is not valid UTF-8 is warned about and skipped alone; the rest of the
            // key still loads.
            values.emplace_back(std::string(name), win32::Utf8ToUtf16(text.substr(equals + 1)));
        } catch (const std::exception& e) {
            lf_warnLine(store, number, std::string("value skipped: ") + e.what());
        }
    }
    return exists;
}

} // namespace

// Leaves the moved-from key closed with no values, as close would.
RegKey::RegKey(RegKey&& other) noexcept
    : open_(std::exchange(other.open_, false)), values_(std::move(other.values_)) {
    other.values_.clear();
}

RegKey& RegKey::operator=(RegKey&& other) noexcept {
    if (this != &other) {
        open_ = std::exchange(other.open_, false);
        values_ = std::move(other.values_);
        other.values_.clear();
    }
    return *this;
}

std::int32_t RegKey::open(RegRoot root, std::u16string_view subKey) {
    // Closes first, so a failed open leaves this key closed and empty.
    close();
    std::string path;
    try {
        path = win32::Utf16ToUtf8(subKey);
    } catch (const std::exception&) {
        // A name that is not text names no key.
        return kNotFound;
    }
    Values values;
    // Trailing backslashes are ignored, so "Software\" opens the same key as "Software".
    if (!lf_readKey(root, lf_withoutTrailingBackslashes(path), values)) {
        return kNotFound;
    }
    values_ = std::move(values);
    open_ = true;
    return 0;
}

std::u16string RegKey::getStringValue(std::u16string_view valueName) const {
    if (!open_) {
        // Every failure carries the same message; only the code tells a closed key from a missing
        // value.
        throw RegException(kInvalidHandle, "Cannot get size of string value: RegGetValueW failed.");
    }
    std::string name;
    try {
        name = win32::Utf16ToUtf8(valueName);
    } catch (const std::exception&) {
        throw RegException(kNotFound, "Cannot get size of string value: RegGetValueW failed.");
    }
    for (const auto& value : values_) {
        if (platform::equalsNoCase(value.first, name)) {
            return value.second;
        }
    }
    throw RegException(kNotFound, "Cannot get size of string value: RegGetValueW failed.");
}

void RegKey::close() noexcept {
    open_ = false;
    values_.clear();
}

} // namespace winreg

namespace platform {

std::filesystem::path registryStorePath() {
    // KSBY_REGISTRY overrides the default location. Without an app data folder the path is empty,
    // which lf_readKey treats as an empty registry.
    if (auto store = environmentValue("KSBY_REGISTRY")) {
        return pathFromUtf8(*store);
    }
    const std::filesystem::path appData = appDataFolder();
    if (appData.empty()) {
        return {};
    }
    return appData / "registry.ini";
}

} // namespace platform
