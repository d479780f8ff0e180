#pragma once
// The window back end the program is built with on Windows: Win32 and GDI.
#include "ui/win32/win32_window_port.h"

namespace ui {

using ProgramWindowPort = Win32WindowPort;

// Win32 needs no switch: the thread that creates the window owns its messages.
inline void enableProgramWindowThreads() {}

} // namespace ui
