// Where a window that no monitor shows is put: inside the work area, size kept.
#include "ui/win32/monitor_placement.h"

#include <gtest/gtest.h>

namespace {

using ui::Rect;

TEST(MonitorPlacement, MovesTheWindowIntoTheAreaKeepingItsSize) {
    constexpr Rect kArea{0, 0, 1280, 1024};
    struct Row {
        const char* name;
        Rect window;
        Rect expected;
    };
    const Row rows[] = {
        {"inside stays", {400, 20, 1280, 536}, {400, 20, 1280, 536}},
        {"far right and below", {20000, 20000, 20880, 20516}, {400, 508, 1280, 1024}},
        {"far left and above", {-30000, -30000, -29120, -29484}, {0, 0, 880, 516}},
        {"partly off the right edge", {1000, 100, 1880, 616}, {400, 100, 1280, 616}},
        {"larger than the area keeps its top-left inside", {-50, -50, 2000, 1200},
         {0, 0, 2050, 1250}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ui::gf_moveIntoArea(row.window, kArea), row.expected);
    }
}

TEST(MonitorPlacement, AnAreaAwayFromTheOriginIsRespected) {
    // A primary monitor's work area below a task bar on the left.
    EXPECT_EQ(ui::gf_moveIntoArea({-5000, 900, -4120, 1416}, {48, 0, 1920, 1040}),
              (Rect{48, 524, 928, 1040}));
}

} // namespace
