// The Win32 window under Wine on a private X screen, driven through the port with events of the
// test's own: the window and every control of the program's table as the system reports them,
// and how clicks, keys, other threads, the close button and the posted messages reach the events.
#include "app/window_app.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "platform/win32/windows_api.h"
#include "support/log_capture.h"
#include "ui/win32/win32_window_port.h"
#include "window_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ui::AppMessage;
using ui::Kind;
using ui::Rect;

// Not the program's default place, so a place taken from anywhere else shows.
constexpr int kLeft = 123;
// Together with kLeft, this is the place open() asks for by default; the geometry test expects the
// window exactly there, and the monitor test expects its left edge kept.
constexpr int kTop = 45;
// Generous: the bound only matters when something is broken.
constexpr double kBoundSeconds = 10.0;

// Records what the port delivers so the tests can check counts and order afterwards; onCreate
// passes the port on to the program's lf_onCreate, while every other event stays inside this
// class.
class RecordingEvents final : public ui::WindowEvents {
public:
    explicit RecordingEvents(ui::WindowPort& port) : port_(port) {}

    void onCreate() override { lf_onCreate(port_); }
    void onPaint(ui::Canvas& canvas) override {
        ++paints;
        // Painting the whole client area gives open() a first paint to wait for; only the count
        // matters to the tests.
        canvas.fillRect({0, 0, kWindowWidth, kWindowHeight}, {153, 204, 255});
    }
    void onCloseRequested() override { ++closes; }
    void onCommand(std::uint16_t id) override { commands.push_back(id); }
    void onEnter(std::uint16_t id) override { enters.push_back(id); }
    void onAppMessage(AppMessage message) override {
        messages.push_back(message);
        // Ending the loop with 7 lets the tests tell this quit apart from the quit(3) made
        // directly from another thread.
        if (message == AppMessage::EndProgram) {
            port_.quit(7);
        }
    }
    bool onSessionEnding() override {
        ++sessionEndings;
        // The result of WM_QUERYENDSESSION follows this flag, so the session test sees TRUE, then
        // FALSE.
        return allowSessionEnd;
    }
    // As the program does: the exit's last post is taken inside the session's last message.
    void onSessionEnd(bool ending) override {
        sessionEnds.push_back(ending);
        if (ending) {
            // Records whether an EndProgram post was found within takeBound; a post found here is
            // removed from the queue, so the loop never delivers it.
            taken.push_back(port_.takePosted(AppMessage::EndProgram, takeBound));
        }
    }

    int paints = 0;
    int sessionEndings = 0;
    bool allowSessionEnd = true;
    // Ten seconds by default; the session test lowers it to 100 ms before the case with nothing
    // posted, so that wait ends quickly.
    std::chrono::milliseconds takeBound{10000};
    std::vector<bool> sessionEnds;
    std::vector<bool> taken;
    int closes = 0;
    std::vector<std::uint16_t> commands;
    std::vector<std::uint16_t> enters;
    std::vector<AppMessage> messages;

private:
    ui::WindowPort& port_;
};

// Runs the thread's messages until done() holds or the bound passes; returns done().
bool lf_pumpUntil(const std::function<bool()>& done) {
    // Every wait in these tests shares the one generous bound.
    return ksb::test::pumpUntil(done, kBoundSeconds);
}

std::wstring lf_className(HWND window) {
    wchar_t name[64] = {};
    const int n = GetClassNameW(window, name, 64);
    // GetClassNameW returns 0 on failure, which gives an empty name here; the 64-character buffer
    // cuts longer names short.
    return std::wstring(name, static_cast<std::size_t>(n > 0 ? n : 0));
}

std::wstring lf_windowText(HWND window) {
    wchar_t text[256] = {};
    const int n = GetWindowTextW(window, text, 256);
    return std::wstring(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The control's rectangle in the main window's client coordinates.
Rect lf_clientRect(HWND parent, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // A null source means screen coordinates; the RECT is read as two POINTs, so both corners are
    // converted at once.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return Rect{r.left, r.top, r.right, r.bottom};
}

class Win32Window : public ::testing::Test {
protected:
    // Creates, shows and then pumps until the first paint, so every test starts with a window that
    // has drawn itself; a failed ASSERT here ends only this helper.
    void open(int x = kLeft, int y = kTop) {
        ASSERT_TRUE(port.create("KSBY_P3D", x, y, kWindowWidth, kWindowHeight, events))
            << port.createFailure();
        port.show();
        ASSERT_TRUE(lf_pumpUntil([&] { return events.paints > 0; })) << "never painted";
    }
    HWND window() const { return port.window(); }
    HWND control(std::uint16_t id) const { return GetDlgItem(window(), id); }

    ui::Win32WindowPort port;
    // Declared after port, so it is built after the port it refers to and destroyed before it.
    RecordingEvents events{port};
};

TEST_F(Win32Window, IsTheProgramsWindowWhereAskedWithItsFixedSize) {
    open();
    EXPECT_EQ(lf_className(window()), L"KSBY_P3D");
    EXPECT_EQ(lf_windowText(window()), L"KSBY_P3D");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window(), GWL_STYLE));
    // Caption and system menu are present, giving a title and a close button; no sizing frame and
    // no minimise or maximise box keeps the size fixed.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    EXPECT_TRUE(IsWindowVisible(window()));
    EXPECT_EQ(port.windowRect(), (Rect{kLeft, kTop, kLeft + kWindowWidth, kTop + kWindowHeight}));
}

TEST_F(Win32Window, EveryControlOfTheTableIsMadeAsTheTableSays) {
    open();
    // The table's size is pinned, so a control added or removed shows up here first.
    ASSERT_EQ(controlTable().size(), 41u);
    for (const ControlRow& row : controlTable()) {
        const std::uint16_t id = row.control->commandId();
        SCOPED_TRACE(id);
        HWND c = control(id);
        ASSERT_NE(c, nullptr);
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE));
        EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
        const int y = row.control->row();
        switch (row.kind) {
        case Kind::CheckBox:
            // The comparison ignores case, so only the class name itself has to match.
            EXPECT_EQ(CompareStringOrdinal(lf_className(c).c_str(), -1, L"Button", -1, TRUE),
                      CSTR_EQUAL);
            // BS_CHECKBOX is the plain style that the system never toggles on its own, which the
            // click test relies on.
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_CHECKBOX));
            // For a check box at x 10 on row 50, this gives {10, 52, 22, 64}: 12 by 12, two pixels
            // below the row.
            EXPECT_EQ(lf_clientRect(window(), c), (Rect{row.x, y + 2, row.x + 12, y + 14}));
            EXPECT_EQ(lf_windowText(c), L"");
            EXPECT_TRUE(IsWindowEnabled(c));
            break;
        case Kind::Button:
            EXPECT_EQ(CompareStringOrdinal(lf_className(c).c_str(), -1, L"Button", -1, TRUE),
                      CSTR_EQUAL);
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
            EXPECT_EQ(lf_clientRect(window(), c), (Rect{row.x, y, row.x + row.width, y + 20}));
            EXPECT_FALSE(lf_windowText(c).empty());
            // Buttons and edit fields start disabled; only check boxes start enabled.
            EXPECT_FALSE(IsWindowEnabled(c));
            break;
        case Kind::Edit:
            EXPECT_EQ(CompareStringOrdinal(lf_className(c).c_str(), -1, L"Edit", -1, TRUE),
                      CSTR_EQUAL);
            EXPECT_EQ(lf_clientRect(window(), c), (Rect{row.x, y, row.x + row.width, y + 16}));
            // WS_BORDER is not checked: the field takes it over and draws the frame itself.
            EXPECT_EQ(lf_windowText(c), L"");
            EXPECT_FALSE(IsWindowEnabled(c));
            break;
        }
    }
    EXPECT_EQ(lf_windowText(control(CHECK_VERSION_BUTTON.commandId())), L"Check version");
}

TEST_F(Win32Window, ClicksAndEnterReachTheEventsAndTheSystemTogglesNothing) {
    open();
    const std::uint16_t box = SCAN_LIVERIES.commandId();
    const bool before = port.checked(box);
    // A click on the box must reach onCommand but leave the mark to the window logic.
    SendMessageW(control(box), BM_CLICK, 0, 0);
    EXPECT_EQ(port.checked(box), before) << "the mark follows the window logic only";

    const std::uint16_t button = UNBLOCK_BUTTON.commandId();
    // Buttons start disabled, so one is enabled first, or the click would reach nothing.
    port.setEnabled(button, true);
    SendMessageW(control(button), BM_CLICK, 0, 0);
    // Both clicks arrive in order, the box's as well, although its mark did not change.
    EXPECT_EQ(events.commands, (std::vector<std::uint16_t>{box, button}));

    const std::uint16_t field = MATCHING_DEPTH.commandId();
    port.setEnabled(field, true);
    // The digit, then a carriage return; the return must come out as onEnter, not as text.
    for (const wchar_t ch : {L'3', L'\r'}) {
        SendMessageW(control(field), WM_CHAR, ch, 0);
    }
    EXPECT_EQ(events.enters, (std::vector<std::uint16_t>{field}));
    EXPECT_EQ(port.text(field), "3") << "Enter never reaches the field";
    EXPECT_EQ(events.commands.size(), 2u) << "an edit field's notifications are no commands";
}

TEST_F(Win32Window, WritesFromAnotherThreadArriveThroughTheLoop) {
    open();
    const std::uint16_t field = BLOCK_CALLSIGN.commandId();
    const std::uint16_t box = LOG.commandId();
    const bool mark = !port.checked(box);
    // The setters run on another thread; joining and then pumping shows that they take effect only
    // through this thread's message loop.
    std::thread writer([&] {
        port.setText(field, "DLH4AB \xC3\x96");
        port.setChecked(box, mark);
        port.setEnabled(field, true);
        port.setTopmost(true);
    });
    writer.join();
    EXPECT_TRUE(lf_pumpUntil([&] {
        // The text must read back byte for byte as it was written.
        return port.text(field) == "DLH4AB \xC3\x96" && port.checked(box) == mark &&
               port.enabled(field) &&
               (GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }));
}

TEST_F(Win32Window, StayOnTopFollowsTheSwitch) {
    open();
    // On, off, then on again checks both directions; each change shows at once, with no pumping.
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        port.setTopmost(on);
        EXPECT_EQ((GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, on);
        EXPECT_EQ(port.topmost(), on);
    }
}

TEST_F(Win32Window, TheCloseButtonAsksAndTheWindowStays) {
    open();
    // The close button only counts a request; the window must still exist afterwards.
    SendMessageW(window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(events.closes, 1);
    EXPECT_TRUE(IsWindow(window()));
}

// Windows logs off: the two messages reach the events, and a post waiting in the queue is taken
// out inside the last one, the loop delivering nothing meanwhile.
TEST_F(Win32Window, TheSessionsEndReachesTheEventsWhichTakeTheExitsLastPost) {
    open();
    // Both answers to the query reach onSessionEnding.
    for (const bool allow : {true, false}) {
        events.allowSessionEnd = allow;
        EXPECT_EQ(SendMessageW(window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
                  allow ? TRUE : FALSE);
    }
    EXPECT_EQ(events.sessionEndings, 2);

    // Cancelled: nothing is taken.
    SendMessageW(window(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    // Ending with the exit's end already posted from another thread, behind another post.
    std::thread exitThread([&] {
        // StartWorker is posted ahead of EndProgram, so taking EndProgram must leave the other
        // post in the queue.
        port.post(AppMessage::StartWorker);
        port.post(AppMessage::EndProgram);
    });
    exitThread.join();
    // This ending finds the EndProgram post and takes it: the first true in events.taken.
    SendMessageW(window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    // Ending with nothing posted: the bound passes.
    events.takeBound = std::chrono::milliseconds(100);
    // With nothing posted, the take waits out the 100 ms bound and records false.
    SendMessageW(window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(events.sessionEnds, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(events.taken, (std::vector<bool>{true, false}));
    // Nothing reached onAppMessage during the sends, so the loop delivered no post meanwhile.
    EXPECT_TRUE(events.messages.empty());

    // The other post is still delivered by the loop.
    port.post(AppMessage::EndProgram);
    // The loop first delivers the StartWorker left behind, then the new EndProgram, whose handler
    // quits with 7.
    EXPECT_EQ(port.run(), 7);
    EXPECT_EQ(events.messages,
              (std::vector<AppMessage>{AppMessage::StartWorker, AppMessage::EndProgram}));
}

TEST_F(Win32Window, PostedMessagesArriveInOrderAndQuitEndsTheLoopWithItsCode) {
    open();
    std::thread poster([&] {
        port.post(AppMessage::StartWorker);
        port.post(AppMessage::EndProgram);
    });
    poster.join();
    // Both posts arrive in order, and EndProgram's handler ends the loop with 7.
    EXPECT_EQ(port.run(), 7);
    EXPECT_EQ(events.messages,
              (std::vector<AppMessage>{AppMessage::StartWorker, AppMessage::EndProgram}));

    std::thread quitter([&] { port.quit(3); });
    quitter.join();
    // A second run proves that the first loop's end left the port able to run again.
    EXPECT_EQ(port.run(), 3) << "a quit from another thread ends the GUI thread's loop";
}

TEST_F(Win32Window, APlaceOffEveryMonitorIsMovedOntoThePrimaryOneAndLogged) {
    const ksb::test::LogCapture log;
    // This place lies far outside any plausible monitor, so placement has to move the window.
    open(20000, -20000);
    RECT r{};
    GetWindowRect(window(), &r);
    // MONITOR_DEFAULTTONULL returns null for a rectangle on no monitor, so a non-null result
    // proves the window is now on one.
    EXPECT_NE(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(r.right - r.left, kWindowWidth);
    EXPECT_EQ(r.bottom - r.top, kWindowHeight);
    const auto lines = log.linesWith("is on no monitor");
    ASSERT_EQ(lines.size(), 1u);
    // The line names the place as asked, before the place it was moved to.
    EXPECT_NE(lines[0].find("window position 20000,-20000 is on no monitor, moved to "),
              std::string::npos);
}

TEST_F(Win32Window, APlaceOnAMonitorIsKeptAndNotLogged) {
    const ksb::test::LogCapture log;
    open();
    // A place on a monitor keeps its left edge exactly as asked.
    EXPECT_EQ(port.windowRect().x1, kLeft);
    EXPECT_TRUE(log.linesWith("is on no monitor").empty());
}

} // namespace
