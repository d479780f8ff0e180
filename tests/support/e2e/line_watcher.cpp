#include "support/e2e/line_watcher.h"

#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <thread>

namespace ksb::e2e {

namespace {

constexpr auto kWatchPollPeriod = std::chrono::milliseconds(50);

} // namespace

// Reads the whole file again on every call. There is no stored offset, so the watcher's waits
// re-read and re-split the file on each poll. Lines are cut at '\n', and a trailing '\r' is
// dropped. gf_pollUntil checks its condition once before each 50 ms sleep. The thread census
// counts the comm names under /proc/<pid>/task.
std::vector<std::string> gf_completeLines(const std::filesystem::path& file, std::uintmax_t from) {
    std::ifstream in(file, std::ios::binary);
    // From the byte before, to tell whether from starts a line.
    if (from > 0) {
        // Starts one byte early. If that byte is '\n', find returns 0 and start becomes 1, which
        // is offset from, so the line there is kept. Otherwise everything up to the next newline
        // is skipped.
        in.seekg(static_cast<std::streamoff>(from - 1));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    if (from > 0) {
        const std::size_t newline = text.find('\n');
        // No newline after from: start is set past the end and no line is returned.
        start = newline == std::string::npos ? text.size() : newline + 1;
    }
    std::vector<std::string> lines;
    // Text after the last '\n' is never returned, so a line still being written is not seen until
    // it is finished.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string gf_fileTail(const std::filesystem::path& file, std::size_t lines) {
    const std::vector<std::string> all = gf_completeLines(file);
    std::string out;
    // Starts at size − lines, or at 0 when the file has fewer lines.
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
        out += "    " + all[i] + "\n";
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t last = text.rfind('\n');
    // When there is no newline, last is npos, and npos + 1 wraps to 0. For example, "abc" shows as
    // "(incomplete) abc". A file ending in '\n' gives last + 1 == size and adds nothing.
    if (last + 1 < text.size()) {
        out += "    (incomplete) " + text.substr(last == std::string::npos ? 0 : last + 1) + "\n";
    }
    return out.empty() ? "    (empty or missing)\n" : out;
}

bool gf_pollUntil(const std::function<bool()>& condition,
                  std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // The condition is checked before the deadline. Even a zero bound gets one check, and a
        // condition that turns true right at the deadline still counts.
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kWatchPollPeriod);
    }
}

std::size_t LineWatcher::count(const std::string& text) const {
    std::size_t n = 0;
    for (const std::string& line : lines()) {
        // Counts lines, not matches: a line with the text twice adds 1.
        n += line.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

std::size_t LineWatcher::countMatching(const std::regex& pattern) const {
    std::size_t n = 0;
    for (const std::string& line : lines()) {
        n += std::regex_search(line, pattern) ? 1 : 0;
    }
    return n;
}

bool LineWatcher::waitFor(const std::string& text, std::chrono::steady_clock::duration bound,
                          std::size_t n) const {
    return gf_pollUntil([&] { return count(text) >= n; }, bound);
}

bool LineWatcher::waitForMatch(const std::regex& pattern, std::chrono::steady_clock::duration bound,
                               std::size_t n) const {
    return gf_pollUntil([&] { return countMatching(pattern) >= n; }, bound);
}

bool LineWatcher::waitUntil(const std::function<bool(const std::vector<std::string>&)>& predicate,
                            std::chrono::steady_clock::duration bound) const {
    return gf_pollUntil([&] { return predicate(lines()); }, bound);
}

std::map<std::string, int> gf_threadCensus(int pid) {
    std::map<std::string, int> census;
    std::error_code error;
    // The error_code overload makes a pid with no /proc entry give an empty census instead of
    // throwing.
    for (const auto& task :
         std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), error)) {
        std::ifstream in(task.path() / "comm");
        std::string name;
        std::getline(in, name);
        // A thread that ended between listing and reading gives a failed read with no name and is
        // skipped.
        if (in || !name.empty()) {
            ++census[name];
        }
    }
    return census;
}

int gf_threadCount(int pid) {
    int total = 0;
    for (const auto& [name, n] : gf_threadCensus(pid)) {
        total += n;
    }
    return total;
}

} // namespace ksb::e2e
