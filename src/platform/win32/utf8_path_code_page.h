#pragma once
// The text-to-path step with the code page of 8-bit texts as a parameter, for the tests of the
// pages the machine does not run in (a UTF-8 ANSI code page, a double-byte one).
#include <filesystem>
#include <string_view>

namespace platform::detail {

// pathFromUtf8 with codePage in place of CP_ACP.
std::filesystem::path pathFromText(std::string_view text, unsigned int codePage);

} // namespace platform::detail
