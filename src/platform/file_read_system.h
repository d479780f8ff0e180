#pragma once
// The whole-file read under platform::readWholeFile and readWholeFileInto; each platform answers
// in its own file, for the two buffers those use. Internal to the platform layer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform::detail {

// Reads to the end into buffer from 0, growing it as needed; the file's size is a hint only, and
// a file that grows meanwhile is read to its end. True with the bytes in buffer[0, length);
// false with error set and length 0.
template <class Buffer>
bool readAll(const std::filesystem::path& path, Buffer& buffer, std::size_t& length,
             std::error_code& error);

extern template bool readAll(const std::filesystem::path&, std::string&, std::size_t&,
                             std::error_code&);
extern template bool readAll(const std::filesystem::path&, std::vector<std::uint8_t>&,
                             std::size_t&, std::error_code&);

} // namespace platform::detail
