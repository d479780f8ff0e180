#pragma once
// The window back end the program is built with: FLTK (CMake puts this folder on the program's
// include path; the Windows build puts the Win32 one there instead).
#include "ui/fltk/fltk_app.h"
#include "ui/fltk/fltk_window_port.h"

#include <functional>
#include <utility>

namespace ui {

using ProgramWindowPort = FltkWindowPort;

inline void enableProgramWindowThreads() {
    fltkEnableThreads();
}

inline void setProgramProcessEnd(ProgramWindowPort& port, std::function<void(int)> end) {
    port.setProcessEnd(std::move(end));
}

} // namespace ui
