#pragma once
// The window back end the program is built with on Windows: Win32 and GDI.
#include "ui/win32/win32_window_port.h"

#include <functional>

namespace ui {

using ProgramWindowPort = Win32WindowPort;

// Win32 needs no switch: the thread that creates the window owns its messages.
inline void enableProgramWindowThreads() {}

// A Win32 window's end always comes through its message loop: nothing to end from outside it.
inline void setProgramProcessEnd(ProgramWindowPort&, std::function<void(int)>) {}

} // namespace ui
