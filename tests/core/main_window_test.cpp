/*
 * Exercises the main window's message line, error line, text fields and reset through
 * WindowFixture, which provides mainWindow, a port that records invalidated rectangles, and a
 * captured log. gf_showMessage stores the text and stamps messageShownAt from messageClock;
 * tickMessageClock advances the clock and empties the message once it has stood twenty-five
 * seconds. A shown error empties the message and keeps later messages off the screen until
 * clearError, and it is logged and flushed at once. Looping cases call resetToStart first, because
 * the window state is shared between them.
 */
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/log.h"
#include "support/file_bytes.h"
#include "support/window_fixture.h"

#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ksb::test::WindowFixture {};

// Before the clock runs it stands at 0, so a message shown then is stamped 1. A stamp of 0 means
// that no message stands, which the last check in each case relies on.
TEST_F(MainWindowTest, AMessageStandsTwentyFiveSecondsUnlessReplaced) {
    struct Case {
        const char* name;
        std::int32_t shownAt;     // clock when the message is shown
        std::int32_t replacedAt;  // clock when a new message replaces it; -1: never
        std::int32_t wantShownAt; // the shown-at second stored
        std::int32_t clearedAt;   // clock after the tick that clears it
    };
    // Shown at 10, the message clears at 35, which is ten plus twenty-five. Shown at clock 0, it
    // is stamped 1 and clears at 26. Replaced at 20, the new stamp restarts the count, so it
    // clears at 45.
    const Case cases[] = {
        {"shown at 10", 10, -1, 10, 35},
        {"shown before the clock runs", 0, -1, 1, 26},
        {"replaced at 20", 10, 20, 10, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow.resetToStart();
        mainWindow.messageClock = c.shownAt;
        gf_showMessage("first", false);
        EXPECT_EQ(c.wantShownAt, mainWindow.messageShownAt.load());
        std::int32_t clearedAt = -1;
        // The loop runs at most 100 ticks. The replacement is made before the tick, so the second
        // message is stamped with the clock as it stands at that moment.
        for (int tick = 0; tick < 100 && clearedAt < 0; ++tick) {
            if (mainWindow.messageClock.load() == c.replacedAt) {
                gf_showMessage("second", false);
                EXPECT_EQ(c.replacedAt, mainWindow.messageShownAt.load());
            }
            mainWindow.tickMessageClock();
            // clearedAt holds the clock reading after the tick that emptied the line.
            if (mainWindow.messageText().empty()) {
                clearedAt = mainWindow.messageClock.load();
            }
        }
        EXPECT_EQ(c.clearedAt, clearedAt);
        EXPECT_EQ(0, mainWindow.messageShownAt.load());
    }
}

// From 7, thirty ticks give 37. The empty message stored no time, so nothing expires and no tick
// repaints the message strip.
TEST_F(MainWindowTest, TheClockTicksWithoutAMessageAndAnEmptyMessageSetsNoTime) {
    mainWindow.messageClock = 7;
    gf_showMessage("", true);
    EXPECT_EQ(0, mainWindow.messageShownAt.load());
    port.clearInvalidated();
    for (int i = 0; i < 30; ++i) {
        mainWindow.tickMessageClock();
    }
    EXPECT_EQ(37, mainWindow.messageClock.load());
    EXPECT_TRUE(port.invalidated().empty());
}

// Only the first call reaches the log: the second is not flagged for logging and the third is
// empty. gf_clearMessage empties both the text and the stamp.
TEST_F(MainWindowTest, OnlyALoggedNonEmptyMessageReachesTheLog) {
    gf_showMessage("logged", true);
    gf_showMessage("not logged", false);
    gf_showMessage("", true);
    gf_clearMessage();
    EXPECT_EQ(std::vector<std::string>{"logged"}, log->body());
    EXPECT_EQ("", mainWindow.messageText());
    EXPECT_EQ(0, mainWindow.messageShownAt.load());
}

// The error empties the message already shown, and from then on messages are dropped without
// repainting.
TEST_F(MainWindowTest, AnErrorEmptiesTheMessageAndBlocksNewOnesUntilItIsCleared) {
    mainWindow.messageClock = 5;
    gf_showMessage("working", false);
    gf_showError("1001: RT error");
    EXPECT_EQ("", mainWindow.messageText());
    EXPECT_EQ(0, mainWindow.messageShownAt.load());
    EXPECT_EQ("1001: RT error", mainWindow.errorText());

    port.clearInvalidated();
    // While the error stands, neither the dropped message nor the clear repaints anything.
    gf_showMessage("dropped", false);
    gf_clearMessage();
    EXPECT_EQ("", mainWindow.messageText());
    EXPECT_EQ(0, mainWindow.messageShownAt.load());
    EXPECT_TRUE(port.invalidated().empty());
    // The error is logged with its prefix.
    EXPECT_EQ(std::vector<std::string>{"Error 1001: RT error"}, log->body());

    // A later error replaces the first.
    gf_showError("second");
    EXPECT_EQ("second", mainWindow.errorText());

    // Once the error is cleared, a message shows again and is stamped 5, because no tick has run
    // since the clock was set.
    mainWindow.clearError();
    gf_showMessage("back", false);
    EXPECT_EQ("back", mainWindow.messageText());
    EXPECT_EQ(5, mainWindow.messageShownAt.load());
}

// One call of the message line, with and without a standing error: a standing error keeps the
// line, but what is to be logged still reaches Log.txt.
TEST_F(MainWindowTest, UnderAStandingErrorAMessageIsLoggedButNotShown) {
    // error is the error shown first, and an empty one means none. wantLog holds only the lines
    // this call adds, and wantRepaint says whether the message strip is invalidated.
    struct Case {
        const char* name;
        const char* error; // "" : none stands
        const char* text;
        bool logged;
        const char* wantMessage;
        std::vector<std::string> wantLog; // the lines the call adds
        bool wantRepaint;
    };
    // This text is used both as the message and as the expected log line, so the log must keep it
    // byte for byte, the trailing space included.
    const char* const save = "10:15:02 \"airports/learned/stock/EHAM.xml\" saved with 3 updates ";
    const Case cases[] = {
        {"no error, logged", "", save, true, save, {save}, true},
        {"no error, not logged", "", "quiet", false, "quiet", {}, true},
        {"an error stands, logged", "1001: RT error", save, true, "", {save}, false},
        {"an error stands, not logged", "1001: RT error", "quiet", false, "", {}, false},
        {"an error stands, an empty logged text", "1001: RT error", "", true, "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow.resetToStart();
        mainWindow.messageClock = 5;
        if (*c.error != '\0') {
            gf_showError(c.error);
        }
        // Only lines added by the call under test are compared, because the gf_showError in the
        // setup logs its own line.
        const std::size_t before = log->body().size();
        port.clearInvalidated();

        gf_showMessage(c.text, c.logged);

        const std::vector<std::string> body = log->body();
        EXPECT_EQ(c.wantLog, std::vector<std::string>(
                                 body.begin() + static_cast<std::ptrdiff_t>(before), body.end()));
        EXPECT_EQ(c.wantMessage, mainWindow.messageText());
        EXPECT_EQ(c.error, mainWindow.errorText());
        // The stamp is 5 only when the message actually shows; otherwise nothing stands and the
        // stamp stays 0.
        EXPECT_EQ(*c.wantMessage != '\0' ? 5 : 0, mainWindow.messageShownAt.load());
        EXPECT_EQ(c.wantRepaint ? std::vector<ui::Rect>{kMessageStrip} : std::vector<ui::Rect>{},
                  port.invalidated());
    }
}

// There are four repaints, one each for the message, the clear, the error and the first
// clearError. The second clearError finds no error and repaints nothing.
TEST_F(MainWindowTest, TheWindowsSinkDrivesTheLinesAndInvalidatesTheStrip) {
    ksb::MessageSink& sink = gf_windowMessageSink();
    port.clearInvalidated();
    sink.showMessage("a", false);
    sink.clearMessage();
    sink.showError("b");
    mainWindow.clearError();
    mainWindow.clearError(); // nothing left to clear
    EXPECT_EQ(std::vector<ui::Rect>(4, kMessageStrip), port.invalidated());
    EXPECT_EQ(std::vector<std::string>{"Error b"}, log->body());
}

// The earlier gf_log line must sit on disk directly before the error line, in the same Log.txt in
// the log's folder.
TEST_F(MainWindowTest, AnErrorIsOnDiskOnceItIsShown) {
    gf_log("written before");
    gf_showError("88: input/airports_p3d.xml not loaded");
    // Read without gf_flushLog: the error line flushed itself and everything before it.
    const std::string bytes = ksb::test::readBytes(log->folder() / "Log.txt");
    EXPECT_NE(bytes.find("written before\nError 88: input/airports_p3d.xml not loaded\n"),
              std::string::npos)
        << bytes;
}

// Setting the same text twice repaints its region only once. The new text is visible both directly
// and through a snapshot.
TEST_F(MainWindowTest, TextsInvalidateTheirRegionOnlyWhenTheyChange) {
    port.clearInvalidated();
    mainWindow.setText(WindowText::userTitle, "Boeing 737-800", kStatusRegion);
    mainWindow.setText(WindowText::userTitle, "Boeing 737-800", kStatusRegion);
    mainWindow.setText(WindowText::parkQuality, "good", kStatisticsRegion);
    EXPECT_EQ((std::vector<ui::Rect>{kStatusRegion, kStatisticsRegion}), port.invalidated());
    EXPECT_EQ("Boeing 737-800", mainWindow.text(WindowText::userTitle));
    EXPECT_EQ("Boeing 737-800", mainWindow.snapshot().text(WindowText::userTitle));
}

// A freshly built MainWindow supplies the starting snapshot. resetToStart must match it field by
// field, zero the clock and stamp, and invalidate the single rectangle {0, 0, 880, 516}.
TEST_F(MainWindowTest, ResetReturnsEverythingToItsStartAndRepaintsTheWindow) {
    const MainWindowSnapshot start = MainWindow().snapshot();
    mainWindow.setText(WindowText::simulatorText, "Prepar3D v5.4", kStatusRegion);
    gf_showMessage("m", false);
    gf_showError("e");
    mainWindow.messageClock = 99;
    mainWindow.staticAverageFit = 3.5f;
    mainWindow.liveriesCount = 1234;
    mainWindow.qnh = 1013;
    mainWindow.tbloAirports = 3;
    mainWindow.servicePending = false;
    mainWindow.simConnected = true;
    mainWindow.trafficCell = 1;
    port.clearInvalidated();

    mainWindow.resetToStart();

    const MainWindowSnapshot now = mainWindow.snapshot();
    EXPECT_EQ(start.message, now.message);
    EXPECT_EQ(start.error, now.error);
    EXPECT_EQ(start.texts, now.texts);
    EXPECT_EQ(start.staticAverageFit, now.staticAverageFit);
    EXPECT_EQ(start.liveriesCount, now.liveriesCount);
    EXPECT_EQ(start.qnh, now.qnh);
    EXPECT_EQ(start.tbloAirports, now.tbloAirports);
    EXPECT_EQ(start.servicePending, now.servicePending);
    EXPECT_EQ(start.simConnected, now.simConnected);
    EXPECT_EQ(start.trafficCell, now.trafficCell);
    EXPECT_EQ(0, mainWindow.messageClock.load());
    EXPECT_EQ(0, mainWindow.messageShownAt.load());
    EXPECT_EQ((std::vector<ui::Rect>{{0, 0, 880, 516}}), port.invalidated());
    // A newly built window is expected to be ready from construction.
    EXPECT_TRUE(MainWindow().ready.load());
}

} // namespace
