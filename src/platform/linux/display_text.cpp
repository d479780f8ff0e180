#include "platform/display_text.h"

namespace platform::detail {

std::optional<std::string> utf8FromAnsiCodePage(std::string_view) {
    // No ANSI code page here; FLTK's own reading of stray bytes is not relied on either.
    return std::nullopt;
}

} // namespace platform::detail
