#pragma once
// Pixels captured from the screen or a window, as the window tests read them.
#include "ui/window_port.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ksb::test {

struct Screen {
    int width = 0;
    int height = 0;
    // Three bytes a pixel, red first, rows top down.
    std::vector<std::uint8_t> rgb;

    ui::Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") outside the capture");
        }
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return ui::Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

} // namespace ksb::test
