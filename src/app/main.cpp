// The program's entry point: one instance, the log, the window, and a hard end.
#include "app/close_on_signal.h"
#include "app/start_failure.h"
#include "app/startup_services.h"
#include "app/window_app.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "platform/utf8_path.h"
#include "program_window.h"

#include <cstdio>
#include <curl/curl.h>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <system_error>

namespace {

constexpr std::string_view kInstanceMutex = "Local\\$Kestrelbay_P3D$";

} // namespace

int main() {
    platform::SingleInstanceResult instance = platform::acquireSingleInstance(kInstanceMutex);
    switch (instance.status) {
    case platform::SingleInstanceResult::Status::acquired:
        break;
    case platform::SingleInstanceResult::Status::alreadyRunning:
        // The running copy owns the log files: touch nothing.
        return -1;
    case platform::SingleInstanceResult::Status::failed:
        gf_showStartFailure(fmt::format("could not take the single-instance lock {}: {}",
                                        platform::utf8FromPath(instance.lockFile),
                                        instance.error));
        return 1;
    }

    // libcurl's global state must exist before any thread can start a transfer.
    curl_global_init(CURL_GLOBAL_ALL);
    // The subsystems' neighbours, before any thread can call across.
    gf_wireStartupServices();
    ui::enableProgramWindowThreads();
    try {
        gf_openLog();
    } catch (const std::exception& e) {
        // The usual cause: the program was unpacked where the user may not write.
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::current_path(ec);
        gf_showStartFailure(gf_startFailureText(e.what(), folder, ec || gf_folderWritable(folder)));
        return 1;
    }

    // From a terminal, Ctrl-C, kill and a closed session end the program as the close button does.
    try {
        platform::installTerminationSignals();
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("the signals SIGINT, SIGTERM and SIGHUP end the program at once: {}",
                               e.what()));
    }

    // Static destructors would run under threads that still use the globals.
    const auto endProcess = [](int code) {
        gf_flushLog();
        gf_closeLog();
        std::_Exit(code);
    };
    // The port lives until the process ends: detached threads may still write through it.
    ui::ProgramWindowPort port;
    // Once an X display is gone the loop cannot return: the port ends the process itself.
    ui::setProgramProcessEnd(port, endProcess);
    port.addWakeSource(platform::terminationWakeFd(),
                       [&port] { gf_closeOnTerminationSignal([&port] { port.requestClose(); }); });
    gf_setMessageSink(&gf_windowMessageSink());
    gf_setWindowPort(&port);
    int code = 1;
    try {
        code = gf_runMainWindow(port);
    } catch (const std::exception& e) {
        const std::string text = fmt::format("main: {}", e.what());
        gf_logLine(text);
        gf_showStartFailure(text);
    }
    endProcess(code);
}
