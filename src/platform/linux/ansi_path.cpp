#include "platform/ansi_path.h"

namespace platform {

std::optional<std::string> ansiPathText(const std::filesystem::path& path) {
    // The Linux simulator stand-in opens the bytes it is given.
    if (path.empty() || path.native().size() > kMaxAnsiPathBytes) {
        return std::nullopt;
    }
    return path.native();
}

} // namespace platform
