/*
 * Writes the program's text log, Log.txt in a given folder. gf_openLog keeps two earlier copies,
 * opens the file afresh, routes platform warnings into it and writes a heading line. Every write
 * goes through one stream guarded by one mutex, and a write is dropped without error while the
 * stream is closed. gf_bannerLine builds the star-framed headings used in the log.
 */
#include "core/log.h"

#include "core/clock.h"
#include "core/exceptions.h"
#include "core/program_info.h"
#include "core/ranked_mutex.h"
#include "core/time_text.h"
#include "platform/file_copy.h"
#include "platform/utf8_path.h"
#include "platform/warning_sink.h"

#include <fmt/format.h>
#include <fstream>

namespace {

// The stream is tested, written, flushed and closed only under the mutex, so a close from the
// exit thread never races a writer.
ksb::RankedMutex& lf_logMutex() {
    static ksb::RankedMutex mutex(ksb::LockRank::log, "log");
    return mutex;
}

// A function-local static, so the stream is built on its first use whatever order the globals are
// built in.
std::ofstream& lf_stream() {
    static std::ofstream stream;
    return stream;
}

void lf_write(std::string_view prefix, std::string_view text, bool flush) {
    std::lock_guard lock(lf_logMutex());
    std::ofstream& out = lf_stream();
    // Writes made before gf_openLog or after gf_closeLog end here.
    if (!out.is_open()) {
        return;
    }
    out << prefix << text << kLineEnd;
    if (flush) {
        out.flush();
    }
}

} // namespace

// Inserts "0" and "00" before the last dot of the file name. For Log.txt, Log0.txt is first copied
// over Log00.txt, then Log.txt over Log0.txt, so the logs of the two previous runs are kept. A
// name without a dot is not rotated, and a copy that fails throws filesystem_error.
void lf_rotateLog(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const std::string text = platform::utf8FromPath(path);
    const std::string name = platform::utf8FromPath(path.filename());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return;
    }
    // The name is the tail of the full path text, so this turns the dot's place in the name into
    // its place in the full text; for "Log.txt" the dot is at 3, and at points just before ".txt".
    const std::size_t at = text.size() - name.size() + dot;
    const fs::path first = platform::pathFromUtf8(text.substr(0, at) + "0" + text.substr(at));
    const fs::path second = platform::pathFromUtf8(text.substr(0, at) + "00" + text.substr(at));
    const auto copy = [](const fs::path& from, const fs::path& to) {
        std::error_code error;
        if (!platform::copyFileReplacing(from, to, error)) {
            throw fs::filesystem_error("cannot copy file", from, to, error);
        }
    };
    if (fs::exists(first)) {
        copy(first, second);
    }
    if (fs::exists(path)) {
        copy(path, first);
    }
}

void gf_openLog(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "Log.txt";
    lf_rotateLog(path);
    {
        std::lock_guard lock(lf_logMutex());
        std::ofstream& out = lf_stream();
        if (out.is_open()) {
            out.close();
        }
        // clear() drops any fail state left by an earlier failed open, so that this open starts
        // clean; trunc empties the file whose contents the rotation has just copied aside.
        out.clear();
        out.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!out.is_open()) {
            out.clear();
            throw ksb::SysErrorException(40, "Failed to write file " + path.string());
        }
    }
    // The sink is set only after the file has opened; when the open throws, the warning sink stays
    // as it was.
    platform::setWarningSink(&gf_logLine);
    gf_log(fmt::format("{} (utc) {} version {} for {}", gf_utcTimeString(ksb::gf_utcSecondsNow()),
                       kProgramName, gf_programVersion().toString(), kSimulatorName));
}

void gf_log(std::string_view text) {
    lf_write({}, text, false);
}
void gf_logLine(std::string_view text) {
    lf_write(logPrefix, text, true);
}
void gf_logContinue(std::string_view text) {
    lf_write(kContinueIndent, text, false);
}

void gf_flushLog() {
    std::lock_guard lock(lf_logMutex());
    if (lf_stream().is_open()) {
        lf_stream().flush();
    }
}

void gf_closeLog() {
    std::lock_guard lock(lf_logMutex());
    if (lf_stream().is_open()) {
        lf_stream().close();
    }
    lf_stream().clear();
}

bool gf_logIsOpen() {
    std::lock_guard lock(lf_logMutex());
    return lf_stream().is_open();
}

// The width is width + extra, rounded up to even. With 70, 0 and "parameters": half is 35, so 34
// stars, a blank, the title, a blank and 34 stars, 80 characters in all. With an empty title the
// result is n stars (80 for 70 + 10). When n is at most the title's length plus 2, the title
// stands alone.
std::string gf_bannerLine(int width, int extra, bool leadingNewline, bool trailingNewline,
                          std::string_view title) {
    std::string result = leadingNewline ? "\n" : "";
    int n = width + extra;
    if (n % 2 != 0) {
        ++n;
    }
    if (title.empty()) {
        result.append(static_cast<std::size_t>(std::max(n, 0)), '*');
    } else if (static_cast<long long>(n) <= static_cast<long long>(title.size()) + 2) {
        result.append(title);
    } else {
        const int half = n / 2;
        const std::string stars(static_cast<std::size_t>(half - 1), '*');
        result += stars;
        result += ' ';
        result.append(title);
        result += ' ';
        result += stars;
    }
    if (trailingNewline) {
        result += '\n';
    }
    return result;
}
