#include "platform/file_replace.h"

#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

namespace platform {

namespace {

// A reader holds a file for the time it takes to parse it: a second covers it many times over,
// and a file held open for longer (an editor, a virus scanner) fails the save instead of hanging
// it.
constexpr int kReplaceAttempts = 200;
constexpr DWORD kReplacePauseMs = 5;

bool lf_heldOpenByOthers(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION;
}

} // namespace

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
    error.clear();
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD code = ::GetLastError();
        if (!lf_heldOpenByOthers(code) || attempt == kReplaceAttempts) {
            error.assign(static_cast<int>(code), win32::systemCategory());
            return false;
        }
        ::Sleep(kReplacePauseMs);
    }
}

} // namespace platform
