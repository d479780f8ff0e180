// The whole paint: its frame, the message strip, texts that cannot be drawn, and the snapshot.
#include "app/paint.h"

#include "app/paint_fixture.h"
#include "core/controls.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/program_info.h"
#include "core/run_values.h"
#include "platform/display_text.h"
#include "support/log_capture.h"
#include "support/recording_canvas.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

namespace {

using ksb::test::CanvasOp;
using ksb::test::LogCapture;
using ksb::test::paintAll;
using ksb::test::RecordingCanvas;
using ksb::test::setText;
using ksb::test::startSnapshot;

// A window with every block showing something.
PaintSnapshot fullSnapshot() {
    PaintSnapshot s = startSnapshot();
    MainWindowSnapshot& w = s.window;
    w.simConnected = w.flightLoaded = true;
    setText(s, WindowText::userTitle, "Cessna Skyhawk 172SP Paint1");
    setText(s, WindowText::simulatorText, "Prepar3D v5.4");
    setText(s, WindowText::userStand, "GA 12");
    w.liveriesCount = 12345;
    w.orbxAirports = 17;
    w.thirdpartyAirports = 42;
    w.servicePending = false;
    w.sessionEstablished = true;
    w.weatherCell = w.trafficCell = 1;
    w.qnh = 1013;
    w.liveCount = 87;
    w.tbloAirports = 3;
    w.parkAirportLoaded = true;
    w.minutesToRenewal = 7;
    setText(s, WindowText::airportDisplayName, "EHAM Schiphol");
    setText(s, WindowText::parkAirportName, "EHAM");
    setText(s, WindowText::parkAirportSecond, "Amsterdam");
    setText(s, WindowText::parkQuality, "B");
    setText(s, WindowText::reservedStand, "G12");
    w.staticParkingRunning = true;
    w.handmadeMark = true;
    w.updateCount = 12;
    w.stands = 215;
    w.parkedLive = 37;
    w.liveParkedAverageFit = 3.5f;
    w.staticTarget = 64;
    w.parkedStatic = 60;
    w.staticAverageFit = 7.0f;
    w.message = "Loading parked traffic";
    return s;
}

// The first twenty canvas operations must match this list exactly and in this order: the five band
// fills from top to bottom, then four white separators, then the two green header texts, then the
// nine black grid lines.
TEST(PaintMainWindow, DrawsTheFrameInOrder) {
    const RecordingCanvas canvas = paintAll(startSnapshot());
    const std::vector<CanvasOp> frame = {
        CanvasOp::fill({0, 0, 880, 28}, colours::black),
        CanvasOp::fill({0, 28, 880, 112}, colours::black),
        CanvasOp::fill({0, 112, 880, 392}, colours::lightBlue),
        CanvasOp::fill({0, 392, 880, 448}, colours::black),
        CanvasOp::fill({0, 448, 880, 476}, colours::green),
        CanvasOp::line(0, 28, 880, 28, colours::white),
        CanvasOp::line(0, 113, 880, 113, colours::white),
        CanvasOp::line(0, 449, 880, 449, colours::white),
        CanvasOp::line(0, 392, 880, 392, colours::white),
        CanvasOp::textAt(3, 7, fmt::format("Version {}", kProgramVersionText), colours::green),
        CanvasOp::textAt(390, 7, "KSBY_P3D", colours::green),
        CanvasOp::line(0, 140, 880, 140, colours::black),
        CanvasOp::line(0, 168, 880, 168, colours::black),
        CanvasOp::line(0, 196, 642, 196, colours::black),
        CanvasOp::line(0, 224, 642, 224, colours::black),
        CanvasOp::line(0, 252, 880, 252, colours::black),
        CanvasOp::line(0, 280, 880, 280, colours::black),
        CanvasOp::line(0, 308, 642, 308, colours::black),
        CanvasOp::line(0, 336, 642, 336, colours::black),
        CanvasOp::line(642, 168, 642, 364, colours::black),
    };
    // ASSERT rather than EXPECT, so the test stops before begin() + frame.size() can run past the
    // end of a shorter recording.
    ASSERT_GE(canvas.ops().size(), frame.size());
    EXPECT_EQ(std::vector<CanvasOp>(canvas.ops().begin(), canvas.ops().begin() + frame.size()),
              frame);

    // After the frame: the two status blocks, and the strip painted again last.
    const std::vector<CanvasOp> fills = canvas.fills();
    // The first five fills are the frame's bands. Every fill after them must be one of these
    // three: the red and black status blocks, each 28 wide (397 to 425 and 425 to 453), and then
    // the message strip painted again.
    const std::vector<CanvasOp> laterFills(fills.begin() + 5, fills.end());
    EXPECT_EQ(laterFills, (std::vector<CanvasOp>{
                              CanvasOp::fill({397, 30, 425, 112}, colours::red),
                              CanvasOp::fill({425, 30, 453, 112}, colours::black),
                              CanvasOp::fill({0, 448, 880, 476}, colours::green),
                          }));
    const std::vector<CanvasOp> lines = canvas.lines();
    // The frame draws 4 white and 9 black lines, 13 in all. So 14 leaves room for exactly one
    // more, and the last line must be the vertical divider at x = 425 between the two status
    // blocks.
    EXPECT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines.back(), CanvasOp::line(425, 29, 425, 112, colours::black));
}

// fullSnapshot fills every block, so every text the paint can place is checked. No two texts may
// start at the same top-left point, and each start must lie within kWindowWidth by kWindowHeight.
TEST(PaintMainWindow, EveryTextOfAFullWindowHasItsOwnPlaceInsideTheWindow) {
    const RecordingCanvas canvas = paintAll(fullSnapshot());
    std::set<std::pair<int, int>> places;
    for (const CanvasOp& op : canvas.texts()) {
        SCOPED_TRACE(op.text);
        // std::set::insert returns false in .second when the point is already taken, so a second
        // text at one place fails here.
        EXPECT_TRUE(places.insert({op.at.x1, op.at.y1}).second) << "two texts at one place";
        EXPECT_GE(op.at.x1, 0);
        EXPECT_LT(op.at.x1, kWindowWidth);
        EXPECT_GE(op.at.y1, 0);
        EXPECT_LT(op.at.y1, kWindowHeight);
    }
    // The strip is painted after the statistics and labels, and its text after it.
    const std::size_t strip = canvas.ops().size() - 2;
    // The last two operations must be the strip fill and then its text, so size() - 2 indexes the
    // fill.
    EXPECT_EQ(canvas.ops()[strip], CanvasOp::fill(kMessageStrip, colours::green));
    EXPECT_EQ(canvas.ops().back(),
              CanvasOp::textAt(3, 455, "Loading parked traffic", colours::yellow));
}

// An error takes the strip over a message and turns it red. A message alone keeps it green. With
// neither, nothing is drawn at (3,455).
TEST(PaintMainWindow, MessageStripShowsAnErrorOverAMessage) {
    struct Case {
        const char* name;
        std::string message;
        std::string error;
        ui::Rgb strip;
        std::vector<CanvasOp> texts; // at (3,455)
    };
    const Case cases[] = {
        {"nothing standing", "", "", colours::green, {}},
        {"a message",
         "Flight plans written",
         "",
         colours::green,
         {CanvasOp::textAt(3, 455, "Flight plans written", colours::yellow)}},
        {"an error",
         "",
         "SimConnect lost",
         colours::red,
         {CanvasOp::textAt(3, 455, "SimConnect lost", colours::yellow)}},
        {"an error over a message",
         "Flight plans written",
         "SimConnect lost",
         colours::red,
         {CanvasOp::textAt(3, 455, "SimConnect lost", colours::yellow)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintSnapshot s = startSnapshot();
        s.window.message = c.message;
        s.window.error = c.error;
        const RecordingCanvas canvas = paintAll(s);
        // The strip is repainted after everything else, so the last fill carries the strip colour
        // for the case.
        EXPECT_EQ(canvas.fills().back(), CanvasOp::fill(kMessageStrip, c.strip));
        EXPECT_EQ(canvas.textsAt(3, 455), c.texts);
        // When an error hides a message, the message may not appear anywhere on the canvas, not
        // just away from the strip position.
        if (!c.error.empty() && !c.message.empty()) {
            EXPECT_EQ(canvas.countText(c.message), 0u);
        }
    }
}

// Each case puts the same text, which is not valid UTF-8, into one field. The paint must then draw
// nothing at that field's position, log exactly one line, and keep drawing the rest.
TEST(PaintMainWindow, TextThatIsNotUtf8IsLoggedOnceAndNotDrawn) {
    const std::string bad = "Boeing 737 \xC3\x28 KLM";
    struct Case {
        const char* name;
        // place changes the snapshot; x and y are where that field's text would otherwise start.
        std::function<void(PaintSnapshot&)> place;
        int x, y;
    };
    const Case cases[] = {
        {"user aircraft title", [&](PaintSnapshot& s) { setText(s, WindowText::userTitle, bad); },
         5, 63},
        {"park airport's name",
         [&](PaintSnapshot& s) { setText(s, WindowText::airportDisplayName, bad); }, 5, 399},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh LogCapture for each case, so the one-line expectation counts only this paint.
        LogCapture log;
        PaintSnapshot s = fullSnapshot();
        c.place(s);
        RecordingCanvas canvas;
        // lf_paintMainWindow is called directly on an empty canvas. EXPECT_NO_THROW shows the
        // failed conversion is caught inside the paint.
        EXPECT_NO_THROW(lf_paintMainWindow(canvas, s));
        EXPECT_TRUE(canvas.textsAt(c.x, c.y).empty());
        // The log line is the raw bytes, then the conversion message, then the error code,
        // compared as one exact string.
        EXPECT_EQ(log.body(),
                  std::vector<std::string>{
                      bad + " conversion exception Invalid UTF-8 sequence found in input string., "
                            "error code: 1113"});
        // The rest of the window is still drawn.
        EXPECT_EQ(canvas.textColour("Sim"), colours::black);
        EXPECT_EQ(canvas.textColour("# liveries: 12345"), colours::green);
        EXPECT_EQ(canvas.fills().back().at, kMessageStrip);
    }
}

// A valid text with two-, three- and four-byte UTF-8 characters becomes a single text operation
// with the same bytes, and nothing is logged.
TEST(PaintMainWindow, DrawTextLineDrawsAValidTextWithoutLogging) {
    LogCapture log;
    RecordingCanvas canvas;
    lf_drawTextLine(canvas, 12, 34, "Zürich ✈ 𝄞", colours::grey);
    EXPECT_EQ(canvas.ops(),
              std::vector<CanvasOp>{CanvasOp::textAt(12, 34, "Zürich ✈ 𝄞", colours::grey)});
    EXPECT_TRUE(log.body().empty());
}

// The tests below change global parameters, mainWindow, the control registry and run values.
// Resetting before and after each test keeps those changes from leaking between tests. restore is
// static so a case loop can also call it.
class PaintSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        gf_resetParametersForTests();
        mainWindow.resetToStart();
        gf_resetControlsForTests();
        gf_resetRunValues();
    }
};

// Sets the model, parameters, lock and control registry, then checks that gf_takePaintSnapshot
// copies each of them.
TEST_F(PaintSnapshotTest, CopiesModelParametersControlStatesAndLock) {
    mainWindow.liveriesCount = 4711;
    mainWindow.simConnected = true;
    mainWindow.tbloAirports = 2;
    mainWindow.setText(WindowText::userTitle, "Cessna", kStatusRegion);
    mainWindow.setText(WindowText::airportDisplayName, "EHAM Schiphol", kStatisticsRegion);
    mainWindow.showMessage("hello", false);
    WEEK.setRaw(true);
    RT_PARKTRAFFIC_ONLY.setRaw(true);
    ALWAYS_ON_TOP.setRaw(true);
    GUID_CHANGES.setRaw(false);
    // Hours are never set, so after the reset the snapshot reports 0 hours beside 3 days and 1
    // minute.
    TIME_SHIFT_DAYS.setRaw(3);
    TIME_SHIFT_MINS.setRaw(1);
    parking_percentage.setRaw(55);
    controlsLocked = true;
    // Only these two checkboxes are registered. Disabling LIGHT_AIRCRAFT afterwards must show up
    // as false in the snapshot's enabled map.
    gf_registerControl(LIGHT_AIRCRAFT.createCheckBox(323, true));
    gf_registerControl(HELICOPTERS.createCheckBox(430, true));
    gf_enableControl(LIGHT_AIRCRAFT.commandId(), false);

    const PaintSnapshot s = gf_takePaintSnapshot();
    EXPECT_EQ(s.window.liveriesCount, 4711);
    EXPECT_TRUE(s.window.simConnected);
    EXPECT_EQ(s.window.tbloAirports, 2);
    EXPECT_EQ(s.window.text(WindowText::userTitle), "Cessna");
    EXPECT_EQ(s.window.text(WindowText::airportDisplayName), "EHAM Schiphol");
    EXPECT_EQ(s.window.message, "hello");
    EXPECT_TRUE(s.week);
    EXPECT_TRUE(s.rtParkTrafficOnly);
    EXPECT_TRUE(s.alwaysOnTop);
    EXPECT_FALSE(s.guidChanges);
    // initialLoadOnly is never set here, so it keeps its reset value.
    EXPECT_FALSE(s.initialLoadOnly);
    EXPECT_EQ(s.timeShiftDays, 3);
    EXPECT_EQ(s.timeShiftHours, 0);
    EXPECT_EQ(s.timeShiftMins, 1);
    EXPECT_EQ(s.parkingPercentage, 55);
    EXPECT_TRUE(s.controlsLocked);
    // The map holds only the registered command ids. FighterJets has no entry.
    EXPECT_EQ(s.enabled, (std::map<std::uint16_t, bool>{{LIGHT_AIRCRAFT.commandId(), false},
                                                        {HELICOPTERS.commandId(), true}}));

    // And the paint reads them: a disabled box greys its label, an absent one too.
    const RecordingCanvas canvas = paintAll(s);
    // A disabled box's label is grey, an enabled one black, and a label whose box was never
    // registered is also grey.
    EXPECT_EQ(canvas.textColour("Light aircraft"), colours::grey);
    EXPECT_EQ(canvas.textColour("Helicopters"), colours::black);
    EXPECT_EQ(canvas.textColour("FighterJets"), colours::grey);
    EXPECT_EQ(canvas.textColour("Airport static parking active:"), colours::yellow);
    EXPECT_EQ(canvas.textColour("days"), colours::black);
    EXPECT_EQ(canvas.textColour("minute"), colours::black);
}

// The log keeps the bytes a line was shown with; the strip shows them as the system reads
// them, never empty.
TEST_F(PaintSnapshotTest, LinesThatAreNotUtf8AreDrawnReadableWhileTheLogKeepsTheBytes) {
    // Both test lines contain bytes that are not valid UTF-8.
    const std::string licence = "901: ill-formed UTF-8 byte; last read: '\"J\xFC'";
    const std::string saved = "Saved for J\xFCrgen \xC3";
    struct Case {
        const char* name;
        // show sends a line through the window sink. logLine is what the log must hold: an error
        // gets the "Error " prefix and a message is logged unchanged.
        std::function<void()> show;
        std::string bytes;
        std::string logLine;
    };
    const Case cases[] = {
        {"error line", [&] { gf_showError(licence); }, licence, "Error " + licence},
        {"message line", [&] { gf_showMessage(saved, true); }, saved, saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share the globals, so each starts from the reset state.
        restore();
        // The sink is set only around show and cleared before painting, so later paints and other
        // tests do not route through it.
        gf_setMessageSink(&gf_windowMessageSink());
        LogCapture log;
        c.show();
        gf_setMessageSink(nullptr);
        RecordingCanvas canvas;
        // The paint returns the values it used, which shows whether the error or the message
        // filled the strip.
        const PaintedValues painted = lf_paintMainWindow(canvas, gf_takePaintSnapshot());

        // EXPECT_NE proves the conversion changed the bytes, so the strip must show the converted
        // text and not the raw bytes.
        const std::string shown = platform::displayText(c.bytes);
        EXPECT_NE(c.bytes, shown);
        EXPECT_EQ(canvas.textsAt(3, 455),
                  std::vector<CanvasOp>{CanvasOp::textAt(3, 455, shown, colours::yellow)});
        // The shown text equals the painted error when there is one, otherwise the message. This
        // is the same rule as in the strip cases above.
        EXPECT_EQ(shown, painted.error.empty() ? painted.message : painted.error);
        // The log keeps the original bytes in exactly one line.
        EXPECT_EQ(log.body(), std::vector<std::string>{c.logLine});
    }
}

} // namespace
