#include "platform/file_read.h"

#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

namespace platform {

namespace {

void lf_fail(std::string& bytes, std::error_code& error) {
    error.assign(static_cast<int>(::GetLastError()), win32::systemCategory());
    bytes.clear();
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    error.clear();
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        lf_fail(bytes, error);
        return false;
    }
    bool read = true;
    char chunk[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
            lf_fail(bytes, error);
            read = false;
            break;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, got);
    }
    ::CloseHandle(file);
    return read;
}

} // namespace platform
