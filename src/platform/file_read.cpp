/*
 * readWholeFile reads into a string and then cuts it to the length read; readWholeFileInto passes
 * the caller's reused buffer straight to detail::readAll.
 */
#include "platform/file_read.h"

#include "platform/file_read_system.h"

namespace platform {

bool readWholeFile(const std::filesystem::path& path, std::string& bytes, std::error_code& error) {
    bytes.clear();
    std::size_t length = 0;
    const bool read = detail::readAll(path, bytes, length, error);
    // On failure length is 0, so bytes is emptied.
    bytes.resize(length);
    return read;
}

bool readWholeFileInto(const std::filesystem::path& path, std::vector<std::uint8_t>& buffer,
                       std::size_t& length, std::error_code& error) {
    return detail::readAll(path, buffer, length, error);
}

} // namespace platform
