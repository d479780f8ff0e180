/*
 * Keeps each control's state in a map and runs the event loop on whichever thread calls run().
 * Setters from any thread go into queue_, whose wake flags wakePending_ and notifies woken_. run()
 * alternates a drain with a wait of up to 100 ms, so a lost wake only delays an update. A drain
 * writes the queued text, checked and enabled values into controls_, then runs the wake-source
 * checks, then delivers the posts. Every call into the window logic goes through lf_dispatch.
 */
#include "ui/placeholder/placeholder_window_port.h"

#include "core/report_exception.h"

#include <chrono>

namespace ui {

namespace {

// The backstop for a lost wake, as the other back end's.
constexpr std::chrono::milliseconds kDrainInterval{100};

// Runs one call into the window logic. Any exception is reported under the window-procedure tag
// and swallowed, so it never leaves this noexcept function.
template <typename Step> void lf_dispatch(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        gf_reportException("lf_wndProc");
    }
}

} // namespace

// The flag is set under the mutex before notifying. A wake that lands between run()'s drain and
// its wait is then still seen by the wait's predicate, not lost.
PlaceholderWindowPort::PlaceholderWindowPort()
    : queue_([this] {
          {
              std::lock_guard lock(wakeMutex_);
              wakePending_ = true;
          }
          woken_.notify_one();
      }) {}

bool PlaceholderWindowPort::create(std::string_view, int x, int y, int w, int h,
                                   WindowEvents& events) {
    // A second create fails and keeps the first events object.
    if (events_ != nullptr) {
        return false;
    }
    events_ = &events;
    // Stored as edges, not a size: x=10, y=20, w=300, h=200 gives {10, 20, 310, 220}.
    rect_ = Rect{x, y, x + w, y + h};
    lf_dispatch([&] { events.onCreate(); });
    return true;
}

void PlaceholderWindowPort::addControl(const ControlSpec& spec) {
    controls_[spec.id] = Control{spec.label, spec.checked, spec.enabled};
}

void PlaceholderWindowPort::show() {}

int PlaceholderWindowPort::run() {
    // Without a successful create there is no one to deliver to, so run() returns 0 at once.
    if (events_ == nullptr) {
        return 0;
    }
    while (!quitCode_) {
        drain();
        // A quit() made by a handler during the drain ends the loop without a further wait.
        if (quitCode_) {
            break;
        }
        std::unique_lock lock(wakeMutex_);
        woken_.wait_for(lock, kDrainInterval, [this] { return wakePending_; });
        // Cleared whether woken or timed out; a wake during the next drain sets it again.
        wakePending_ = false;
    }
    const int code = *quitCode_;
    // Reset so that a later run() loops again instead of returning the old code.
    quitCode_.reset();
    return code;
}

void PlaceholderWindowPort::quit(int code) {
    quitCode_ = code;
}

Rect PlaceholderWindowPort::windowRect() const {
    return rect_;
}

std::string PlaceholderWindowPort::text(std::uint16_t id) const {
    const auto found = controls_.find(id);
    // An unknown id gives an empty string, and checked() gives false.
    return found == controls_.end() ? std::string() : found->second.text;
}

bool PlaceholderWindowPort::checked(std::uint16_t id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() && found->second.checked;
}

void PlaceholderWindowPort::setText(std::uint16_t id, std::string utf8) {
    queue_.setText(id, std::move(utf8));
}

void PlaceholderWindowPort::setChecked(std::uint16_t id, bool value) {
    queue_.setChecked(id, value);
}

void PlaceholderWindowPort::setEnabled(std::uint16_t id, bool value) {
    queue_.setEnabled(id, value);
}

void PlaceholderWindowPort::invalidate(Rect region) {
    queue_.invalidate(region);
}

void PlaceholderWindowPort::post(AppMessage message) {
    queue_.post(message);
}

void PlaceholderWindowPort::setTopmost(bool value) {
    queue_.setTopmost(value);
}

void PlaceholderWindowPort::addWakeSource(int, std::function<void()> check) {
    if (check) {
        wakeSources_.push_back(std::move(check));
    }
}

void PlaceholderWindowPort::requestClose() {
    if (events_ != nullptr) {
        lf_dispatch([&] { events_->onCloseRequested(); });
    }
}

// Ids never added through addControl get a default Control here. State is written before the
// checks and posts run, so their handlers read the new values.
void PlaceholderWindowPort::drain() {
    UpdateBatch batch = queue_.take();
    for (auto& [id, text] : batch.texts) {
        controls_[id].text = std::move(text);
    }
    for (const auto& [id, value] : batch.checked) {
        controls_[id].checked = value;
    }
    for (const auto& [id, value] : batch.enabled) {
        controls_[id].enabled = value;
    }
    for (const auto& check : wakeSources_) {
        lf_dispatch([&] { check(); });
    }
    for (AppMessage message : batch.posts) {
        if (events_ != nullptr) {
            lf_dispatch([&] { events_->onAppMessage(message); });
        }
    }
}

} // namespace ui
