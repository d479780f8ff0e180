#pragma once
// A text as the user is shown it (the window's message and error lines, the error box). The
// program's texts are UTF-8, but some carry the bytes of an 8-bit file or of a system message
// (mingw's system_category() texts are the ANSI code page's); the log keeps those bytes, the
// screen must still show something readable.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Valid UTF-8 comes back unchanged. Anything else: on Windows, the bytes read in the ANSI code
// page (CP_ACP) as UTF-8; where that page cannot read them, and on Linux (which has no such
// page), each byte that starts no valid UTF-8 sequence becomes U+FFFD. Never throws for a text
// that is not UTF-8, and never makes a non-empty text empty.
std::string displayText(std::string_view text);

namespace detail {
// The replacement step of displayText: each byte that starts no valid UTF-8 sequence becomes
// U+FFFD.
std::string utf8WithReplacements(std::string_view text);
// The text read in the ANSI code page, as UTF-8; nullopt where that page cannot read it, and
// always on Linux.
std::optional<std::string> utf8FromAnsiCodePage(std::string_view text);
} // namespace detail

} // namespace platform
