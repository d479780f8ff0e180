/*
 * Maps known folders onto XDG environment variables. When a variable is unset, the folder falls
 * back to a folder below HOME, and to an empty path when HOME is unset too.
 */
#include "platform/system_folders.h"

#include "platform/environment.h"
#include "platform/utf8_path.h"

#include <string_view>

namespace platform::detail {

namespace {

std::filesystem::path lf_xdgFolder(const char* xdg, std::string_view belowHome) {
    if (auto value = environmentValue(xdg)) {
        return pathFromUtf8(*value);
    }
    if (auto home = environmentValue("HOME")) {
        return pathFromUtf8(*home) / pathFromUtf8(belowHome);
    }
    return {};
}

} // namespace

std::filesystem::path systemKnownFolder(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::appData:
        return lf_xdgFolder("XDG_CONFIG_HOME", ".config");
    case KnownFolder::documents:
        return lf_xdgFolder("XDG_DOCUMENTS_DIR", "Documents");
    case KnownFolder::publicDocuments:
        return lf_xdgFolder("XDG_PUBLICSHARE_DIR", "Public");
    case KnownFolder::programData:
        return lf_xdgFolder("XDG_DATA_HOME", ".local/share");
    }
    // A value outside the listed cases gives an empty path.
    return {};
}

} // namespace platform::detail
