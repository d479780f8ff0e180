#pragma once
// The canvas of a paint in progress: draws with GDI into the device context BeginPaint gave.
#include "ui/window_port.h"

struct HDC__;

namespace ui {

class GdiCanvas final : public Canvas {
public:
    explicit GdiCanvas(HDC__* dc) : dc_(dc) {}

    void fillRect(Rect region, Rgb colour) override;
    // LineTo leaves out the end point, as the layout's segments expect.
    void line(int x1, int y1, int x2, int y2, Rgb pen) override;
    // In the device context's own font, on a transparent background.
    void text(int x, int y, std::string_view utf8, Rgb colour) override;

private:
    HDC__* dc_;
};

} // namespace ui
