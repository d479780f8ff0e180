// tools/simstub: the simulator stand-in as a program, for scripts/demo and for trying the
// system by hand without a simulator.
#include "commands.h"
#include "console_input.h"
#include "options.h"

#include "support/simstub/scenario_json.h"
#include "support/simstub/sim_stub.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <mutex>

namespace {

std::mutex gOutputMutex;

void lf_print(const std::string& line) {
    std::lock_guard lock(gOutputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line so that a script reading stdout through a pipe sees each line at once
    // rather than when the buffer fills.
    std::fflush(stdout);
}

void lf_printError(const std::string& line) {
    std::lock_guard lock(gOutputMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = gf_parseOptions(argc, argv);
    } catch (const UsageError& e) {
        lf_printError(e.what());
        // Exit status 2 means a usage or scenario error; start-up failures further down return 1.
        return 2;
    }
    if (options.help) {
        std::fputs(kUsageText, stdout);
        return 0;
    }

    simstub::Scenario scenario = gf_startScenario(options);
    if (options.scenario) {
        try {
            // The file is read on top of the start scenario chosen by --scene or --traffic-scene,
            // which is passed as the second argument.
            scenario = simstub::gf_loadScenario(*options.scenario, scenario);
        } catch (const simstub::ScenarioError& e) {
            lf_printError(e.what());
            return 2;
        }
    }
    // Command-line values are applied after the file, so they override it, and the clock is real
    // time whatever the file says.
    scenario.clock = simstub::ClockMode::real;
    if (options.port) {
        scenario.port = *options.port;
    }
    scenario.ipv6 = options.ipv6;
    if (options.pipeDir) {
        scenario.pipeDir = *options.pipeDir;
    }
    scenario.pipe = !options.noPipe;
    if (options.frameHz) {
        scenario.frameHz = *options.frameHz;
    }
    if (options.timeScale) {
        scenario.timeScale = *options.timeScale;
    }
    // Bounded records, so that a demo can run for hours.
    scenario.packetLimit = 100000;
    scenario.perObjectLimit = 1000;
    scenario.endedLimit = 200;

    // Before the stand-in's threads start.
    ConsoleInput console;

    const std::set<std::string> refused = scenario.refusedTitles;
    simstub::SimStub stub(std::move(scenario));
    const bool verbose = options.verbose;
    stub.setLineSink([verbose](const std::string& line, bool verboseOnly) {
        if (verbose || !verboseOnly) {
            lf_print(line);
        }
    });
    try {
        stub.start();
    } catch (const simstub::EndpointError& e) {
        lf_printError(fmt::format("simstub: {}", e.what()));
        return 1;
    }
    lf_print(fmt::format("simstub listening ipv4 127.0.0.1:{}", stub.ipv4Port()));
    if (options.ipv6) {
        lf_print(stub.ipv6Port() != 0
                     ? fmt::format("simstub listening ipv6 [::1]:{}", stub.ipv6Port())
                     : std::string("simstub ipv6 not available on this machine"));
    }
    if (!stub.pipePath().empty()) {
        lf_print(fmt::format("simstub listening pipe {}", stub.pipePath().string()));
    }
    if (options.cfgOut) {
        try {
            stub.writeClientConfigFile(*options.cfgOut);
        } catch (const std::exception& e) {
            lf_printError(
                fmt::format("simstub: cannot write {}: {}", options.cfgOut->string(), e.what()));
            stub.stop();
            return 1;
        }
    }
    lf_print("simstub ready");

    // The picture is drawn at once, every --picture-every real seconds and at the exit; the
    // stand-in prints its line each time.
    using Clock = std::chrono::steady_clock;
    const auto pictureEvery = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.pictureEvery.value_or(5.0)));
    Clock::time_point nextPicture = Clock::now();
    auto drawWhenDue = [&] {
        if (options.picture && Clock::now() >= nextPicture) {
            stub.writePicture(*options.picture);
            // The max keeps a late draw from being followed by a run of catch-up draws: due at 10
            // s, every 5 s, drawn at 27 s, the next is due at max(15, 27) = 27 rather than at 15,
            // 20 and 25 in a row.
            nextPicture = std::max(nextPicture + pictureEvery, Clock::now());
        }
    };

    CommandRunner commands(stub, refused, lf_print, options.picture);
    std::string pending;
    bool running = true;
    while (running) {
        drawWhenDue();
        std::chrono::milliseconds timeout(1000);
        if (options.picture) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextPicture - Clock::now());
            // The wait runs until the next picture, 1 ms longer to make up for duration_cast
            // truncating (2.7 ms left gives 2, so it waits 3), and is clamped to 0..1000 ms so an
            // overdue picture gives no wait at all.
            timeout =
                std::chrono::milliseconds(std::clamp<std::int64_t>(wait.count() + 1, 0, 1000));
        }
        ConsoleInput::Event event = console.wait(timeout);
        if (event.kind == ConsoleInput::Event::Kind::stop) {
            break;
        }
        // Scripts run the program with stdin closed; its end is no reason to stop.
        if (event.kind != ConsoleInput::Event::Kind::bytes) {
            continue;
        }
        // A chunk may end mid-line; the text after the last newline stays in pending until more
        // bytes complete it.
        pending += event.bytes;
        std::size_t end = 0;
        while (running && (end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // A trailing carriage return from CRLF input is dropped so that commands match.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            // Once run returns false, the loop ends, and any lines still in pending are not run.
            running = commands.run(line);
        }
    }
    if (options.picture) {
        stub.writePicture(*options.picture); // the last one, before the connections end
    }
    stub.stop();
    lf_print("simstub stopped");
    return 0;
}
