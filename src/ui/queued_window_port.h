#pragma once
// The part of a window port that every back end does alike: the setters. On the GUI thread a
// write is applied at once and supersedes a queued one of the same property; from any other
// thread it waits in an UpdateQueue until the GUI thread drains it (the back end's wake, and a
// periodic drain as the backstop for a lost wake).
#include "ui/update_queue.h"
#include "ui/window_port.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ui {

class QueuedWindowPort : public WindowPort {
public:
    void setText(std::uint16_t id, std::string utf8) final;
    void setChecked(std::uint16_t id, bool value) final;
    void setEnabled(std::uint16_t id, bool value) final;
    void invalidate(Rect region) final;
    void setTopmost(bool value) final;

    // The last topmost state asked for, from any thread.
    bool topmost() const;

protected:
    // Construct on the GUI thread. wake is the queue's (see UpdateQueue): it must not block.
    explicit QueuedWindowPort(UpdateQueue::Wake wake);

    bool onGuiThread() const;
    UpdateQueue& queue() { return queue_; }

    // GUI thread: applies everything queued, the controls' state first, then runs checks, then
    // the regions. Returns the posts, in order, for the back end to deliver last.
    std::vector<AppMessage> applyQueued(const std::function<void()>& checks);

    // GUI thread: one write to the back end's window.
    virtual void applyText(std::uint16_t id, const std::string& utf8) = 0;
    virtual void applyChecked(std::uint16_t id, bool value) = 0;
    virtual void applyEnabled(std::uint16_t id, bool value) = 0;
    virtual void applyRegion(Rect region) = 0;
    virtual void applyTopmost(bool value) = 0;

private:
    const std::thread::id gui_;
    UpdateQueue queue_;
    std::atomic<bool> topmost_{false};
};

} // namespace ui
