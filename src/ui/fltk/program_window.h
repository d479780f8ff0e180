#pragma once
// The window back end the program is built with: FLTK (CMake puts this folder on the program's
// include path; the Windows build puts the placeholder's there instead).
#include "ui/fltk/fltk_app.h"
#include "ui/fltk/fltk_window_port.h"

namespace ui {

using ProgramWindowPort = FltkWindowPort;

inline void enableProgramWindowThreads() {
    fltkEnableThreads();
}

} // namespace ui
