#pragma once
// A box that tells the user why the program cannot start or must end: a program started from
// Explorer has no console to read stderr in.
#include <string_view>

namespace platform {

// Windows: a modal MessageBoxW with MB_ICONERROR, returning once the user closed it, owned by
// the window set below while it exists (a window kept on top would hide a box of no owner). The
// text goes through displayText, so bytes that are not UTF-8 still show. Where
// KSBY_ERROR_BOX_FILE is set, the title, a line end and that text are written to that file
// instead (headless test runs have nobody to close a box). Linux: nothing, stderr says it.
void showErrorBox(std::string_view title, std::string_view text) noexcept;

// The program's window (an HWND on Windows) that owns the boxes from now on; nullptr once it
// is gone. The window back end sets it. Nothing on Linux.
void setErrorBoxOwner(void* window) noexcept;

} // namespace platform
