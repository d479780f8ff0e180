/*
 * Copies a file to a path, overwriting any file already there, and turns a failed copy into the
 * Win32 last-error code in the system category.
 */
#include "platform/file_copy.h"

#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

namespace platform {

bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) {
    error.clear();
    // FALSE lets an existing destination be overwritten instead of failing the copy.
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        error.assign(static_cast<int>(::GetLastError()), win32::systemCategory());
        return false;
    }
    return true;
}

} // namespace platform
