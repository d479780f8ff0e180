#include "platform/display_text.h"

namespace platform {

std::string displayText(std::string_view text) {
    // No ANSI code page here; FLTK's own reading of stray bytes is not relied on either.
    return detail::utf8WithReplacements(text);
}

} // namespace platform
