// The setters every window back end shares: on the GUI thread a write reaches the window at
// once and drops a queued one of the same property; from another thread it waits for the GUI
// thread's drain, which applies the state, then the checks, then the regions, and hands back
// the posts.
#include "ui/queued_window_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ui::AppMessage;
using ui::Rect;

// Records what reaches the window, in order.
class RecordingPort final : public ui::QueuedWindowPort {
public:
    // The wake callback counts wakes. The off-thread test expects one wake for eight writes.
    RecordingPort() : QueuedWindowPort([this] { ++wakes; }) {}

    using QueuedWindowPort::applyQueued;

    bool create(std::string_view, int, int, int, int, ui::WindowEvents&) override { return true; }
    void addControl(const ui::ControlSpec&) override {}
    void show() override {}
    int run() override { return 0; }
    void quit(int) override {}
    Rect windowRect() const override { return {}; }
    std::string text(std::uint16_t) const override { return {}; }
    bool checked(std::uint16_t) const override { return false; }
    // Posts go into the port's queue, so they come back only from applyQueued.
    void post(AppMessage message) override { queue().post(message); }

    std::vector<std::string> applied;
    int wakes = 0;

private:
    void applyText(std::uint16_t id, const std::string& utf8) override {
        applied.push_back("text " + std::to_string(id) + " " + utf8);
    }
    void applyChecked(std::uint16_t id, bool value) override {
        applied.push_back("checked " + std::to_string(id) + " " + std::to_string(value));
    }
    void applyEnabled(std::uint16_t id, bool value) override {
        applied.push_back("enabled " + std::to_string(id) + " " + std::to_string(value));
    }
    void applyRegion(Rect r) override {
        // A region is recorded by x1 and y2 alone, which is enough to tell the tests' two strips
        // apart.
        applied.push_back("region " + std::to_string(r.x1) + " " + std::to_string(r.y2));
    }
    void applyTopmost(bool value) override {
        applied.push_back("topmost " + std::to_string(value));
    }
};

// Runs the write on a new thread and joins it. The test's own thread is the one whose writes the
// port applies at once.
void lf_offGuiThread(const std::function<void()>& write) {
    std::thread(write).join();
}

TEST(QueuedWindowPortThreads, OffTheGuiThreadWritesWaitForTheDrainInItsOrder) {
    RecordingPort port;
    lf_offGuiThread([&] {
        port.invalidate(Rect{0, 0, 880, 28});
        port.post(AppMessage::EndProgram);
        port.setText(7, "old");
        port.setText(7, "new");
        port.setEnabled(7, false);
        port.setChecked(3, true);
        port.setTopmost(true);
        port.post(AppMessage::StartWorker);
    });
    // Nothing reaches the window before the drain, yet topmost() already reports the queued value.
    EXPECT_TRUE(port.applied.empty());
    EXPECT_EQ(1, port.wakes);
    EXPECT_TRUE(port.topmost());

    const std::vector<AppMessage> posts =
        port.applyQueued([&] { port.applied.push_back("checks"); });
    // "old" was superseded by "new". The drain order is text, checked, enabled, topmost, which is
    // not the order of the calls: setEnabled came before setChecked.
    EXPECT_EQ((std::vector<std::string>{"text 7 new", "checked 3 1", "enabled 7 0", "topmost 1",
                                        "checks", "region 0 28"}),
              port.applied);
    // Posts come back in the order they were made, whatever else lay between them.
    EXPECT_EQ((std::vector<AppMessage>{AppMessage::EndProgram, AppMessage::StartWorker}), posts);
}

TEST(QueuedWindowPortThreads, AWriteOnTheGuiThreadIsAppliedAtOnceAndSupersedesTheQueuedOne) {
    struct Case {
        const char* name;
        std::function<void(RecordingPort&)> queued;
        std::function<void(RecordingPort&)> direct;
        std::vector<std::string> atOnce;
        std::vector<std::string> drained;
    };
    const Case cases[] = {
        {"text", [](RecordingPort& p) { p.setText(7, "queued"); },
         [](RecordingPort& p) { p.setText(7, "direct"); }, {"text 7 direct"}, {}},
        {"checked", [](RecordingPort& p) { p.setChecked(7, true); },
         [](RecordingPort& p) { p.setChecked(7, false); }, {"checked 7 0"}, {}},
        {"enabled", [](RecordingPort& p) { p.setEnabled(7, false); },
         [](RecordingPort& p) { p.setEnabled(7, true); }, {"enabled 7 1"}, {}},
        {"topmost", [](RecordingPort& p) { p.setTopmost(true); },
         [](RecordingPort& p) { p.setTopmost(false); }, {"topmost 0"}, {}},
        // Another control's or another property's write stays queued.
        {"other control", [](RecordingPort& p) { p.setText(8, "queued"); },
         [](RecordingPort& p) { p.setText(7, "direct"); }, {"text 7 direct"}, {"text 8 queued"}},
        {"other property", [](RecordingPort& p) { p.setChecked(7, true); },
         [](RecordingPort& p) { p.setEnabled(7, true); }, {"enabled 7 1"}, {"checked 7 1"}},
        // Regions add up.
        {"region", [](RecordingPort& p) { p.invalidate(Rect{0, 0, 880, 28}); },
         [](RecordingPort& p) { p.invalidate(Rect{0, 448, 880, 476}); }, {"region 0 476"},
         {"region 0 28"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPort port;
        lf_offGuiThread([&] { c.queued(port); });
        // On the test's own thread, this write is applied at once.
        c.direct(port);
        EXPECT_EQ(c.atOnce, port.applied);
        port.applied.clear();
        // An empty checks callback is passed. The drain hands back no posts and applies only what
        // the direct write did not supersede.
        EXPECT_TRUE(port.applyQueued({}).empty());
        EXPECT_EQ(c.drained, port.applied);
    }
}

} // namespace
