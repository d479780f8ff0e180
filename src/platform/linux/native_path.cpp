/*
 * Turns Windows-style path text into a Linux path. UNC texts ("\\server\share") only get their
 * backslashes turned into slashes. A drive-letter text maps onto a mount root taken from
 * KSBY_DRIVE_<letter>, or else /mnt/<letter>. A text starting with '/' is placed below "/", and
 * any other text below base. lf_resolve keeps the exact path when it exists. Otherwise it walks
 * the components, replacing each missing one with a case-insensitive match from its parent folder.
 * Once a component has no match, it appends the rest as written.
 */
#include "platform/native_path.h"
#include "platform/ascii.h"

#include "platform/environment.h"
#include "platform/utf8_path.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string lf_slashes(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
    return out;
}

std::string_view lf_withoutLeadingSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') {
        text.remove_prefix(1);
    }
    return text;
}

fs::path lf_driveRoot(char letter) {
    // For 'c' the variable read is KSBY_DRIVE_C; when that is unset the root is /mnt/c.
    const std::string variable = std::string("KSBY_DRIVE_") + platform::asciiUpper(letter);
    if (auto mount = environmentValue(variable.c_str())) {
        return pathFromUtf8(*mount);
    }
    return pathFromUtf8(std::string("/mnt/") + platform::asciiLower(letter));
}

// The entry of the folder whose name equals name ASCII-case-insensitively; the first in byte
// order when there are several.
std::optional<std::string> lf_findNoCase(const fs::path& folder, std::string_view name) {
    std::optional<std::string> best;
    std::error_code ec;
    // An empty folder means the current directory. A folder that cannot be read yields no match
    // rather than an error.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string entry = utf8FromPath(it->path().filename());
        if (platform::equalsNoCase(entry, name) && (!best || entry < *best)) {
            best = std::move(entry);
        }
    }
    return best;
}

fs::path lf_join(const fs::path& folder, std::string_view name) {
    return folder.empty() ? pathFromUtf8(name) : folder / pathFromUtf8(name);
}

// root / rest, with the components of rest that are missing in the exact case found as Windows
// would find them.
fs::path lf_resolve(const fs::path& root, std::string_view rest) {
    const fs::path exact = lf_join(root, rest);
    std::error_code ec;
    if (rest.empty() || fs::exists(exact, ec)) {
        return exact;
    }
    std::vector<std::string_view> components;
    // Empty components are skipped, so "a//b/" gives "a" and "b". The loop ends once start passes
    // the end: for "a/", start moves 0, 2, 3.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t slash = std::min(rest.find('/', start), rest.size());
        if (slash > start) {
            components.push_back(rest.substr(start, slash - start));
        }
        start = slash + 1;
    }
    fs::path current = root;
    std::size_t i = 0;
    for (; i < components.size(); ++i) {
        const std::string_view component = components[i];
        const fs::path candidate = lf_join(current, component);
        // "." and ".." are taken as written without a search, since no folder lists them under
        // another case.
        if (component == "." || component == ".." || fs::exists(candidate, ec)) {
            current = candidate;
            continue;
        }
        const std::optional<std::string> match = lf_findNoCase(current, component);
        if (!match) {
            // Nothing can exist below a component that has no match, so that component and all
            // later ones are appended as written.
            break;
        }
        current = lf_join(current, *match);
    }
    for (; i < components.size(); ++i) {
        current = lf_join(current, components[i]);
    }
    // rest is never empty here, so back() is valid. A trailing slash in the text is kept as a
    // trailing separator on the result.
    if (rest.back() == '/') {
        current /= "";
    }
    return current;
}

} // namespace

std::filesystem::path toNativePath(std::string_view text) {
    // With an empty base, relative text stays relative and is resolved against the current
    // directory.
    return toNativePath(fs::path(), text);
}

std::filesystem::path toNativePath(const std::filesystem::path& base, std::string_view text) {
    // UNC texts skip case resolution: "\\srv\share\x" becomes "//srv/share/x".
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        return pathFromUtf8(lf_slashes(text));
    }
    // Matches "C:", "C:\x" and "C:/x". A drive-relative "C:x" falls through and is placed below
    // base as written.
    if (text.size() >= 2 && platform::isAsciiLetter(text[0]) && text[1] == ':' &&
        (text.size() == 2 || text[2] == '\\' || text[2] == '/')) {
        const std::string rest = lf_slashes(text.substr(2));
        return lf_resolve(lf_driveRoot(text[0]), lf_withoutLeadingSlashes(rest));
    }
    // Rooted text is not mapped to any drive and is resolved from the Linux root.
    if (!text.empty() && text.front() == '/') {
        return lf_resolve(fs::path("/"), lf_withoutLeadingSlashes(text));
    }
    // A text rooted on the current drive ("\Addons") also stays below the base.
    const std::string rest = lf_slashes(text);
    return lf_resolve(base, lf_withoutLeadingSlashes(rest));
}

} // namespace platform
