/*
 * Sends each setter down one of two paths by thread. On the GUI thread captured at construction,
 * the write goes straight to the back end's apply hooks. On any other thread it is queued in the
 * UpdateQueue. applyQueued is the GUI thread's drain of that queue.
 */
#include "ui/queued_window_port.h"

#include <utility>

namespace ui {

// The GUI thread is fixed here. Built on another thread, every setter from the real GUI thread
// would be queued instead of applied.
QueuedWindowPort::QueuedWindowPort(UpdateQueue::Wake wake)
    : gui_(std::this_thread::get_id()), queue_(std::move(wake)) {}

bool QueuedWindowPort::onGuiThread() const {
    return std::this_thread::get_id() == gui_;
}

bool QueuedWindowPort::topmost() const {
    return topmost_.load();
}

void QueuedWindowPort::setText(std::uint16_t id, std::string utf8) {
    if (!onGuiThread()) {
        queue_.setText(id, std::move(utf8));
        return;
    }
    // Drops any queued write of the same property and id, so a later drain cannot overwrite this
    // newer value with an older one.
    queue_.discard(Property::text, id);
    applyText(id, utf8);
}

void QueuedWindowPort::setChecked(std::uint16_t id, bool value) {
    if (!onGuiThread()) {
        queue_.setChecked(id, value);
        return;
    }
    queue_.discard(Property::checked, id);
    applyChecked(id, value);
}

void QueuedWindowPort::setEnabled(std::uint16_t id, bool value) {
    if (!onGuiThread()) {
        queue_.setEnabled(id, value);
        return;
    }
    queue_.discard(Property::enabled, id);
    applyEnabled(id, value);
}

void QueuedWindowPort::invalidate(Rect region) {
    if (!onGuiThread()) {
        queue_.invalidate(region);
        return;
    }
    // Nothing is discarded here: regions add up, so queued ones still get drawn.
    applyRegion(region);
}

void QueuedWindowPort::setTopmost(bool value) {
    // Stored before the branch, so topmost() reports the new value at once, even while the write
    // waits in the queue.
    topmost_.store(value);
    if (!onGuiThread()) {
        queue_.setTopmost(value);
        return;
    }
    // Else the drain would put back an older value that topmost() no longer reports.
    queue_.discard(Property::topmost, 0);
    applyTopmost(value);
}

std::vector<AppMessage> QueuedWindowPort::applyQueued(const std::function<void()>& checks) {
    UpdateBatch batch = queue_.take();
    for (const auto& [id, text] : batch.texts) {
        applyText(id, text);
    }
    for (const auto& [id, value] : batch.checked) {
        applyChecked(id, value);
    }
    for (const auto& [id, value] : batch.enabled) {
        applyEnabled(id, value);
    }
    if (batch.topmost) {
        applyTopmost(*batch.topmost);
    }
    // The checks run after the controls' state is applied and before any region is redrawn.
    if (checks) {
        checks();
    }
    for (const Rect& r : batch.regions) {
        applyRegion(r);
    }
    // The posts are handed back rather than delivered, so the back end delivers them after
    // everything else.
    return std::move(batch.posts);
}

} // namespace ui
