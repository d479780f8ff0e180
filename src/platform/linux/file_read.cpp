#include "platform/file_read.h"

#include <cerrno>
#include <fstream>
#include <iterator>

namespace platform {

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    error.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        error.assign(errno != 0 ? errno : ENOENT, std::generic_category());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        bytes.clear();
        error = std::make_error_code(std::errc::io_error);
        return false;
    }
    return true;
}

} // namespace platform
