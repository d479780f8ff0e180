/*
 * Holds the main window's displayed state in the global mainWindow and asks the window to repaint
 * through a port that may be absent. The message line shows either a timed message, which
 * tickMessageClock clears 25 ticks after it was shown, or a standing error, which holds back every
 * message until clearError. Texts, message and error are guarded by messageMutex_, and each change
 * invalidates only the region it affects. WindowMessageSink routes the general message sink to
 * this line, and snapshot copies everything a painter needs in one call.
 */
#include "core/main_window.h"

#include "core/log.h"
#include "core/message_sink.h"

#include <fmt/format.h>
#include <mutex>

namespace {

// Stored with release and read with acquire, so a thread that sees a non-null port also sees the
// port fully built. While it is null, gf_invalidate does nothing.
std::atomic<ui::WindowPort*> lf_port{nullptr};

// The window's own message sink: the message and error lines of the main window.
class WindowMessageSink final : public ksb::MessageSink {
public:
    void showMessage(std::string_view text, bool log) override {
        mainWindow.showMessage(text, log);
    }
    void showError(std::string_view text) override { mainWindow.showError(text); }
    // Clearing goes through showMessage with an empty text, so it is also ignored while an error
    // stands, and it stops the message timer.
    void clearMessage() override { mainWindow.showMessage({}, false); }
};

} // namespace

MainWindow mainWindow;

void gf_setWindowPort(ui::WindowPort* port) { lf_port.store(port, std::memory_order_release); }

ui::WindowPort* gf_windowPort() { return lf_port.load(std::memory_order_acquire); }

void gf_invalidate(ui::Rect region) {
    if (ui::WindowPort* port = gf_windowPort()) {
        port->invalidate(region);
    }
}

ksb::MessageSink& gf_windowMessageSink() {
    static WindowMessageSink sink;
    return sink;
}

MainWindow::MainWindow() { ready.store(true); }

std::string MainWindow::text(WindowText which) const {
    std::lock_guard lock(messageMutex_);
    return texts_[static_cast<int>(which)];
}

void MainWindow::setText(WindowText which, std::string value, ui::Rect region) {
    {
        std::lock_guard lock(messageMutex_);
        std::string& slot = texts_[static_cast<int>(which)];
        // An unchanged text returns early and so causes no repaint.
        if (slot == value) {
            return;
        }
        slot = std::move(value);
    }
    // Here the repaint request is made after the lock has been released.
    gf_invalidate(region);
}

void MainWindow::showMessage(std::string_view text, bool log) {
    std::lock_guard lock(messageMutex_);
    if (log && !text.empty()) {
        gf_log(text);
    }
    // A standing error blocks the message line until it is cleared; the log still gets the
    // line, so that what happened meanwhile (a save at the exit, say) can be told from it.
    if (!error_.empty()) {
        return;
    }
    message_ = std::string(text);
    if (text.empty()) {
        messageShownAt = 0;
    } else {
        // The clock value at which the message is shown, raised to at least 1, because 0 means
        // that no timed message is shown. For example, a message shown at clock 10 is cleared by
        // the tick that brings the clock to 35.
        const std::int32_t clock = messageClock.load();
        messageShownAt = clock < 1 ? 1 : clock;
    }
    gf_invalidate(kMessageStrip);
}

void MainWindow::showError(std::string_view text) {
    std::lock_guard lock(messageMutex_);
    // The error replaces any message and stops its timer.
    message_.clear();
    messageShownAt = 0;
    error_ = std::string(text);
    gf_log(fmt::format("Error {}", text));
    // An error can stand for a long time: the log holds it before the window can show it.
    gf_flushLog();
    gf_invalidate(kMessageStrip);
}

void MainWindow::clearError() {
    {
        std::lock_guard lock(messageMutex_);
        if (error_.empty()) {
            return;
        }
        error_.clear();
    }
    gf_invalidate(kMessageStrip);
}

std::string MainWindow::messageText() const {
    std::lock_guard lock(messageMutex_);
    return message_;
}

std::string MainWindow::errorText() const {
    std::lock_guard lock(messageMutex_);
    return error_;
}

void MainWindow::tickMessageClock() {
    std::lock_guard lock(messageMutex_);
    // fetch_add returns the old count, so adding 1 gives the count after this tick.
    const std::int32_t clock = messageClock.fetch_add(1) + 1;
    const std::int32_t shownAt = messageShownAt.load();
    if (shownAt >= 1 && clock - shownAt >= 25) {
        message_.clear();
        messageShownAt = 0;
        gf_invalidate(kMessageStrip);
    }
}

// The strings are copied together under the lock, so message, error and texts belong to the same
// moment; the remaining fields are then copied one at a time outside the lock.
MainWindowSnapshot MainWindow::snapshot() const {
    MainWindowSnapshot s;
    {
        std::lock_guard lock(messageMutex_);
        s.message = message_;
        s.error = error_;
        s.texts = texts_;
    }
    s.staticAverageFit = staticAverageFit;
    s.liveParkedAverageFit = liveParkedAverageFit;
    s.liveriesCount = liveriesCount;
    s.statisticsTop = statisticsTop;
    s.updateCount = updateCount;
    s.liveCount = liveCount;
    s.orbxAirports = orbxAirports;
    s.thirdpartyAirports = thirdpartyAirports;
    s.staticTarget = staticTarget;
    s.parkedLive = parkedLive;
    s.parkedStatic = parkedStatic;
    s.qnh = qnh;
    s.stands = stands;
    s.minutesToRenewal = minutesToRenewal;
    s.tbloAirports = tbloAirports;
    s.handmadeMark = handmadeMark;
    s.servicePending = servicePending;
    s.sessionEstablished = sessionEstablished;
    s.parkAirportLoaded = parkAirportLoaded;
    s.simConnected = simConnected;
    s.flightLoaded = flightLoaded;
    s.userRecognised = userRecognised;
    s.orbxScanComplete = orbxScanComplete;
    s.staticParkingRunning = staticParkingRunning;
    s.reservedStandValid = reservedStandValid;
    s.timeShiftControlsEnabled = timeShiftControlsEnabled;
    s.parkAirportFlag = parkAirportFlag;
    s.trafficCell = trafficCell;
    s.weatherCell = weatherCell;
    return s;
}

// Puts everything shown back to its start value. This is not a plain zeroing: the two averages and
// the liveries count start at -1, several flags start true, and both cells start at 3.
void MainWindow::resetToStart() {
    {
        std::lock_guard lock(messageMutex_);
        message_.clear();
        error_.clear();
        for (std::string& t : texts_) {
            t.clear();
        }
    }
    staticAverageFit = -1.0f;
    liveParkedAverageFit = -1.0f;
    liveriesCount = -1;
    statisticsTop = 399;
    messageClock = 0;
    messageShownAt = 0;
    for (auto* counter : {&updateCount, &liveCount, &orbxAirports, &thirdpartyAirports,
                          &staticTarget, &parkedLive, &parkedStatic, &qnh, &stands,
                          &minutesToRenewal, &tbloAirports}) {
        counter->store(0);
    }
    handmadeMark = false;
    servicePending = true;
    sessionEstablished = false;
    parkAirportLoaded = false;
    simConnected = false;
    flightLoaded = false;
    userRecognised = true;
    orbxScanComplete = true;
    staticParkingRunning = false;
    reservedStandValid = false;
    timeShiftControlsEnabled = true;
    parkAirportFlag = true;
    trafficCell = 3;
    weatherCell = 3;
    // Everything shown may have changed.
    gf_invalidate(ui::Rect{0, 0, kWindowWidth, kWindowHeight});
}
