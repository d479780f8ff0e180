#include "platform/file_read.h"

#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

namespace platform {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Reads to the end into buffer from 0, growing it as needed; the size is a hint only.
template <class Buffer>
bool lf_readAll(const std::filesystem::path& path, Buffer& buffer, std::size_t& length,
                std::error_code& error) {
    length = 0;
    error.clear();
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(::GetLastError()), win32::systemCategory());
        return false;
    }
    LARGE_INTEGER size{};
    std::size_t want =
        ::GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0x7FFFFFFF
            ? static_cast<std::size_t>(size.QuadPart) + 1
            : kChunk;
    bool read = true;
    for (;;) {
        if (buffer.size() < length + want) {
            buffer.resize(length + want);
        }
        DWORD got = 0;
        if (!::ReadFile(file, buffer.data() + length, static_cast<DWORD>(want), &got, nullptr)) {
            error.assign(static_cast<int>(::GetLastError()), win32::systemCategory());
            length = 0;
            read = false;
            break;
        }
        if (got == 0) {
            break;
        }
        length += got;
        want = kChunk;
    }
    ::CloseHandle(file);
    return read;
}

} // namespace

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    std::size_t length = 0;
    const bool read = lf_readAll(path, bytes, length, error);
    bytes.resize(length);
    return read;
}

bool readWholeFileInto(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                       std::size_t& length, std::error_code& error) {
    return lf_readAll(path, buffer, length, error);
}

} // namespace platform
