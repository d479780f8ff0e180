#pragma once
// A box that tells the user why the program cannot start, for a start that fails before its
// window exists: a program started from Explorer has no console to read stderr in.
#include <string_view>

namespace platform {

// Windows: a modal MessageBoxW with MB_ICONERROR, returning once the user closed it. Where
// KSBY_ERROR_BOX_FILE is set, the title, a line end and the text are written to that file
// instead (headless test runs have nobody to close a box). Linux: nothing, stderr says it.
void showErrorBox(std::string_view title, std::string_view text) noexcept;

} // namespace platform
