#include "ui/win32/monitor_placement.h"

#include <algorithm>

namespace ui {

namespace {

int lf_placeSpan(int start, int length, int areaStart, int areaEnd) {
    // The far edge first, then the near one, so a window larger than the area keeps its start.
    return std::max(std::min(start, areaEnd - length), areaStart);
}

} // namespace

Rect gf_moveIntoArea(Rect window, Rect area) {
    const int w = window.x2 - window.x1;
    const int h = window.y2 - window.y1;
    const int x = lf_placeSpan(window.x1, w, area.x1, area.x2);
    const int y = lf_placeSpan(window.y1, h, area.y1, area.y2);
    return Rect{x, y, x + w, y + h};
}

} // namespace ui
