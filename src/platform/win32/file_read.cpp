/*
 * Reads a whole file into a caller's string or byte vector. The first read is sized from the
 * file's reported size, and later reads take 64 KiB each until a read returns nothing. The buffer
 * can end up larger than the data, so length tells how many bytes are valid. A failed open or read
 * sets the Win32 error and leaves length at zero.
 */
#include "platform/file_read_system.h"

#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

namespace platform::detail {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

} // namespace

template <class Buffer>
bool readAll(const std::filesystem::path& path, Buffer& buffer, std::size_t& length,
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
    // One byte past the reported size means a file that has not grown ends in one read plus an
    // empty one. For example, 1000 bytes asks for 1001, gets 1000, then asks for 64 KiB and gets
    // 0. A failed query, or a size outside the DWORD-safe range, starts with one chunk instead.
    std::size_t want =
        ::GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < 0x7FFFFFFF
            ? static_cast<std::size_t>(size.QuadPart) + 1
            : kChunk;
    bool read = true;
    for (;;) {
        // The buffer only grows, so a caller's larger buffer is reused as it is.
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
        // A synchronous read of zero bytes with success is the end of the file.
        if (got == 0) {
            break;
        }
        length += got;
        want = kChunk;
    }
    ::CloseHandle(file);
    return read;
}

// Explicit instantiations for the only two buffer types the template is built for.
template bool readAll(const std::filesystem::path&, std::string&, std::size_t&,
                      std::error_code&);
template bool readAll(const std::filesystem::path&, std::vector<std::uint8_t>&, std::size_t&,
                      std::error_code&);

} // namespace platform::detail
