/*
 * Turns console control events into one pending flag. The program polls it with terminationPending
 * or consumes it with takeTermination. installMutex serializes installing and restoring, and
 * repeated calls of either do nothing; restoring also clears any pending request. This platform
 * has no wake descriptor, so terminationWakeFd returns -1 and draining does nothing.
 */
#include "platform/termination_signals.h"

#include "platform/win32/windows_api.h"
#include "platform/win32_error.h"

#include <atomic>
#include <iterator>
#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::atomic<bool> pending{false};
std::mutex installMutex;
bool installed = false;

// Runs on a thread the system starts for the event.
BOOL WINAPI lf_onControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        pending.store(true);
        // TRUE tells the system the event is handled, so the default handler does not end the
        // process at once.
        return TRUE;
    default:
        // FALSE passes any other event on to the next handler in the chain.
        return FALSE;
    }
}

} // namespace

void installTerminationSignals() {
    std::lock_guard lock(installMutex);
    if (installed) {
        return;
    }
    if (!::SetConsoleCtrlHandler(&lf_onControl, TRUE)) {
        throw std::system_error(static_cast<int>(::GetLastError()), win32::systemCategory(),
                                "SetConsoleCtrlHandler");
    }
    installed = true;
}

void restoreTerminationSignals() {
    std::lock_guard lock(installMutex);
    if (!installed) {
        return;
    }
    ::SetConsoleCtrlHandler(&lf_onControl, FALSE);
    installed = false;
    pending.store(false);
}

int terminationWakeFd() {
    return -1;
}

void drainTerminationWake() {}

bool terminationPending() {
    return pending.load();
}

bool takeTermination() {
    // exchange reads and clears in one step, so a request arriving between a read and a clear is
    // not lost.
    return pending.exchange(false);
}

bool deliverTerminationForTests(int which) {
    constexpr DWORD kEvents[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT};
    std::lock_guard lock(installMutex);
    // which indexes kEvents: 0 is Ctrl+C, 1 is Ctrl+Break, 2 is close; anything else, or no
    // installed handler, returns false.
    if (!installed || which < 0 || which >= static_cast<int>(std::size(kEvents))) {
        return false;
    }
    // The routine the system would call; a process without a console cannot be sent the event.
    return lf_onControl(kEvents[which]) != FALSE;
}

} // namespace platform
