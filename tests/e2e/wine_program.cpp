#include "wine_program.h"

#include "support/e2e/line_watcher.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ksb::e2e {

namespace {

// On the PATH, else where Debian's wine64 package puts them.
fs::path lf_wineTool(const char* name) {
    // The first directory holding an executable of that name wins; when none does, the last
    // directory's path is returned unchecked.
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/usr/lib/wine"}) {
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return fs::path("/usr/lib/wine") / name;
}

Environment lf_wineEnvironment(const fs::path& prefix, const Environment& base,
                               const std::string& user = {}) {
    // The environment is built afresh, not copied from base: only HOME and DISPLAY come from it,
    // and HOME falls back to the prefix's parent folder; the overrides turn off the listed DLLs
    // and the menu builder.
    Environment env{{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                    {"HOME", base.count("HOME") ? base.at("HOME") : prefix.parent_path().string()},
                    {"WINEPREFIX", prefix.string()},
                    {"WINEDEBUG", "-all"},
                    {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}};
    if (base.count("DISPLAY")) {
        env["DISPLAY"] = base.at("DISPLAY");
    }
    if (!user.empty()) {
        env["USER"] = user;
        env["LANG"] = "C.UTF-8";
    }
    return env;
}

// One Wine tool run to its end within a minute (a first wineboot on a busy machine is slow).
void lf_run(const std::string& step, std::vector<std::string> args, const Environment& env,
            const fs::path& log) {
    // Runs wine64 with the given arguments in the log's folder; stdout goes to the log and stderr
    // to the log's name plus ".err".
    SpawnSpec spec;
    spec.program = lf_wineTool("wine64");
    spec.args = std::move(args);
    spec.workFolder = log.parent_path();
    spec.environment = env;
    spec.stdoutFile = log;
    spec.stderrFile = log.string() + ".err";
    Process p(spec);
    const std::optional<int> status = p.waitForExit(std::chrono::seconds(60));
    // waitForExit gives no value on a time-out, and an empty optional compares unequal to 0, so a
    // time-out throws just as a non-zero status does; the message then says "time-out" instead of
    // a number.
    if (status != 0) {
        // The run's folder may be gone when the failure is read: the error output goes along.
        throw std::runtime_error(fmt::format("wine: {} failed ({}), see {}; its errors:\n{}", step,
                                             status ? std::to_string(*status) : "time-out",
                                             log.string(), gf_fileTail(spec.stderrFile, 10)));
    }
}

// A new prefix. Wine's first boot has failed once in many runs on a machine loaded far past its
// cores, before the program under test ever ran: that one failure gets a new prefix and a second
// boot, its output kept beside the second's.
void lf_bootPrefix(const fs::path& prefix, const Environment& wine, const fs::path& log) {
    // A failure of the second boot is not caught and reaches the caller.
    try {
        lf_run("wineboot", {"wineboot", "-i"}, wine, log);
        return;
    } catch (const std::runtime_error&) {
        // Renames and removal ignore their errors, so a missing log or prefix cannot hide the boot
        // failure; the first boot's output is kept under ".first".
        std::error_code ignored;
        fs::rename(log, log.string() + ".first", ignored);
        fs::rename(log.string() + ".err", log.string() + ".first.err", ignored);
        gf_endWinePrefix(prefix);
        fs::remove_all(prefix, ignored);
    }
    lf_run("wineboot", {"wineboot", "-i"}, wine, log);
}

// "Z:\a\b" for /a/b, as Wine's drive Z: shows the Linux root.
std::string lf_windowsPath(const std::string& linuxPath) {
    // Only slashes are replaced, so the input must be an absolute Linux path: "/tmp/r.reg" becomes
    // "Z:\tmp\r.reg".
    std::string out = "Z:" + linuxPath;
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

std::string lf_regText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Backslash and double quote get a backslash before them, as REGEDIT string values need:
        // a\b"c becomes a\\b\"c.
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// The registry store ("[KEY]" and "name=value" lines) as a REGEDIT4 file.
void lf_writeRegFile(const fs::path& store, const fs::path& regFile) {
    // Only the output stream is checked at the end, so a store that cannot be read yields a file
    // holding just the header line.
    std::ifstream in(store);
    std::ofstream out(regFile, std::ios::binary | std::ios::trunc);
    out << "REGEDIT4\r\n";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines and lines starting with ';' or '#' are skipped; a section line is copied
        // with an empty line before it.
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            out << "\r\n" << line << "\r\n";
            continue;
        }
        // The split is at the first '=', and every value is written as a string: Port=5000 becomes
        // "Port"="5000"; a line without '=' is dropped.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            out << '"' << lf_regText(line.substr(0, eq)) << "\"=\""
                << lf_regText(line.substr(eq + 1)) << "\"\r\n";
        }
    }
    if (!out) {
        throw std::runtime_error("cannot write " + regFile.string());
    }
}

} // namespace

fs::path gf_windowsProgram() {
    // An unset variable still builds a path ("ksby_p3d.exe" alone), so the error message can name
    // it.
    const char* bin = std::getenv("KSBY_WINDOWS_BIN");
    const fs::path exe = fs::path(bin != nullptr ? bin : "") / "ksby_p3d.exe";
    if (bin == nullptr || !fs::exists(exe)) {
        throw std::runtime_error(
            fmt::format("no Windows program at {} (KSBY_WINDOWS_BIN; build the Windows tree "
                        "first: scripts/windows-build)",
                        exe.string()));
    }
    return exe;
}

void gf_makeWinePrefix(const fs::path& prefix, const WorkFolder& f, const std::string& user,
                       const std::string& display) {
    // An existing system.reg marks a booted prefix, so this does nothing on later calls; the boot
    // log is the same wine.txt that gf_wineSpawnSpec writes.
    if (!fs::exists(prefix / "system.reg")) {
        lf_bootPrefix(
            prefix,
            lf_wineEnvironment(prefix, {{"HOME", f.home.string()}, {"DISPLAY", display}}, user),
            f.root / "wine.txt");
    }
}

fs::path gf_wineRoamingFolder(const fs::path& prefix, const std::string& user) {
    // Only composes the path; nothing checks that it exists.
    return prefix / "drive_c" / "users" / user / "AppData" / "Roaming";
}

fs::path gf_linuxPathOfAnsi(const fs::path& prefix, const std::string& ansiText) {
    std::string utf8;
    for (const char c : ansiText) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 are copied, with backslash turned into slash; higher bytes are read as
        // Latin-1 and written as two UTF-8 bytes: 0xFC gives 0xC0|3 = 0xC3, then 0x80|0x3C = 0xBC.
        if (byte < 0x80) {
            utf8 += c == '\\' ? '/' : c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    if (utf8.size() < 3 || utf8[1] != ':' || utf8[2] != '/') {
        return fs::path(utf8);
    }
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(utf8[0])));
    return prefix / "dosdevices" / (std::string(1, drive) + ":") / utf8.substr(3);
}

SpawnSpec gf_wineSpawnSpec(SpawnSpec native, const WorkFolder& f, const fs::path& prefix,
                           const std::string& user) {
    const Environment wine = lf_wineEnvironment(prefix, native.environment, user);
    const fs::path log = f.root / "wine.txt";
    if (!fs::exists(prefix / "system.reg")) {
        lf_bootPrefix(prefix, wine, log);
    }
    // The registry is converted and imported on every call, not once per prefix, so each start
    // sees the current store.
    const fs::path regFile = f.root / "registry.reg";
    lf_writeRegFile(f.registry, regFile);
    lf_run("reg import", {"reg", "import", lf_windowsPath(regFile.string())}, wine, log);
    const fs::path driveS = prefix / "dosdevices" / "s:";
    std::error_code ec;
    // The old link is removed first, with errors ignored when there is none, because
    // create_directory_symlink fails on an existing name.
    fs::remove(driveS, ec);
    fs::create_directory_symlink(f.driveS, driveS);

    SpawnSpec spec = std::move(native);
    Environment env = wine;
    // Native variables are copied unless they name the registry, a drive or the pipe folder, or
    // are already set by the Wine environment (PATH, HOME and the others stay Wine's).
    for (const auto& [name, value] : spec.environment) {
        if (name == "KSBY_REGISTRY" || name.rfind("KSBY_DRIVE_", 0) == 0 ||
            name == "KSBY_PIPE_DIR" || env.count(name) != 0) {
            continue; // Windows has its own registry, drives and pipes
        }
        // With a user, the application-data variable is dropped so the program uses its profile's
        // own folder.
        if (name == "KSBY_APPDATA" && !user.empty()) {
            continue; // the profile's own
        }
        const bool folder = name == "KSBY_APPDATA" || name == "KSBY_DOCUMENTS" ||
                            name == "KSBY_PUBLIC_DOCUMENTS" || name == "KSBY_PROGRAMDATA" ||
                            name == "KSBY_WINDOW_TRACE" || name == "KSBY_ERROR_BOX_FILE";
        // Folder variables become Z: paths, so /run/docs is passed as Z:\run\docs; all other
        // values pass unchanged.
        env[name] = folder ? lf_windowsPath(value) : value;
    }
    spec.environment = std::move(env);
    // The program's own path becomes the first argument of wine64, and the native program path is
    // replaced.
    spec.args.insert(spec.args.begin(), gf_windowsProgram().string());
    spec.program = lf_wineTool("wine64");
    return spec;
}

WineSimStub::WineSimStub(const fs::path& prefix, const WorkFolder& f,
                         const Environment& programEnvironment,
                         const std::vector<std::string>& args)
    : output_(f.root / "simstub.txt") {
    const fs::path fifo = f.root / "simstub-stdin";
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        throw std::runtime_error(fmt::format("mkfifo {} failed: errno {}", fifo.string(), errno));
    }
    // Read and write, so that neither this open nor the child's waits for the other end.
    fifo_ = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    if (fifo_ < 0) {
        throw std::runtime_error(fmt::format("open {} failed: errno {}", fifo.string(), errno));
    }
    const fs::path exe = gf_windowsProgram().parent_path() / "simstub.exe";
    SpawnSpec spec;
    spec.program = lf_wineTool("wine64");
    spec.args = {exe.string()};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    spec.workFolder = f.root;
    spec.environment = lf_wineEnvironment(prefix, programEnvironment);
    spec.stdoutFile = output_;
    spec.stderrFile = f.root / "simstub-stderr.txt";
    spec.stdinFile = fifo;
    process_ = std::make_unique<Process>(spec);
}

WineSimStub::~WineSimStub() {
    if (process_->running()) {
        command("exit");
        if (!process_->waitForExit(std::chrono::seconds(10))) {
            process_->kill();
            process_->waitForExit(std::chrono::seconds(5));
        }
    }
    ::close(fifo_);
}

void WineSimStub::command(const std::string& line) {
    const std::string text = line + "\n";
    // A FIFO takes a short line whole.
    [[maybe_unused]] const ssize_t n = ::write(fifo_, text.data(), text.size());
}

std::size_t WineSimStub::count(const std::string& text) const {
    return LineWatcher(output_).count(text);
}

simstub::ObjectRecords WineSimStub::objectRecords(std::chrono::steady_clock::duration bound) {
    std::error_code error;
    // The size taken before the commands are sent makes only later output count; a missing file
    // starts at 0.
    const std::uintmax_t offset = fs::exists(output_) ? fs::file_size(output_, error) : 0;
    command("connections");
    command("objects");
    // The answer ends with the line of the counts; lines of other threads may come between.
    std::vector<std::string> answer;
    const bool answered = gf_pollUntil(
        [&] {
            // Each poll rereads the complete lines from the offset. The first "objects total: "
            // line ends the answer and everything after it is cut; lines of other threads before
            // it stay for the parser.
            answer = gf_completeLines(output_, offset);
            const auto total = std::find_if(answer.begin(), answer.end(), [](const auto& l) {
                return l.starts_with("objects total: ");
            });
            if (total == answer.end()) {
                return false;
            }
            answer.erase(total + 1, answer.end());
            return true;
        },
        bound);
    if (!answered) {
        throw std::runtime_error(fmt::format(
            "the Windows simulator stand-in answered no \"objects\" within {} ms (see {})",
            std::chrono::duration_cast<std::chrono::milliseconds>(bound).count(),
            output_.string()));
    }
    return simstub::gf_readObjectRecords(answer);
}

void WineSimStub::picture(const fs::path& file) {
    command("picture " + lf_windowsPath(file.string()));
}

void gf_wineEndSession(const fs::path& prefix, const Environment& programEnvironment,
                       const fs::path& log) {
    // Runs without a user name, taking HOME and DISPLAY from the program's environment.
    lf_run("wineboot --end-session", {"wineboot", "--end-session"},
           lf_wineEnvironment(prefix, programEnvironment), log);
}

void gf_endWinePrefix(const fs::path& prefix) {
    // A missing prefix needs no server stop.
    if (!fs::exists(prefix)) {
        return;
    }
    SpawnSpec spec;
    spec.program = lf_wineTool("wineserver");
    spec.args = {"-k"};
    spec.workFolder = prefix;
    // A minimal environment is enough to name the prefix; both output streams go to one file
    // beside it, and the result of the 10 s wait is ignored.
    spec.environment = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"WINEPREFIX", prefix.string()}};
    spec.stdoutFile = prefix.parent_path() / "wineserver.txt";
    spec.stderrFile = prefix.parent_path() / "wineserver.txt";
    Process p(spec);
    p.waitForExit(std::chrono::seconds(10));
}

} // namespace ksb::e2e
