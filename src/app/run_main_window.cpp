/*
 * Runs the main window. It installs the window message sink and, unless one is already set, the
 * final exit handler. It then waits for the model to report ready, places and creates the window,
 * makes sure the data folder exists, posts the worker's start and enters the window's message
 * loop. Any failure before the loop shows a start failure and returns 1; otherwise the loop's own
 * return value is returned.
 */
#include "app/final_exit.h"
#include "app/start_failure.h"
#include "app/window_app.h"
#include "app/window_position.h"
#include "core/clock.h"
#include "core/config_paths.h"
#include "core/exit_request.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/program_info.h"

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <system_error>

namespace {

// Together with kReadyWait, at most 18 sleeps of 50 ms, about 0.9 seconds in all.
constexpr int kReadyWaits = 18;
constexpr auto kReadyWait = std::chrono::milliseconds(50);

bool lf_waitForReady() {
    // Ready is tested before each sleep, so a model that is already ready costs no wait; once 18
    // sleeps have passed without it, the wait gives up.
    for (int sleeps = 0; !mainWindow.ready.load(); ++sleeps) {
        if (sleeps == kReadyWaits) {
            return false;
        }
        ksb::gf_sleepFor(kReadyWait);
    }
    return true;
}

// The program cannot go on without its data folder.
bool lf_ensureDataFolder() {
    namespace fs = std::filesystem;
    const fs::path folder = gf_dataFolder();
    std::error_code ec;
    // An existing directory passes at once; a failed status check only leads on to the creation
    // attempt.
    if (fs::is_directory(folder, ec)) {
        return true;
    }
    ec.clear();
    fs::create_directories(folder, ec);
    // A creation that reports no error but still leaves no directory counts as a failure, with
    // not_a_directory as its reason.
    if (!ec && !fs::is_directory(folder, ec)) {
        ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (!ec) {
        return true;
    }
    // The same line goes to the log and to the start-failure box.
    const std::string line = fmt::format("could not create the program data folder {}: {}",
                                         folder.string(), ec.message());
    gf_logLine(line);
    gf_showStartFailure(line);
    return false;
}

} // namespace

// Returns false without touching the port when the model is not ready in time. The port is cleared
// again when creation fails, so the model is left holding no port for a window that was never
// made.
bool initInstance(ui::WindowPort& port, MainWindowEvents& events) {
    if (!lf_waitForReady()) {
        return false;
    }
    // loaded tells lf_positionAtStart whether the coordinates came from the saved window position.
    const bool loaded = gf_readWindowPosition();
    lf_positionAtStart(loaded, MAIN_WINDOW_X.value(), MAIN_WINDOW_Y.value());
    // The model writes through the port from the creation on (controls are made inside create).
    gf_setWindowPort(&port);
    if (!port.create(kProgramName, MAIN_WINDOW_X.value(), MAIN_WINDOW_Y.value(), kWindowWidth,
                     kWindowHeight, events)) {
        gf_setWindowPort(nullptr);
        return false;
    }
    port.show();
    return true;
}

// Builds the events for the port; they live in this frame, so they outlast the message loop.
int gf_runMainWindow(ui::WindowPort& port) {
    MainWindowEvents events(port);
    return gf_runMainWindow(port, events);
}

int gf_runMainWindow(ui::WindowPort& port, MainWindowEvents& events) {
    gf_setMessageSink(&gf_windowMessageSink());
    // Tests keep the handler they installed.
    if (installedExitHandler.load() == nullptr) {
        gf_setExitHandler(&gf_finalExitHandler());
    }
    if (!initInstance(port, events)) {
        // A start without its window is a failed start, not a success.
        gf_log("initInstance failed");
        // The port's failure reason, when it has one, is appended after a colon.
        const std::string why = port.createFailure();
        const std::string line =
            why.empty() ? std::string("initInstance failed") : "initInstance failed: " + why;
        gf_showStartFailure(line);
        return 1;
    }
    if (!lf_ensureDataFolder()) {
        return 1;
    }
    // The worker is started only once the window and the data folder both exist.
    port.post(ui::AppMessage::StartWorker);
    return port.run();
}
