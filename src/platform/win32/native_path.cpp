#include "platform/native_path.h"

#include "platform/ascii.h"
#include "platform/utf8_path.h"

#include <string>

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path lf_preferred(std::string_view text) {
    fs::path path = pathFromUtf8(text);
    path.make_preferred();
    return path;
}

bool lf_isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

std::filesystem::path toNativePath(std::string_view text) {
    return toNativePath(fs::path(), text);
}

// Windows finds names in any case and knows its drives itself: drive and UNC texts stand as they
// are; every other text lies below the base, as on Linux.
std::filesystem::path toNativePath(const std::filesystem::path& base, std::string_view text) {
    const bool unc = text.size() >= 2 && lf_isSeparator(text[0]) && lf_isSeparator(text[1]);
    const bool drive = text.size() >= 2 && platform::isAsciiLetter(text[0]) && text[1] == ':' &&
                       (text.size() == 2 || lf_isSeparator(text[2]));
    if (unc || drive) {
        return lf_preferred(text);
    }
    while (!text.empty() && lf_isSeparator(text.front())) {
        text.remove_prefix(1);
    }
    if (base.empty()) {
        return lf_preferred(text);
    }
    fs::path joined = base / lf_preferred(text);
    joined.make_preferred();
    return joined;
}

} // namespace platform
