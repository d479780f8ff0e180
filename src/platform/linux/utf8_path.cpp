#include "platform/utf8_path.h"

namespace platform {

// Linux names are bytes: an 8-bit text names the file its bytes name.
std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace platform
