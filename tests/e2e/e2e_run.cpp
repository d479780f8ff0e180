#include "e2e_run.h"

#include "support/e2e/scene.h"
#include "support/e2e/traffic_scene.h"
#include "support/local_transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ksb::e2e {

namespace {

// mkdtemp replaces the six trailing X characters with a unique name, e.g. parent "/tmp" and prefix
// "ksbyp" give "/tmp/ksbypXXXXXX" filled in. The parent is created first because mkdtemp only
// makes the last component. A failure throws instead of returning an empty path.
fs::path lf_makeTemp(const fs::path& parent, const std::string& prefix) {
    fs::create_directories(parent);
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen name into the string's own buffer, so pattern holds the real
    // directory once this succeeds.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(fmt::format("mkdtemp {} failed", pattern));
    }
    return pattern;
}

// Without a display (ended by the test) there is no window to close.
void lf_closeAnyWindow(WindowDriver* driver) {
    // The driver is null once endDisplay() has reset it.
    if (driver == nullptr) {
        return;
    }
    // Only the first window with this title gets the delete request.
    if (const auto w = driver->windows("KSBY_P3D"); !w.empty()) {
        driver->sendDelete(w.front());
    }
}

} // namespace

// current_test_info() is null outside a running test, hence the "e2e" fallback.
std::string gf_testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? info->name() : "e2e";
}

std::string gf_fileText(const fs::path& file) {
    // Binary mode keeps the bytes unchanged; a file that cannot be opened yields no characters, so
    // the result is empty.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

E2eRun::E2eRun(const std::string& testName) : name(testName) {
    // <T> beside the build; <P> short under /tmp, since a socket path holds at most 107 bytes.
    root = lf_makeTemp(fs::path(KSBY_E2E_RUNS_DIR), name + "-");
    pipeDir = lf_makeTemp("/tmp", "ksbyp");
    xvfb = std::make_unique<Xvfb>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kStartBound), root / "xvfb.txt");
    driver = std::make_unique<WindowDriver>(xvfb->display());
    rt = std::make_unique<rtstub::RtStub>(scene::rtOptions());
}

E2eRun::~E2eRun() {
    // A program still running here means the test never waited for its exit, which is reported as
    // a failure after trying to end it.
    if (program && program->running()) {
        if (options.trafficScene) {
            saveScreenshot();
        }
        // Through the window first, so that its log reaches the disk for the diagnostics.
        lf_closeAnyWindow(driver.get());
        // closed is true only when the program exited within kExitBound after the delete request.
        const bool closed = program->waitForExit(kExitBound).has_value();
        ADD_FAILURE() << "the program still ran at the end of the test; "
                      << (closed ? "closed through its window" : "killed by pid ")
                      << (closed ? "" : std::to_string(program->pid()));
        if (!closed) {
            program->kill();
            // Waiting after the kill reaps the process, up to five more seconds.
            program->waitForExit(std::chrono::seconds(5));
        }
        if (options.trafficScene) {
            savePicture();
        }
    }
    program.reset();
    wineSim.reset();
    if (options.windowsProgram) {
        gf_endWinePrefix(root / "wineprefix");
    }
    sim.reset();
    rt.reset();
    driver.reset();
    xvfb.reset();
    // The error_code overloads keep a failing removal from throwing out of the destructor.
    std::error_code error;
    fs::remove_all(pipeDir, error);
    // Only a failure already recorded in the current test keeps the folder for inspection.
    if (::testing::Test::HasFailure()) {
        std::cout << "e2e: the run's folder is kept: " << root.string() << std::endl;
    } else {
        fs::remove_all(root, error);
    }
}

void E2eRun::prepare(const RunOptions& runOptions) {
    // The copy is what startSim(), startAnother() and the destructor consult later.
    options = runOptions;
    WorkFolderSpec spec;
    spec.root = root;
    spec.pipeDir = pipeDir;
    spec.licence = options.licence;
    spec.docs = options.docs;
    spec.airportsList = options.airportsList;
    spec.dayChecked = options.dayChecked;
    spec.components = options.components;
    spec.parameters = options.parameters;
    spec.trafficScene = options.trafficScene;
    folder = gf_buildWorkFolder(spec);
    // With a Wine user, the KSBY_P3D app-data folder is moved into that user's roaming profile,
    // and appData is repointed so later paths follow it.
    if (options.windowsProgram && !options.wineUser.empty()) {
        const fs::path prefix = root / "wineprefix";
        gf_makeWinePrefix(prefix, folder, options.wineUser, xvfb->display());
        const fs::path roaming = gf_wineRoamingFolder(prefix, options.wineUser);
        fs::create_directories(roaming);
        fs::rename(folder.appData / "KSBY_P3D", roaming / "KSBY_P3D");
        folder.appData = roaming;
    }
    if (options.trafficScene) {
        // Before the program starts, so that its first answer is the scene's second 0.
        rtstub::Options rtOptions = trafficScene::rtOptions();
        if (options.changeScene) {
            // The scene is edited before the stub is built from rtOptions, so the stub serves the
            // changed traffic from its first request.
            options.changeScene(*rtOptions.scene);
        }
        // Replaces the shared-scene stub made in the constructor.
        rt = std::make_unique<rtstub::RtStub>(rtOptions);
    }
}

void E2eRun::startSim() {
    if (options.windowsProgram && !options.registryRoute) {
        // The named pipe lives in the program's prefix: the Windows stand-in serves it there.
        wineSim = std::make_unique<WineSimStub>(
            root / "wineprefix", folder, gf_programEnvironment(folder, xvfb->display(), {}),
            std::vector<std::string>{options.trafficScene ? "--traffic-scene" : "--scene",
                                     "--time-scale", fmt::format("{}", scene::kTestTimeScale),
                                     "--verbose"});
        // A miss fails the test through await, but startSim returns either way.
        await([this] { return wineSim->count("simstub ready") > 0; },
              "the Windows simulator stand-in ready", kWineStartBound);
        return;
    }
    simstub::Scenario scenario = options.trafficScene
                                     ? trafficScene::simScenario(scene::kTestTimeScale)
                                     : scene::simScenario(scene::kTestTimeScale);
    scenario.flightRunning = options.simFlightRunning;
    scenario.pipeDir = pipeDir;
    scenario.pipe = !options.registryRoute;
    sim = std::make_unique<simstub::SimStub>(scenario);
    sim->start();
    if (options.registryRoute) {
        sim->writeRegistryPorts(folder.registry);
    }
}

void E2eRun::startProgram(bool withDisplay) {
    program = startAnother(folder, "", withDisplay);
}

// The environment is built first, then overridden by options.environment entry by entry.
// KSBY_UPDATE_BASE is dropped when updateBase is false. A tag such as "b" sends output to
// <root>/stdout-b.txt and stderr-b.txt; an empty tag uses the folder's own files.
std::unique_ptr<Process> E2eRun::startAnother(const WorkFolder& f, const std::string& tag,
                                              bool withDisplay) {
    SpawnSpec spec;
    spec.program = KSBY_P3D_PROGRAM;
    spec.workFolder = f.work;
    spec.environment =
        gf_programEnvironment(f, withDisplay ? xvfb->display() : std::string(), rt->baseUrl());
    for (const auto& [name, value] : options.environment) {
        spec.environment[name] = value;
    }
    if (!options.updateBase) {
        spec.environment.erase("KSBY_UPDATE_BASE");
    }
    // This runs on the final environment, after the overrides and the erase.
    test::requireLocalServices(spec.environment);
    spec.stdoutFile = tag.empty() ? f.stdoutFile : f.root / ("stdout-" + tag + ".txt");
    spec.stderrFile = tag.empty() ? f.stderrFile : f.root / ("stderr-" + tag + ".txt");
    if (options.windowsProgram) {
        // For the Windows program the spec is rewrapped to run under Wine in the run's prefix as
        // the given user.
        spec = gf_wineSpawnSpec(std::move(spec), f, root / "wineprefix", options.wineUser);
    }
    return std::make_unique<Process>(spec);
}

std::string E2eRun::diagnostics(const std::string& awaited) const {
    std::string out = fmt::format("awaited: {}\n", awaited);
    out += fmt::format("Log.txt ({}), tail:\n{}", folder.log().string(),
                       gf_fileTail(folder.log(), 40));
    out += fmt::format("trace, tail:\n{}", gf_fileTail(folder.trace, 30));
    out += fmt::format("stderr:\n{}", gf_fileTail(folder.stderrFile, 20));
    // Each section appears only for the parts this run actually has.
    if (wineSim) {
        out += fmt::format("Windows simulator stand-in, tail:\n{}",
                           gf_fileTail(wineSim->output(), 20));
    }
    if (sim) {
        out += "simulator stand-in connections:\n";
        for (const simstub::ConnectionInfo& c : sim->connections()) {
            out += fmt::format("    c{} {} open={} gotOpen={} end=\"{}\"\n", c.id, c.endpoint,
                               c.open, c.gotOpen, c.endReason);
        }
        const auto packets = sim->packets();
        out += "simulator stand-in, last packets:\n";
        // Starts at the last ten: with 25 packets i runs from 15 to 24, and with 4 from 0.
        for (std::size_t i = packets.size() > 10 ? packets.size() - 10 : 0; i < packets.size();
             ++i) {
            out += fmt::format("    c{} {} at {:.1f}\n", packets[i].conn, packets[i].name,
                               packets[i].time);
        }
    }
    if (sim || wineSim) {
        out += "simulator stand-in, AI objects (id, tail, title, owner, end):\n";
        // A failure reading the objects becomes one row, so the rest of the message still reaches
        // the failure.
        try {
            for (const simstub::ObjectState& o : standInObjects().objects) {
                std::string end = "-";
                if (o.end) {
                    // A removed object names the connection and send id that removed it; any other
                    // end is printed as gone with its connection.
                    end = o.end->kind == simstub::EndKind::removed
                              ? fmt::format("removed by c{} (send id {}) at {:.1f}", o.end->conn,
                                            o.end->sendId, o.end->time)
                              : fmt::format("with c{} at {:.1f}", o.end->conn, o.end->time);
                }
                out +=
                    fmt::format("    {} {} \"{}\" c{} {}\n", o.id, o.tail, o.title, o.owner, end);
            }
        } catch (const std::exception& e) {
            out += fmt::format("    ({})\n", e.what());
        }
        if (options.trafficScene) {
            out += fmt::format("picture: {}\n", pictureFile().string());
        }
    }
    if (rt) {
        const auto requests = rt->requests();
        out += "web stand-in, last requests:\n";
        for (std::size_t i = requests.size() > 10 ? requests.size() - 10 : 0; i < requests.size();
             ++i) {
            out += fmt::format("    #{} {} {} {}\n", requests[i].seq, requests[i].path,
                               requests[i].route, requests[i].body);
        }
    }
    out += fmt::format("folder: {}\n", root.string());
    return out;
}

// Returns quietly once endDisplay() has dropped the driver. A failed capture adds a failure
// instead of throwing, since the destructor calls this too.
void E2eRun::saveScreenshot() {
    if (!driver) {
        return;
    }
    try {
        driver->screenshot(screenshotFile());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "screenshot " << screenshotFile().string() << ": " << e.what();
    }
}

simstub::ObjectRecords E2eRun::standInObjects() const {
    if (wineSim) {
        return wineSim->objectRecords(kStartBound);
    }
    return sim ? simstub::gf_objectRecords(*sim) : simstub::ObjectRecords{};
}

void E2eRun::savePicture() {
    if (wineSim) {
        // The stand-in prints the picture's line; the file comes before it ends.
        wineSim->picture(pictureFile());
        return;
    }
    if (!sim) {
        return;
    }
    const simstub::PictureResult result = sim->writePicture(pictureFile());
    EXPECT_TRUE(result.written) << result.line;
}

void E2eRun::fail(const std::string& awaited) const {
    ADD_FAILURE() << diagnostics(awaited);
}

bool E2eRun::await(const std::function<bool()>& condition, const std::string& what,
                   Duration bound) {
    // gf_pollUntil re-evaluates condition until it holds or bound runs out.
    if (gf_pollUntil(condition, bound)) {
        return true;
    }
    fail(what);
    return false;
}

bool E2eRun::awaitLog(const std::string& text, Duration bound, std::size_t count) {
    if (logWatcher().waitFor(text, bound, count)) {
        return true;
    }
    // The failure text names the awaited count and text, e.g. "2 x Log.txt " Flight resumed"".
    fail(fmt::format("{} x Log.txt \"{}\"", count, text));
    return false;
}

bool E2eRun::awaitTrace(const std::string& line, Duration bound, std::size_t count) {
    const LineWatcher trace = traceWatcher();
    if (trace.waitUntil(
            [&](const std::vector<std::string>& lines) {
                // std::count compares whole lines, so only exact matches count; count 2 needs two
                // identical trace lines.
                return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line)) >=
                       count;
            },
            bound)) {
        return true;
    }
    fail(fmt::format("{} x trace \"{}\"", count, line));
    return false;
}

std::optional<unsigned long> E2eRun::awaitWindow() {
    // The Windows program under Wine gets the longer start bound. The result is stored for pixel()
    // and close().
    window =
        driver->waitForWindow("KSBY_P3D", options.windowsProgram ? kWineStartBound : kStartBound);
    if (!window) {
        fail("the window \"KSBY_P3D\"");
    }
    return window;
}

std::optional<std::string> E2eRun::traceValue(const std::string& key) const {
    std::optional<std::string> value;
    // Including the "=" keeps key "a" from matching a line "ab=1".
    const std::string prefix = key + "=";
    for (const std::string& line : gf_completeLines(folder.trace)) {
        if (line.rfind(prefix, 0) == 0) {
            // Later matches overwrite earlier ones, so "a=1" then "a=2" gives "2".
            value = line.substr(prefix.size());
        }
    }
    return value;
}

Rgb E2eRun::pixel(int x, int y) {
    if (!window) {
        return {};
    }
    const auto g = driver->geometry(*window);
    // Coordinates are relative to the window's corner and are added to its geometry. No window or
    // no geometry gives a default Rgb.
    return g ? driver->pixel(g->x + x, g->y + y) : Rgb{};
}

bool E2eRun::probe(std::size_t expectedCount) {
    if (wineSim) {
        // Its output has a line per message with --verbose.
        const auto answers = [this] { return wineSim->count(" ObjectData "); };
        wineSim->command("sim off");
        const std::size_t before = answers();
        // "before" is taken after Sim 0 is sent, so the ten answers counted all come after it.
        if (!await([&] { return answers() >= before + 10; }, "ten per-second answers after Sim 0",
                   scaled(std::chrono::seconds(5)))) {
            return false;
        }
        wineSim->command("sim on");
        // Each line must reach the disk expectedCount times, so a second probe in one run passes
        // 2.
        return awaitLog(" Flight not running", kFlushBound, expectedCount) &&
               awaitLog(" Flight resumed", kFlushBound, expectedCount);
    }
    if (!sim) {
        fail("a simulator stand-in for the probe");
        return false;
    }
    const auto answers = [this] {
        std::size_t n = 0;
        for (const simstub::MessageRecord& m : sim->sent()) {
            n += m.name == "ObjectData" ? 1 : 0;
        }
        return n;
    };
    sim->sendSim(false);
    const std::size_t before = answers();
    if (!await([&] { return answers() >= before + 10; }, "ten per-second answers after Sim 0",
               scaled(std::chrono::seconds(5)))) {
        return false;
    }
    sim->sendSim(true);
    return awaitLog(" Flight not running", kFlushBound, expectedCount) &&
           awaitLog(" Flight resumed", kFlushBound, expectedCount);
}

void E2eRun::close() {
    if (!window) {
        // close() also works when awaitWindow() was never called.
        window = driver->waitForWindow("KSBY_P3D", kStartBound);
    }
    if (!window) {
        fail("the window to close");
        return;
    }
    if (options.trafficScene) {
        saveScreenshot();
    }
    // Only sends the request; the caller waits for the exit.
    driver->sendDelete(*window);
}

void E2eRun::signal(int sig) {
    if (options.trafficScene) {
        saveScreenshot();
    }
    if (program) {
        program->signal(sig);
    }
}

void E2eRun::endDisplay() {
    if (options.trafficScene) {
        saveScreenshot();
    }
    // From here the driver is null, which lf_closeAnyWindow and saveScreenshot check for.
    driver.reset();
    xvfb->stop();
}

void E2eRun::endWindowsSession() {
    if (options.trafficScene) {
        saveScreenshot();
    }
    try {
        gf_wineEndSession(root / "wineprefix",
                          gf_programEnvironment(folder, xvfb->display(), rt->baseUrl()),
                          root / "wineboot-end-session.txt");
    } catch (const std::exception& e) {
        // A failing end of the session becomes a test failure instead of an exception.
        fail(e.what());
    }
}

void E2eRun::closeFromTheLoop() {
    close();
    awaitTrace("message=Close window button clicked, closing KSBY_P3D ...", kExitBound);
    // Expects status 0 and, being logged in, a log-out as the last web request.
    expectCleanEnd(0, kExitBound, true);
}

std::optional<int> E2eRun::waitForExit(Duration bound) {
    // Without a program there is nothing to wait for and no picture is drawn.
    if (!program) {
        return std::nullopt;
    }
    std::optional<int> status = program->waitForExit(bound);
    // The picture is drawn after the end, so that it shows how every object ended.
    const auto picture = [this] {
        if (options.trafficScene) {
            savePicture();
        }
    };
    if (status) {
        picture();
    } else {
        fail(fmt::format("the program's exit within {} ms",
                         std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()));
        lf_closeAnyWindow(driver.get());
        // After a timeout the program is closed through its window, then killed if five seconds
        // pass. The status returned is still the first wait's nullopt.
        if (!program->waitForExit(std::chrono::seconds(5))) {
            ADD_FAILURE() << "the program outlived its bound and its close; killed by pid "
                          << program->pid();
            program->kill();
            program->waitForExit(std::chrono::seconds(5));
        }
        picture();
    }
    return status;
}

void E2eRun::expectCleanEnd(int status, Duration bound, bool loggedIn, bool checkLastLine) {
    const std::optional<int> got = waitForExit(bound);
    EXPECT_EQ(got, std::optional<int>(status)) << diagnostics("the exit status");
    const std::vector<std::string> lines = log();
    if (checkLastLine) {
        // "Thu Dec 10 17:12:24 2026": the UTC time text closes the log.
        static const std::regex timeText(
            R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4}$)");
        EXPECT_TRUE(!lines.empty() && std::regex_match(lines.back(), timeText))
            << diagnostics("the UTC time text as the last line");
    }
    EXPECT_EQ(logCount("Workers still running"), 0u) << diagnostics("no workers left");
    if (loggedIn) {
        const auto requests = rt->requests();
        const auto lastDeauth =
            std::find_if(requests.rbegin(), requests.rend(),
                         [](const rtstub::RequestRecord& r) { return r.route == "deauth"; });
        EXPECT_TRUE(lastDeauth != requests.rend()) << diagnostics("a log-out");
        if (lastDeauth != requests.rend()) {
            EXPECT_EQ(lastDeauth, requests.rbegin()) << diagnostics("nothing after the log-out");
        }
    }
    std::error_code error;
    // With the error_code overload, a missing HOME gives false instead of throwing.
    EXPECT_TRUE(fs::is_empty(folder.home, error)) << diagnostics("HOME stays empty");
    std::vector<pid_t> children = childrenOf(::getpid());
    std::erase(children, xvfb->pid());
    if (wineSim) {
        std::erase(children, wineSim->pid());
    }
    EXPECT_TRUE(children.empty()) << diagnostics(
        fmt::format("no child left ({})", children.size()));
}

} // namespace ksb::e2e
