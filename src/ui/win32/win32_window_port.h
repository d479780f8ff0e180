#pragma once
// The window port on Win32 and GDI. Construct it on the GUI thread: the window, its controls
// and its messages belong to that thread. Setters from other threads go through the queue
// (QueuedWindowPort); a writer's wake posts a message to the window, and a 0.1 s timer drains as
// well, so a lost wake only delays an update.
#include "ui/queued_window_port.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct HWND__;

namespace ui {

class Win32WindowPort final : public QueuedWindowPort {
public:
    Win32WindowPort();
    ~Win32WindowPort() override;
    Win32WindowPort(const Win32WindowPort&) = delete;
    Win32WindowPort& operator=(const Win32WindowPort&) = delete;

    // Registers the window class on the first call; onCreate runs inside (WM_CREATE).
    bool create(std::string_view title, int x, int y, int w, int h, WindowEvents& events) override;
    std::string createFailure() const override;
    void addControl(const ControlSpec& spec) override;
    // A window that no monitor would show is first moved onto the primary one, with a Log line.
    void show() override;
    // The message loop; returns the code given to quit().
    int run() override;
    void quit(int code) override;
    Rect windowRect() const override;
    std::string text(std::uint16_t id) const override;
    bool checked(std::uint16_t id) const override;
    void post(AppMessage message) override;
    // Peeks for the message between bounded waits on the queue; no other message is delivered.
    bool takePosted(AppMessage message, std::chrono::milliseconds bound) override;
    // ShutdownBlockReasonCreate, or ShutdownBlockReasonDestroy for an empty reason.
    void setEndBlockReason(std::string_view reason) override;

    // check runs on the GUI thread at every drain of the update queue (woken, or every 0.1 s
    // while the loop runs); fd is not watched (Windows has no wake pipe).
    void addWakeSource(int fd, std::function<void()> check);
    // GUI thread: what the window's close button does (the events' onCloseRequested).
    void requestClose();

    // The window, null before create().
    HWND__* window() const;
    // GUI thread: whether the control exists and is enabled.
    bool enabled(std::uint16_t id) const;
    // GUI thread: where the control sits in the window's client area; empty when there is none.
    Rect controlRect(std::uint16_t id) const;

    struct Impl;

private:
    void applyText(std::uint16_t id, const std::string& utf8) override;
    void applyChecked(std::uint16_t id, bool value) override;
    void applyEnabled(std::uint16_t id, bool value) override;
    void applyRegion(Rect region) override;
    void applyTopmost(bool value) override;

    std::unique_ptr<Impl> impl_;
};

} // namespace ui
