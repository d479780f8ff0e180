#pragma once
// The port between the window logic and a window system. Header-only and free of any toolkit,
// so the core links it and tests drive a fake. Only the GUI thread calls the "GUI thread"
// members; the setters may be called from any thread and never block.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Regions as the window's layout gives them: (x1,y1)-(x2,y2), x2 and y2 exclusive.
struct Rect {
    int x1, y1, x2, y2;
    bool operator==(const Rect&) const = default;
};

enum class Kind { CheckBox, Button, Edit };

struct ControlSpec {
    std::uint16_t id;
    Kind kind;
    int x, y, w, h;
    std::string label;
    bool enabled;
    bool checked;
};

enum class AppMessage { StartWorker, EndProgram };

// The process's exit status when it ended because its display went away: not a normal end, not
// a failed start (1) and not a signal.
inline constexpr int kDisplayLostStatus = 2;

// GUI thread, during paint only.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fillRect(Rect, Rgb) = 0;
    virtual void line(int x1, int y1, int x2, int y2, Rgb pen) = 0;
    // Top-left anchored, transparent background.
    virtual void text(int x, int y, std::string_view utf8, Rgb) = 0;
};

// Implemented by the window logic.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void onCreate() = 0;
    virtual void onPaint(Canvas&) = 0;
    virtual void onCloseRequested() = 0;
    // A click on a check box or a button.
    virtual void onCommand(std::uint16_t id) = 0;
    // Enter in an edit field.
    virtual void onEnter(std::uint16_t id) = 0;
    virtual void onAppMessage(AppMessage) = 0;
    // GUI thread, once the connection to the display is gone: no window call may follow. Asked
    // again every 0.1 s while the port waits for EndProgram, so an exit that cannot start yet
    // (another one runs) is asked for again.
    virtual void onDisplayLost() {}
    // GUI thread: the user's session is about to end (Windows logs off or shuts down); true lets
    // it end.
    virtual bool onSessionEnding() { return true; }
    // GUI thread: the session's end is decided (ending) or was cancelled. When ending, the
    // process may go as soon as this returns, and the message loop delivers nothing more. It may
    // come without onSessionEnding before it (the system does not always ask first).
    virtual void onSessionEnd(bool /*ending*/) {}
};

class WindowPort {
public:
    virtual ~WindowPort() = default;
    // GUI thread
    virtual bool create(std::string_view title, int x, int y, int w, int h, WindowEvents&) = 0;
    // Why the last create() failed, in a few words; empty when the port cannot tell.
    virtual std::string createFailure() const { return {}; }
    virtual void addControl(const ControlSpec&) = 0;
    virtual void show() = 0;
    // Returns the code given to quit().
    virtual int run() = 0;
    virtual void quit(int code) = 0;
    virtual Rect windowRect() const = 0;
    // True once the connection to the display is gone; the window's calls do nothing then.
    virtual bool displayLost() const { return false; }
    // Read at Enter.
    virtual std::string text(std::uint16_t id) const = 0;
    virtual bool checked(std::uint16_t id) const = 0;
    // Any thread, never blocking (queued to the GUI thread when called elsewhere).
    virtual void setText(std::uint16_t id, std::string utf8) = 0;
    virtual void setChecked(std::uint16_t id, bool) = 0;
    virtual void setEnabled(std::uint16_t id, bool) = 0;
    virtual void invalidate(Rect) = 0;
    virtual void post(AppMessage) = 0;
    virtual void setTopmost(bool) = 0;
    // GUI thread, from inside an event: waits up to bound for a post of the message and takes it
    // out of the queue instead of delivering it; false when none came. Only back ends that
    // report the session's end need it.
    virtual bool takePosted(AppMessage, std::chrono::milliseconds /*bound*/) { return false; }
    // GUI thread: the reason the system shows while the program holds up the session's end;
    // empty: nothing holds it up.
    virtual void setEndBlockReason(std::string_view /*reason*/) {}
};

} // namespace ui
