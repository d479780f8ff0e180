// The real window logic and paint on the program's window (FLTK on X, Win32 under Wine): the
// start state and a filled model, each captured to an image to be looked at, with a few pixels
// and controls checked; and where the toolkit put every control, written down so that the two
// back ends' windows can be compared.
#include "app/window_app.h"
#include "core/controls.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "window_driver.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ui::Rgb;

class AppWindow : public ksb::test::ProgramWindowTest {
protected:
    void save(const char* name) { ksb::test::saveClient(port, KSBY_SCREENSHOT_DIR, name); }
};

TEST_F(AppWindow, StartStateShowsTheControlsOfTheTable) {
    save("app_window_start");
    const ksb::test::Screen screen = ksb::test::captureClient(port);
    EXPECT_EQ(screen.at(411, 100), colours::red) << "Sim block before the simulator";
    EXPECT_EQ(screen.at(440, 40), colours::black) << "RT block while pending";
    EXPECT_EQ(screen.at(600, 465), colours::green) << "message strip";
    EXPECT_EQ(screen.at(300, 130), colours::lightBlue) << "controls region";
    for (const ControlRow& row : controlTable()) {
        EXPECT_TRUE(gf_controlState(row.control->commandId()).has_value());
    }
}

// The table's rectangle of a control: a check box 12 by 12 two pixels below its row, a button 20
// and an edit field 16 high at its row.
ui::Rect lf_tableRect(const ControlRow& row) {
    const int y = row.control->row();
    switch (row.kind) {
    case ui::Kind::CheckBox:
        return {row.x, y + 2, row.x + 12, y + 14};
    case ui::Kind::Button:
        return {row.x, y, row.x + row.width, y + 20};
    case ui::Kind::Edit:
        break;
    }
    return {row.x, y, row.x + row.width, y + 16};
}

TEST_F(AppWindow, EveryControlSitsWhereTheTablePutsItAndTheGeometryIsWrittenDown) {
    const std::filesystem::path file = std::filesystem::path(KSBY_SCREENSHOT_DIR) /
                                       (std::string("control-geometry-") + ksb::test::kBackEnd +
                                        ".txt");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const ControlRow& row : controlTable()) {
        const std::uint16_t id = row.control->commandId();
        SCOPED_TRACE(id);
        const ui::Rect r = port.controlRect(id);
        EXPECT_EQ(r, lf_tableRect(row));
        out << id << ' ' << r.x1 << ' ' << r.y1 << ' ' << r.x2 << ' ' << r.y2 << '\n';
    }
    out.close();
    EXPECT_TRUE(out) << "cannot write " << file.string();
}

TEST_F(AppWindow, FilledModelShowsStatusStatisticsAndAMessage) {
    mainWindow.simConnected = true;
    mainWindow.flightLoaded = true;
    mainWindow.setText(WindowText::userTitle, "Test B738 Lufthansa D-ABYA", kStatusRegion);
    mainWindow.setText(WindowText::simulatorText, "Lockheed Martin Prepar3D v5 5.3.17.28160",
                       kStatusRegion);
    mainWindow.setText(WindowText::userStand, "A26", kStatusRegion);
    mainWindow.liveriesCount = 4812;
    mainWindow.orbxAirports = 12;
    mainWindow.thirdpartyAirports = 57;
    mainWindow.servicePending = false;
    mainWindow.sessionEstablished = true;
    mainWindow.weatherCell = 1;
    mainWindow.trafficCell = 2;
    mainWindow.qnh = 1017;
    mainWindow.liveCount = 37;
    mainWindow.parkAirportLoaded = true;
    mainWindow.setText(WindowText::airportDisplayName, "EDDF", kStatisticsRegion);
    mainWindow.setText(WindowText::parkAirportName, "Frankfurt Main", kStatisticsRegion);
    mainWindow.setText(WindowText::parkAirportSecond, "FlyTampa", kStatisticsRegion);
    mainWindow.setText(WindowText::parkQuality, "0.82/0.64", kStatisticsRegion);
    mainWindow.setText(WindowText::reservedStand, "V155", kStatisticsRegion);
    mainWindow.reservedStandValid = true;
    mainWindow.handmadeMark = true;
    mainWindow.updateCount = 3;
    mainWindow.stands = 412;
    mainWindow.parkedLive = 9;
    mainWindow.liveParkedAverageFit = 2.5f;
    mainWindow.staticTarget = 120;
    mainWindow.parkedStatic = 118;
    mainWindow.staticAverageFit = 4.0f;
    mainWindow.minutesToRenewal = 12;
    mainWindow.tbloAirports = 2;
    gf_showMessage("Traffic reader started", false);
    gf_invalidate({0, 0, kWindowWidth, kWindowHeight});
    ASSERT_TRUE(settle());
    save("app_window_filled");
    const ksb::test::Screen screen = ksb::test::captureClient(port);
    EXPECT_EQ(screen.at(411, 100), colours::green) << "Sim block with a flight";
    EXPECT_EQ(screen.at(440, 100), colours::green) << "RT block with a session";

    gf_showError("41: KSBY_P3D must be run from the KSBY_P3D folder!");
    ASSERT_TRUE(settle());
    const ksb::test::Screen withError = ksb::test::captureClient(port);
    EXPECT_EQ(withError.at(600, 465), colours::red) << "message strip under an error";
}

// The pixels of the text on the red strip (smoothed glyphs are not all pure yellow); the
// strip's top line is left out, and what a frame may cut off of the client area.
int lf_stripTextPixels(const ksb::test::Screen& screen) {
    int count = 0;
    for (int y = kMessageStrip.y1 + 3; y < std::min(kMessageStrip.y2, screen.height); ++y) {
        for (int x = kMessageStrip.x1; x < std::min(kMessageStrip.x2, screen.width); ++x) {
            count += screen.at(x, y) != colours::red ? 1 : 0;
        }
    }
    return count;
}

// A licence file saved in the ANSI code page puts its bytes into error 901's line: the strip
// shows them read (Windows) or marked (Linux), never empty.
TEST_F(AppWindow, AnErrorLineThatIsNotUtf8IsDrawnNotLeftEmpty) {
    gf_showError("901: ill-formed UTF-8 byte; last read: '\"J\xFCrgen M\xFCller'");
    ASSERT_TRUE(settle());
    save("app_window_8bit_error");
    const ksb::test::Screen screen = ksb::test::captureClient(port);
    EXPECT_EQ(screen.at(600, 465), colours::red) << "message strip under an error";
    // A line of about fifty characters; an empty strip has none.
    EXPECT_GT(lf_stripTextPixels(screen), 200);
    mainWindow.clearError();
}

} // namespace
