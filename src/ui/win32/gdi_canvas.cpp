#include "ui/win32/gdi_canvas.h"

#include "platform/utf_conversion.h"
#include "platform/win32/windows_api.h"

#include <climits>

namespace ui {

namespace {

COLORREF lf_colour(Rgb colour) {
    return RGB(colour.r, colour.g, colour.b);
}

} // namespace

void GdiCanvas::fillRect(Rect region, Rgb colour) {
    if (region.x2 <= region.x1 || region.y2 <= region.y1) {
        return;
    }
    const RECT r{region.x1, region.y1, region.x2, region.y2};
    // The stock DC brush takes any colour without a brush object to create and free.
    SetDCBrushColor(dc_, lf_colour(colour));
    FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void GdiCanvas::line(int x1, int y1, int x2, int y2, Rgb pen) {
    if (x1 == x2 && y1 == y2) {
        return;
    }
    const HGDIOBJ previous = SelectObject(dc_, GetStockObject(DC_PEN));
    SetDCPenColor(dc_, lf_colour(pen));
    MoveToEx(dc_, x1, y1, nullptr);
    LineTo(dc_, x2, y2);
    SelectObject(dc_, previous);
}

void GdiCanvas::text(int x, int y, std::string_view utf8, Rgb colour) {
    // The painting code has already logged a text that does not convert; nothing is drawn.
    std::u16string wide;
    try {
        wide = win32::Utf8ToUtf16(utf8);
    } catch (const std::exception&) {
        return;
    }
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) {
        return;
    }
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, lf_colour(colour));
    TextOutW(dc_, x, y, reinterpret_cast<const wchar_t*>(wide.data()), static_cast<int>(wide.size()));
}

} // namespace ui
