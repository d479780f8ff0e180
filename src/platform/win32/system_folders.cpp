/*
 * Resolves a KnownFolder to its path through SHGetKnownFolderPath. If the shell cannot resolve it,
 * the function warns with the folder's name and the HRESULT in hex, and returns an empty path.
 * lf_folderId pairs each enum value with its KNOWNFOLDERID and the name used in the warning.
 */
#include "platform/system_folders.h"

#include "platform/warning_sink.h"
#include "platform/win32/windows_api.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>

namespace platform::detail {

namespace {

struct FolderId {
    const KNOWNFOLDERID* id;
    const char* name;
};

FolderId lf_folderId(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::appData:
        return {&FOLDERID_RoamingAppData, "RoamingAppData"};
    case KnownFolder::documents:
        return {&FOLDERID_Documents, "Documents"};
    case KnownFolder::publicDocuments:
        return {&FOLDERID_PublicDocuments, "PublicDocuments"};
    case KnownFolder::programData:
        return {&FOLDERID_ProgramData, "ProgramData"};
    }
    // Reached only for a value outside the enum, which falls back to roaming app data.
    return {&FOLDERID_RoamingAppData, "RoamingAppData"};
}

} // namespace

std::filesystem::path systemKnownFolder(KnownFolder folder) {
    const FolderId id = lf_folderId(folder);
    PWSTR text = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(*id.id, 0, nullptr, &text);
    std::wstring path;
    // A success with a null pointer still gives an empty path, but without a warning.
    if (SUCCEEDED(result) && text != nullptr) {
        path = text;
    }
    // Freed also on failure, as the call's contract asks.
    ::CoTaskMemFree(text);
    if (FAILED(result)) {
        char code[16];
        // "0x" and eight hex digits plus the terminator fit in the 16-byte buffer.
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        warn(std::string("known folder ") + id.name + " cannot be resolved: SHGetKnownFolderPath " +
             code);
        return {};
    }
    return std::filesystem::path(path);
}

} // namespace platform::detail
