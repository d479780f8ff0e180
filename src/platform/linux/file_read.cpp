#include "platform/file_read.h"

#include <cerrno>
#include <fstream>

namespace platform {

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    error.clear();
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        error.assign(errno != 0 ? errno : ENOENT, std::generic_category());
        return false;
    }
    // The size is a hint only: one read for the whole file, and a file that grows meanwhile is
    // read to its end.
    std::error_code sizeError;
    const auto size = std::filesystem::file_size(path, sizeError);
    std::size_t chunk = sizeError ? 65536 : static_cast<std::size_t>(size) + 1;
    // A failed read (a folder, an I/O error) sets badbit; the stream reports it, never throws.
    while (true) {
        const std::size_t had = bytes.size();
        bytes.resize(had + chunk);
        errno = 0;
        in.read(bytes.data() + had, static_cast<std::streamsize>(chunk));
        const auto got = static_cast<std::size_t>(in.gcount());
        bytes.resize(had + got);
        if (in.bad()) {
            bytes.clear();
            error.assign(errno != 0 ? errno : EIO, std::generic_category());
            return false;
        }
        if (got < chunk) {
            return true;
        }
        chunk = 65536;
    }
}

} // namespace platform
