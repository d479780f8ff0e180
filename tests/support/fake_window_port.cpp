/*
 * Keeps a whole window in memory for tests: every member takes the one mutex_, stores or records
 * what it is told, and returns. Controls live in widgets_ keyed by id, and order_ keeps the order
 * in which each id was first added. Posts go both to posted_, a log that is never cleared, and to
 * queue_, where they wait; pump() and run() drain queue_ into the events that create() registered,
 * so nothing is delivered before a create() succeeds. Calls into the events (onCreate,
 * onAppMessage, onPaint) and into the idle hook are made with the lock released, so they may call
 * back into this port.
 */
#include "support/fake_window_port.h"

#include <algorithm>
#include <utility>

namespace ksb::test {

// Counts a miss in unknownWrites_. Only the three setters call this, so reading an unknown id is
// never counted.
FakeWindowPort::Widget* FakeWindowPort::findLocked(std::uint16_t id) {
    auto it = widgets_.find(id);
    if (it == widgets_.end()) {
        ++unknownWrites_;
        return nullptr;
    }
    return &it->second;
}

bool FakeWindowPort::create(std::string_view title, int x, int y, int w, int h,
                            ui::WindowEvents& events) {
    {
        std::lock_guard lock(mutex_);
        // A failing create records nothing and leaves events_ unset, so later pump() calls deliver
        // nothing and posts stay queued.
        if (failCreate_) {
            return false;
        }
        events_ = &events;
        created_ = CreateCall{std::string(title), x, y, w, h};
        // Stored as two corners rather than a size: x=10, y=20, w=300, h=200 gives {10, 20, 310,
        // 220}.
        rect_ = ui::Rect{x, y, x + w, y + h};
    }
    // Without the lock: the events add controls through this port.
    events.onCreate();
    return true;
}

void FakeWindowPort::addControl(const ui::ControlSpec& spec) {
    std::lock_guard lock(mutex_);
    // Adding an id again replaces its widget but keeps the id at its first place, so order_ never
    // holds an id twice and every id in it is in widgets_, which controls() relies on through
    // at().
    if (widgets_.find(spec.id) == widgets_.end()) {
        order_.push_back(spec.id);
    }
    // Only a button starts with its label as its text; every other kind starts empty.
    widgets_[spec.id] = Widget{spec, spec.kind == ui::Kind::Button ? spec.label : std::string(),
                               spec.enabled, spec.checked};
}

void FakeWindowPort::show() {
    std::lock_guard lock(mutex_);
    shown_ = true;
}

int FakeWindowPort::run() {
    for (;;) {
        pump();
        std::function<bool()> idle;
        {
            std::lock_guard lock(mutex_);
            // A quit seen here wins even while posts are still waiting.
            if (quitCode_) {
                return *quitCode_;
            }
            // Posts made in the meantime, from another thread or by the idle hook, are drained by
            // the next pump() before the hook runs again.
            if (!queue_.empty()) {
                continue;
            }
            // Copied so that it can be called after the lock is dropped; the hook may post or quit
            // through this port.
            idle = idle_;
        }
        if (!idle || !idle()) {
            std::lock_guard lock(mutex_);
            // A hook that quit and then returned false still yields its quit code rather than
            // kRanDry.
            return quitCode_ ? *quitCode_ : kRanDry;
        }
    }
}

void FakeWindowPort::quit(int code) {
    std::lock_guard lock(mutex_);
    quitCode_ = code;
}

ui::Rect FakeWindowPort::windowRect() const {
    std::lock_guard lock(mutex_);
    return rect_;
}

bool FakeWindowPort::displayLost() const {
    std::lock_guard lock(mutex_);
    return displayLost_;
}

void FakeWindowPort::setDisplayLost(bool lost) {
    std::lock_guard lock(mutex_);
    displayLost_ = lost;
}

std::string FakeWindowPort::text(std::uint16_t id) const {
    std::lock_guard lock(mutex_);
    auto it = widgets_.find(id);
    return it == widgets_.end() ? std::string() : it->second.text;
}

bool FakeWindowPort::checked(std::uint16_t id) const {
    std::lock_guard lock(mutex_);
    auto it = widgets_.find(id);
    return it != widgets_.end() && it->second.checked;
}

void FakeWindowPort::setText(std::uint16_t id, std::string utf8) {
    std::lock_guard lock(mutex_);
    if (Widget* w = findLocked(id)) {
        w->text = std::move(utf8);
    }
}

void FakeWindowPort::setChecked(std::uint16_t id, bool value) {
    std::lock_guard lock(mutex_);
    if (Widget* w = findLocked(id)) {
        w->checked = value;
    }
}

void FakeWindowPort::setEnabled(std::uint16_t id, bool value) {
    std::lock_guard lock(mutex_);
    if (Widget* w = findLocked(id)) {
        w->enabled = value;
    }
}

void FakeWindowPort::invalidate(ui::Rect region) {
    std::lock_guard lock(mutex_);
    invalidated_.push_back(region);
}

void FakeWindowPort::post(ui::AppMessage message) {
    std::lock_guard lock(mutex_);
    posted_.push_back(message);
    queue_.push_back(message);
}

void FakeWindowPort::setTopmost(bool on) {
    std::lock_guard lock(mutex_);
    topmost_ = on;
}

// The bound is ignored. The message is removed only from queue_, so it still shows in posted().
bool FakeWindowPort::takePosted(ui::AppMessage message, std::chrono::milliseconds) {
    std::lock_guard lock(mutex_);
    // Counted even when no matching post is found.
    ++takeCalls_;
    const auto it = std::find(queue_.begin(), queue_.end(), message);
    if (it == queue_.end()) {
        return false;
    }
    queue_.erase(it);
    return true;
}

void FakeWindowPort::setEndBlockReason(std::string_view reason) {
    std::lock_guard lock(mutex_);
    endBlockReason_ = std::string(reason);
}

void FakeWindowPort::failCreate(bool fail, std::string reason) {
    std::lock_guard lock(mutex_);
    failCreate_ = fail;
    createFailure_ = std::move(reason);
}

std::string FakeWindowPort::createFailure() const {
    std::lock_guard lock(mutex_);
    // The stored reason is reported only while failure is switched on.
    return failCreate_ ? createFailure_ : std::string();
}

void FakeWindowPort::setUserText(std::uint16_t id, std::string text) {
    // Bypasses findLocked(), so an unknown id is ignored and not counted as a program write.
    std::lock_guard lock(mutex_);
    auto it = widgets_.find(id);
    if (it != widgets_.end()) {
        it->second.text = std::move(text);
    }
}

void FakeWindowPort::setWindowRect(ui::Rect rect) {
    std::lock_guard lock(mutex_);
    rect_ = rect;
}

void FakeWindowPort::setIdleHook(std::function<bool()> hook) {
    std::lock_guard lock(mutex_);
    idle_ = std::move(hook);
}

std::size_t FakeWindowPort::pump() {
    std::size_t delivered = 0;
    for (;;) {
        std::vector<ui::AppMessage> batch;
        ui::WindowEvents* events = nullptr;
        {
            std::lock_guard lock(mutex_);
            // Returns with posts still queued while no events are registered.
            if (events_ == nullptr || queue_.empty()) {
                return delivered;
            }
            // The swap hands out the whole batch and leaves queue_ empty, so posts that
            // onAppMessage makes land in the fresh queue_ and are taken on the next turn of the
            // loop.
            batch.swap(queue_);
            events = events_;
        }
        for (ui::AppMessage message : batch) {
            events->onAppMessage(message);
            ++delivered;
        }
    }
}

void FakeWindowPort::paint(ui::Canvas& canvas) {
    // events() holds the lock only while it reads the pointer, so onPaint runs unlocked; before
    // create() nothing is painted.
    if (ui::WindowEvents* e = events()) {
        e->onPaint(canvas);
    }
}

ui::WindowEvents* FakeWindowPort::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::optional<FakeWindowPort::CreateCall> FakeWindowPort::created() const {
    std::lock_guard lock(mutex_);
    return created_;
}

bool FakeWindowPort::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<ui::ControlSpec> FakeWindowPort::controls() const {
    std::lock_guard lock(mutex_);
    std::vector<ui::ControlSpec> out;
    // Walks order_ to get the order of first adding; widgets_ itself would give ascending ids.
    for (std::uint16_t id : order_) {
        out.push_back(widgets_.at(id).spec);
    }
    return out;
}

std::optional<FakeWindowPort::Widget> FakeWindowPort::widget(std::uint16_t id) const {
    std::lock_guard lock(mutex_);
    auto it = widgets_.find(id);
    if (it == widgets_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<ui::Rect> FakeWindowPort::invalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}

void FakeWindowPort::clearInvalidated() {
    std::lock_guard lock(mutex_);
    invalidated_.clear();
}

std::optional<int> FakeWindowPort::quitCode() const {
    std::lock_guard lock(mutex_);
    return quitCode_;
}

std::optional<bool> FakeWindowPort::topmost() const {
    std::lock_guard lock(mutex_);
    return topmost_;
}

std::vector<ui::AppMessage> FakeWindowPort::posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
}

std::size_t FakeWindowPort::pendingPosts() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t FakeWindowPort::takeCalls() const {
    std::lock_guard lock(mutex_);
    return takeCalls_;
}

std::optional<std::string> FakeWindowPort::endBlockReason() const {
    std::lock_guard lock(mutex_);
    return endBlockReason_;
}

std::size_t FakeWindowPort::writesToUnknownIds() const {
    std::lock_guard lock(mutex_);
    return unknownWrites_;
}

} // namespace ksb::test
