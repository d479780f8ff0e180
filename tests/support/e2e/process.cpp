/*
 * Starts a child with posix_spawn. Its standard streams are opened from the spec's files, it gets
 * the spec's folder and only the spec's environment, and it starts with no blocked signals. The
 * exit is collected by reap, which caches the status so the pid is waited on at most once. running
 * and waitForExit poll this without blocking. The destructor kills and blocks on a child not yet
 * reaped. childrenOf scans /proc for processes whose parent pid matches.
 */
#include "support/e2e/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ksb::e2e {

namespace {

constexpr auto kExitPollPeriod = std::chrono::milliseconds(10);

// Owns the file actions so they are destroyed on every path, including the throw from the
// constructor.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

Process::Process(const SpawnSpec& spec) {
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0,
                                     spec.stdinFile.empty() ? "/dev/null" : spec.stdinFile.c_str(),
                                     O_RDONLY, 0);
    // Output files are created or truncated with mode 0644, so each run starts them empty.
    posix_spawn_file_actions_addopen(actions.get(), 1, spec.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(actions.get(), 2, spec.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!spec.workFolder.empty()) {
        // File actions run in the order they were added. The opens above therefore resolve
        // relative paths against the test's folder, not workFolder.
        posix_spawn_file_actions_addchdir_np(actions.get(), spec.workFolder.c_str());
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The test may block signals for its own threads; the child starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // An ignored signal stays ignored across exec. Resetting SIGPIPE, SIGINT and SIGTERM to their
    // defaults lets the child be stopped by them even if the test ignores them.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argvText{spec.program.string()};
    argvText.insert(argvText.end(), spec.args.begin(), spec.args.end());
    // The pointers refer into argvText, which must outlive the posix_spawn call.
    std::vector<char*> argv;
    for (std::string& a : argvText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // Only the spec's variables are passed; nothing is inherited from the test.
    std::vector<std::string> envText;
    for (const auto& [name, value] : spec.environment) {
        envText.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // posix_spawn uses the program path as given, without a PATH search.
    const int rc = posix_spawn(&pid_, spec.program.c_str(), actions.get(), &attributes, argv.data(),
                               envp.data());
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself rather than setting errno. No destructor runs
    // after this throw.
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error(
            fmt::format("cannot start {}: {}", spec.program.string(), std::strerror(rc)));
    }
}

Process::~Process() {
    if (pid_ > 0 && !status_) {
        kill();
        reap(true);
    }
}

// Once status_ is set, it returns true without calling waitpid again. waitpid returns 0 for a
// running child with WNOHANG and −1 on error; both give false.
bool Process::reap(bool block) {
    if (status_) {
        return true;
    }
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) {
        return false;
    }
    // A signalled child is stored as 128 + the signal; SIGKILL (9) gives 137.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

bool Process::running() {
    return !reap(false);
}

std::optional<int> Process::waitForExit(std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Checks every 10 ms. A child that has already exited returns at once without sleeping.
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kExitPollPeriod);
    }
    return status_;
}

void Process::signal(int sig) {
    // No signal is sent after the child is reaped, since its pid may then belong to another
    // process.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, sig);
    }
}

void Process::kill() {
    signal(SIGKILL);
}

std::vector<pid_t> childrenOf(pid_t parent) {
    // /proc/<pid>/stat: "pid (comm) state ppid ..."; comm may hold blanks and parentheses.
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // getline, not a stream-buffer iterator: a process that ends while it is read makes
        // the read fail (ESRCH), which the iterator would throw.
        std::ifstream in(entry.path() / "stat");
        std::string text;
        std::getline(in, text);
        // The last ')' ends the comm even when the comm itself holds parentheses. For "12 (a) b) S
        // 7 ...", the parse gives parent 7.
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos || close + 4 >= text.size()) {
            continue;
        }
        // This assumes the state is one character: ") S " is four characters before the parent
        // pid.
        std::size_t pos = close + 4; // after ") S "
        const pid_t ppid = static_cast<pid_t>(std::strtol(text.c_str() + pos, nullptr, 10));
        if (ppid == parent) {
            children.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return children;
}

} // namespace ksb::e2e
