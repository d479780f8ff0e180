#pragma once
// PLACEHOLDER for the Windows build until its Win32/GDI window back end exists: a port that shows
// nothing. It keeps the controls' state, delivers the window logic's events on the thread that
// calls run() and returns from run() once quit() is called, so that the program links and runs
// headless. Nothing here is drawn; onPaint is never called.
#include "ui/update_queue.h"
#include "ui/window_port.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class PlaceholderWindowPort final : public WindowPort {
public:
    PlaceholderWindowPort();
    PlaceholderWindowPort(const PlaceholderWindowPort&) = delete;
    PlaceholderWindowPort& operator=(const PlaceholderWindowPort&) = delete;

    bool create(std::string_view title, int x, int y, int w, int h, WindowEvents& events) override;
    void addControl(const ControlSpec& spec) override;
    void show() override;
    int run() override;
    void quit(int code) override;
    Rect windowRect() const override;
    std::string text(std::uint16_t id) const override;
    bool checked(std::uint16_t id) const override;

    void setText(std::uint16_t id, std::string utf8) override;
    void setChecked(std::uint16_t id, bool value) override;
    void setEnabled(std::uint16_t id, bool value) override;
    void invalidate(Rect region) override;
    void post(AppMessage message) override;
    void setTopmost(bool value) override;

    // check runs on the GUI thread at every drain of the update queue (woken, or every 0.1 s
    // while run() runs); fd is not watched (Windows has no wake pipe).
    void addWakeSource(int fd, std::function<void()> check);
    // GUI thread: what the window's close button does (the events' onCloseRequested).
    void requestClose();

private:
    void drain();

    struct Control {
        std::string text;
        bool checked = false;
        bool enabled = true;
    };

    WindowEvents* events_ = nullptr;
    Rect rect_{};
    std::map<std::uint16_t, Control> controls_;
    std::vector<std::function<void()>> wakeSources_;
    std::optional<int> quitCode_;

    std::mutex wakeMutex_;
    std::condition_variable woken_;
    bool wakePending_ = false;
    UpdateQueue queue_;
};

} // namespace ui
