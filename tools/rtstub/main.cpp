// tools/rtstub: the web-service stand-in as a program, for scripts/demo and for trying the
// system by hand against sample traffic.
#include "commands.h"
#include "options.h"

#include "platform/utf8_path.h"
#include "support/rtstub/script.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The flush after each line lets a script reading the pipe get a line, such as the listening
// address, at once rather than when the buffer fills.
void lf_print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs the stdin commands until a signal, or the command exit; the end of stdin does not stop
// it, since scripts run it with stdin closed.
void lf_commandLoop(rtstub::RtStub& stub, int signalFd) {
    // pending holds bytes read but not yet ended by '\n'; a last line without a newline is never
    // run.
    std::string pending;
    bool stdinOpen = true;
    for (;;) {
        // poll ignores a negative descriptor, so once stdin is done only the signal descriptor is
        // watched.
        pollfd fds[2] = {{stdinOpen ? 0 : -1, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0) {
            continue;
        }
        // The signal is checked before stdin, so SIGINT or SIGTERM ends the loop even while input
        // is waiting.
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0) {
            // Stdin stays watched only after a read interrupted by EINTR; end of input or any
            // other error stops watching it, but the loop goes on.
            stdinOpen = n < 0 && errno == EINTR;
            continue;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        std::size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // A trailing '\r' is dropped, so lines ending in CRLF run like lines ending in LF.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // A false result from the command, as for exit, ends the loop; the caller then stops
            // the stub.
            if (!gf_runCommand(stub, line, lf_print)) {
                return;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    try {
        options = gf_parseOptions(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Exit codes: 2 for a usage error or an unreadable script or log, 1 for a signalfd failure
        // or an exception, and 0 after a normal stop.
        return 2;
    }
    if (options.help) {
        std::fputs(kUsageText, stdout);
        return 0;
    }

    std::map<std::string, std::vector<rtstub::Reply>> script;
    if (options.script) {
        std::ifstream in(platform::pathFromUtf8(*options.script), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read the script %s\n", options.script->c_str());
            return 2;
        }
        try {
            // The whole script is read into one string before parsing; a parse error is reported
            // with the script's path.
            script = rtstub::parseScript(std::string((std::istreambuf_iterator<char>(in)),
                                                     std::istreambuf_iterator<char>()));
        } catch (const std::runtime_error& e) {
            std::fprintf(stderr, "%s: %s\n", options.script->c_str(), e.what());
            return 2;
        }
    }
    std::ofstream log;
    if (options.log) {
        log.open(platform::pathFromUtf8(*options.log), std::ios::binary | std::ios::trunc);
        if (!log) {
            std::fprintf(stderr, "cannot write the log %s\n", options.log->c_str());
            return 2;
        }
    }

    // Every thread started below inherits the mask; the signals are read from a descriptor in
    // the command loop.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocking is needed for signalfd to receive the signals. The mask is set before the stub
    // starts threads, so none of them gets SIGINT or SIGTERM delivered.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::fprintf(stderr, "rtstub: signalfd failed\n");
        return 1;
    }

    try {
        rtstub::RtStub stub(options.stub);
        if (options.updates) {
            stub.serveUpdateFolder(platform::pathFromUtf8(*options.updates));
        }
        for (const auto& [item, version] : options.updateVersions) {
            stub.setUpdateVersion(item, version);
        }
        for (const auto& [route, replies] : script) {
            stub.script(route, replies);
        }
        // The lock keeps each request's line whole if the callback is called for several requests
        // at once.
        std::mutex logMutex;
        if (log.is_open()) {
            stub.onRequest([&](const rtstub::RequestRecord& request) {
                const nlohmann::json line{{"seq", request.seq},
                                          {"route", request.route},
                                          {"method", request.method},
                                          {"path", request.path},
                                          {"body", request.body},
                                          {"fault", request.fault}};
                std::lock_guard lock(logMutex);
                // Compact one-line JSON. The replace handler swaps invalid UTF-8 in a body for
                // replacement characters instead of throwing.
                log << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
                log.flush();
            });
        }
        lf_print("rtstub listening on " + stub.baseUrl());
        if (options.day && options.stub.scene) {
            const auto& day = *options.day;
            const auto& traffic = *options.stub.scene;
            const double length = ksb::e2e::trafficDay::realLength(day);
            int peak = 0;
            // The peak is sampled every 10 real seconds. For example, a length of 95 samples t =
            // 0, 10, ..., 90: ten samples.
            for (double t = 0.0; t < length; t += 10.0) {
                peak = std::max(peak, ksb::e2e::trafficDay::inRange(traffic, t));
            }
            lf_print(fmt::format("rtstub traffic day {}: {:g} day hours in {:.0f} real s, {} "
                                 "flights, at most {} in range, {} parked records",
                                 day.seed, day.hours, length, traffic.flights.size(), peak,
                                 traffic.parked.size()));
        }
        lf_commandLoop(stub, signalFd);
        // Reached after a signal or the exit command; the stub is stopped before the mask and log
        // go out of scope.
        stub.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rtstub: %s\n", e.what());
        return 1;
    }
    return 0;
}
