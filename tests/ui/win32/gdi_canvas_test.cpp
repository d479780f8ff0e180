// The GDI canvas on a memory bitmap: where fills, lines and texts land, pixel by pixel.
#include "platform/win32/windows_api.h"
#include "ui/win32/gdi_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ui::Rgb;

constexpr int kSide = 48;
// A background unlike any colour drawn here, white included, so pixel counts of a drawing colour
// are exact.
constexpr Rgb kBackground{1, 2, 3};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 255, 0};

// A top-down 32-bit bitmap selected into a memory DC, filled with the background colour.
class Bitmap : public ::testing::Test {
protected:
    void SetUp() override {
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kSide;
        // A negative height makes the bitmap top-down, so row y starts at bits_[y * kSide].
        info.bmiHeader.biHeight = -kSide;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap_, nullptr);
        bits_ = static_cast<const std::uint32_t*>(bits);
        // The DC's previous bitmap is kept and selected back in TearDown, so the DIB section is no
        // longer selected when it is deleted.
        previous_ = SelectObject(dc_, bitmap_);
        clear();
    }
    void TearDown() override {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }

    ui::GdiCanvas canvas() { return ui::GdiCanvas(dc_); }
    void clear() { canvas().fillRect({0, 0, kSide, kSide}, kBackground); }

    Rgb at(int x, int y) {
        // GdiFlush makes sure batched GDI drawing has reached the bits before they are read.
        GdiFlush();
        const std::uint32_t p = bits_[y * kSide + x];
        // A 32-bit BI_RGB pixel holds blue in the low byte and red in bits 16 to 23.
        return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                   static_cast<std::uint8_t>(p)};
    }

    int count(Rgb colour) {
        int n = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                n += at(x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const std::uint32_t* bits_ = nullptr;
};

TEST_F(Bitmap, FillCoversTheRegionWithItsFarEdgesLeftOut) {
    ui::GdiCanvas c = canvas();
    // The right and bottom edges are left out: x 2 to 9 and y 3 to 7 give 8 × 5 = 40 pixels.
    c.fillRect({2, 3, 10, 8}, kRed);
    // Zero width, since x1 equals x2.
    c.fillRect({20, 20, 20, 30}, kRed); // empty: nothing
    EXPECT_EQ(at(2, 3), kRed);
    EXPECT_EQ(at(9, 7), kRed);
    EXPECT_EQ(at(10, 7), kBackground);
    EXPECT_EQ(at(9, 8), kBackground);
    EXPECT_EQ(at(1, 3), kBackground);
    EXPECT_EQ(count(kRed), 8 * 5);
}

TEST_F(Bitmap, LinesLeaveOutTheirEndPoint) {
    struct Row {
        const char* name;
        int x1, y1, x2, y2;
        int firstX, firstY, lastX, lastY, endX, endY;
    };
    // Each line spans 10 steps and leaves out its end point, so it draws exactly 10 pixels,
    // whichever way it runs.
    const Row rows[] = {
        {"left to right", 0, 20, 10, 20, 0, 20, 9, 20, 10, 20},
        {"top to bottom", 30, 5, 30, 15, 30, 5, 30, 14, 30, 15},
        {"right to left", 40, 40, 30, 40, 40, 40, 31, 40, 30, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clear();
        canvas().line(row.x1, row.y1, row.x2, row.y2, kWhite);
        EXPECT_EQ(at(row.firstX, row.firstY), kWhite);
        EXPECT_EQ(at(row.lastX, row.lastY), kWhite);
        EXPECT_EQ(at(row.endX, row.endY), kBackground);
        EXPECT_EQ(count(kWhite), 10);
    }
}

TEST_F(Bitmap, TextIsDrawnInItsColourOnATransparentGround) {
    // The text ends in a two-byte UTF-8 sequence, so it reaches the canvas as valid UTF-8.
    canvas().text(4, 4, "Hi \xC3\x96", kYellow);
    EXPECT_GT(count(kYellow), 10);
    // An opaque text background would fill the text's cell in the DC's white.
    EXPECT_EQ(count(kWhite), 0);
    EXPECT_EQ(at(0, 0), kBackground);
    EXPECT_EQ(at(kSide - 1, kSide - 1), kBackground);
}

TEST_F(Bitmap, TextThatIsNotUtf8OrEmptyDrawsNothing) {
    // A lone lead byte at the end makes the text invalid UTF-8, so nothing is drawn.
    canvas().text(4, 4, "bad \xC3", kYellow);
    canvas().text(4, 4, "", kYellow);
    EXPECT_EQ(count(kBackground), kSide * kSide);
}

} // namespace
