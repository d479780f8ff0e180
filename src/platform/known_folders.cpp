/*
 * Each call checks its KSBY_* variable first and, only when that is unset or empty, asks
 * systemKnownFolder, so a changed variable takes effect at the next call. programDataPath joins a
 * Windows-style rest onto the program-data folder.
 */
#include "platform/known_folders.h"

#include "platform/environment.h"
#include "platform/native_path.h"
#include "platform/system_folders.h"
#include "platform/utf8_path.h"

namespace platform {

namespace {

std::filesystem::path lf_knownFolder(const char* override, detail::KnownFolder folder) {
    if (auto value = environmentValue(override)) {
        return pathFromUtf8(*value);
    }
    return detail::systemKnownFolder(folder);
}

} // namespace

std::filesystem::path appDataFolder() {
    return lf_knownFolder("KSBY_APPDATA", detail::KnownFolder::appData);
}

std::filesystem::path documentsFolder() {
    return lf_knownFolder("KSBY_DOCUMENTS", detail::KnownFolder::documents);
}

std::filesystem::path publicDocumentsFolder() {
    return lf_knownFolder("KSBY_PUBLIC_DOCUMENTS", detail::KnownFolder::publicDocuments);
}

std::filesystem::path programDataFolder() {
    return lf_knownFolder("KSBY_PROGRAMDATA", detail::KnownFolder::programData);
}

std::filesystem::path programDataPath(std::string_view restAfterProgramData) {
    const std::filesystem::path folder = programDataFolder();
    // An unknown folder returns empty here, before toNativePath sees the rest.
    if (folder.empty()) {
        return {};
    }
    return toNativePath(folder, restAfterProgramData);
}

} // namespace platform
