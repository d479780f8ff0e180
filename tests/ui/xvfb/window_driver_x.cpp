// The window tests' driver for the FLTK window on an X screen: FLTK's own loop, ImageMagick's
// captures and xdotool's pointer and keys.
#include "window_driver.h"
#include "x_tools.h"

#include <cstddef>

namespace ksb::test {

const char* const kBackEnd = "fltk";

bool pumpUntil(const std::function<bool()>& done, double boundSeconds) {
    return ui::fltkPumpUntil(done, boundSeconds);
}

bool settle(ui::ProgramWindowPort& port, double boundSeconds) {
    const bool drawn = ui::fltkPumpUntil([&] { return port.drawn(); }, boundSeconds);
    ui::fltkSync();
    return drawn;
}

Screen captureClient(ui::ProgramWindowPort& port) {
    const Screen all = captureScreen();
    const ui::Rect r = port.windowRect();
    Screen client;
    client.width = r.x2 - r.x1;
    client.height = r.y2 - r.y1;
    client.rgb.reserve(static_cast<std::size_t>(client.width) * client.height * 3);
    for (int y = 0; y < client.height; ++y) {
        for (int x = 0; x < client.width; ++x) {
            const ui::Rgb p = all.at(r.x1 + x, r.y1 + y);
            client.rgb.insert(client.rgb.end(), {p.r, p.g, p.b});
        }
    }
    return client;
}

void saveClient(ui::ProgramWindowPort& port, const std::filesystem::path& folder,
                const std::string& name) {
    const ui::Rect r = port.windowRect();
    savePng(folder / (name + "-" + kBackEnd + ".png"), r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
}

void clickClient(ui::ProgramWindowPort& port, int x, int y) {
    const ui::Rect r = port.windowRect();
    clickAt(r.x1 + x, r.y1 + y);
}

void typeKeys(const std::string& text) {
    typeText(text);
}

void pressEnter() {
    pressKey("Return");
}

} // namespace ksb::test
