/*
 * std::filesystem::copy_file with overwrite_existing copies over an existing target here, so no
 * system-specific copy is needed.
 */
#include "platform/file_copy.h"

namespace platform {

bool copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::error_code& error) {
    error.clear();
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

} // namespace platform
