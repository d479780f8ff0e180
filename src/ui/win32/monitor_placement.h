#pragma once
// Where a window that no monitor shows is put instead: free of any system header, so it is
// tested on every platform.
#include "ui/window_port.h"

namespace ui {

// The window's rectangle moved, size kept, so that as much of it as fits lies inside the work
// area, its top-left corner first (the caption is what the user needs to drag it).
Rect gf_moveIntoArea(Rect window, Rect area);

} // namespace ui
