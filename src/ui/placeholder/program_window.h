#pragma once
// The window back end the program is built with: the headless placeholder (see
// placeholder_window_port.h) until the Win32 one exists.
#include "ui/placeholder/placeholder_window_port.h"

namespace ui {

using ProgramWindowPort = PlaceholderWindowPort;

// The placeholder has no toolkit whose thread support would need switching on.
inline void enableProgramWindowThreads() {}

} // namespace ui
