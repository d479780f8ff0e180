/*
 * Moves from onto to, replacing a file already there, and returns true when error stays clear.
 */
#include "platform/file_replace.h"

namespace platform {

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
    error.clear();
    std::filesystem::rename(from, to, error);
    return !error;
}

} // namespace platform
