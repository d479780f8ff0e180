/*
 * Walks a root folder recursively, reads every aircraft.cfg and sim.cfg on pool workers and
 * appends the livery records found to scannedLiveries. gf_scanAircraftCfgFiles owns the pool and a
 * queue of futures. Each matching entry becomes a packaged task counted in runningWorkers, and
 * once more futures are pending than workerLimit allows, the oldest is awaited. In this code,
 * records are appended only on the walking thread, through lf_takeOldest. Files on IVAO paths use
 * the IVAO reader. Each reader detects the encoding, reads the lines and cuts them into flight-sim
 * sections through lf_cutSections and lf_collectLine. Test seams can replace the task start and
 * the iterator step.
 */
#include "catalogue/cfg_file_walk.h"

#include "catalogue/catalogue_state.h"
#include "catalogue/fltsim_keys.h"
#include "catalogue/fltsim_sections.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/scan_worker_pool.h"
#include "core/strings.h"
#include "core/text_file.h"
#include "core/worker_throttle.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A directory whose UTF-8 path is 250 bytes or longer is not descended into. The entry itself is
// still checked.
constexpr std::size_t kPrunedPathBytes = 250;
constexpr std::size_t kSectionLines = 48;
// The line vector is reserved at the file size in bytes plus this amount, an upper bound on the
// line count.
constexpr std::size_t kExtraLines = 1024;

using RecordsFuture = std::future<CfgFileResult>;
// The walk's own workers (threads start with its first files); destroyed after every future was
// awaited, so no thread outlives the walk.
using CfgWorkerPool = ScanWorkerPool<CfgFileTask>;

// Set by tests while no walk runs.
CfgWalkSeams& lf_seams() {
    // A function-local static, built on first use and shared by all walks.
    static CfgWalkSeams seams;
    return seams;
}

std::size_t lf_futureLimit() {
    // Never below 1, even when workerLimit is zero or negative. It is read again at each check, so
    // a change during the walk takes effect.
    return static_cast<std::size_t>(std::max<std::int32_t>(1, workerLimit.load()));
}

void lf_startTask(CfgFileTask task, CfgWorkerPool& pool) {
    if (lf_seams().startTask) {
        lf_seams().startTask(std::move(task));
        return;
    }
    // A start that fails drops the task, and its future reports a broken promise instead of
    // never becoming ready.
    pool.start(std::move(task));
}

void lf_increment(fs::recursive_directory_iterator& it) {
    if (lf_seams().increment) {
        lf_seams().increment(it);
        return;
    }
    ++it;
}

void lf_appendRecords(std::vector<LiveryRecord>&& records) {
    scannedLiveries.insert(scannedLiveries.end(), std::make_move_iterator(records.begin()),
                           std::make_move_iterator(records.end()));
}

// Takes the oldest future: waits for it, appends its records and removes it.
void lf_takeOldest(std::deque<RecordsFuture>& futures, bool duringWalk) {
    // Taking the future out first means it leaves the queue even when waiting on it throws.
    RecordsFuture future = std::move(futures.front());
    futures.pop_front();
    if (!future.valid()) {
        if (duringWalk) {
            gf_logLine("futs #1 not yet valid ? ...");
        } else {
            gf_log("futs #1 not yet valid ...");
        }
        return;
    }
    const auto logAborted = [duringWalk](std::string_view what) {
        gf_logLine(fmt::format("liveries search aborted, futs {}, {}",
                               duringWalk ? "inner" : "outer", what));
    };
    try {
        // get rethrows a broken promise from a task that was never run. Both that and a failure
        // reported by the task are logged, and the file's records are dropped.
        CfgFileResult result = future.get();
        if (result.failure) {
            logAborted(*result.failure);
            return;
        }
        lf_appendRecords(std::move(result.records));
    } catch (const std::exception& e) {
        logAborted(e.what());
    }
}

void lf_startFileTask(const fs::directory_entry& entry, std::int32_t priority,
                      std::deque<RecordsFuture>& futures, CfgWorkerPool& pool) {
    gf_waitForWorkerSlot();
    const std::string path = platform::utf8FromPath(entry.path());
    const bool ivao = lf_isIvaoPath(path);
    // The task catches its own exceptions, so a file's failure travels as result.failure text
    // instead of an exception inside the future.
    CfgFileTask task([priority, path, ivao] {
        CfgFileResult result;
        try {
            result.records = ivao ? lf_searchLiveriesInIvaoFile(priority, path)
                                  : lf_searchLiveriesinFile(priority, path);
        } catch (const std::exception& e) {
            result.failure = e.what();
        }
        return result;
    });
    // The future is taken before the start. If the start throws, the moved task is destroyed, and
    // the future left in the queue reports a broken promise when it is taken.
    futures.push_back(task.get_future());
    // Counted before the start, so that the next wait cannot let one too many through.
    ++runningWorkers;
    try {
        lf_startTask(std::move(task), pool);
    } catch (...) {
        // Restores the count for a task that never started. The exception then reaches the
        // per-entry catch in the walk, which logs it.
        --runningWorkers;
        throw;
    }
}

void lf_handleEntry(fs::recursive_directory_iterator& it, std::int32_t priority,
                    std::deque<RecordsFuture>& futures, CfgWorkerPool& pool) {
    const fs::directory_entry& entry = *it;
    const std::string path = platform::utf8FromPath(entry.path());
    // The "airport" match is case-sensitive. Pruning applies only to this entry's subfolders; the
    // walk continues with its siblings.
    if (path.find("airport") != std::string::npos || path.size() >= kPrunedPathBytes) {
        it.disable_recursion_pending();
    }
    if (!lf_isLiveryCfgFile(entry)) {
        return;
    }
    lf_startFileTask(entry, priority, futures, pool);
}

// Reads the file's lines: nothing when it has no encoding or cannot be read.
bool lf_readCfgLines(const std::string& cfgPath, CharacterEncoding encoding,
                     std::vector<std::string>& lines) {
    const fs::path path = platform::pathFromUtf8(cfgPath);
    const std::uintmax_t size = fs::file_size(path);
    // The file size is read before the file is opened, so a file that cannot be sized throws out
    // of the reader.
    lines.reserve(static_cast<std::size_t>(size) + kExtraLines);
    return lf_readWideTextFile(encoding, path, lines);
}

void lf_processCutSection(SectionCutState& state) {
    std::vector<LiveryRecord> records = lf_procesFltSimSection(
        state.priority, state.buffer, state.typeCode, state.cfgPath, state.folder);
    state.records.insert(state.records.end(), std::make_move_iterator(records.begin()),
                         std::make_move_iterator(records.end()));
    state.buffer.clear();
}

void lf_processIvaoCutSection(SectionCutState& state) {
    LiveryRecord record = lf_procesIvaoFltSimSection(state.priority, state.buffer, state.typeCode,
                                                     state.cfgPath, state.folder);
    // A section that yields no airline contributes no record.
    if (!record.airline.empty()) {
        state.records.push_back(std::move(record));
    }
    state.buffer.clear();
}

template <class Collect, class Process>
std::vector<LiveryRecord>
lf_cutSections(std::int32_t priority, const std::string& cfgPath, const std::string& typeCode,
               const std::vector<std::string>& lines, Collect collect, Process process) {
    SectionCutState state;
    state.priority = priority;
    state.typeCode = typeCode;
    state.cfgPath = cfgPath;
    // Every record of the file shares the priority, type code, cfg path and folder set up here.
    state.folder = lf_fileFolder(cfgPath);
    state.buffer.reserve(kSectionLines);
    for (const std::string& line : lines) {
        collect(state, line);
    }
    // The last section has no header or end marker after it, so it is processed here.
    if (state.inSection && !state.buffer.empty()) {
        process(state);
    }
    return std::move(state.records);
}

template <class Process>
void lf_collectLine(SectionCutState& state, const std::string& line, bool endsSection,
                    Process process) {
    // A header first flushes a buffered section. Processing clears the buffer, and the header then
    // starts the new one.
    if (!lf_matchFltSimHeader(line).empty()) {
        if (!state.buffer.empty()) {
            process(state);
        }
        state.inSection = true;
        state.buffer.push_back(line);
        return;
    }
    // A line that ends a section closes it and is not kept itself. Lines outside any section are
    // ignored.
    if (endsSection) {
        if (state.inSection) {
            process(state);
            state.inSection = false;
        }
        return;
    }
    if (state.inSection) {
        state.buffer.push_back(line);
    }
}

} // namespace

void gf_setCfgWalkSeams(CfgWalkSeams seams) {
    // Replaces the whole seam set. Functions left empty bring back the pool start and the plain
    // ++it.
    lf_seams() = std::move(seams);
}

bool lf_isLiveryCfgFile(const fs::directory_entry& entry) {
    if (!entry.is_regular_file()) {
        return false;
    }
    const fs::path& path = entry.path();
    // The extension and the stems "AIRCRAFT" and "SIM" are compared through gf_equalsUpper.
    if (!gf_equalsUpper(".CFG", path.extension().string())) {
        return false;
    }
    const std::string stem = platform::utf8FromPath(path.stem());
    return gf_equalsUpper("AIRCRAFT", stem) || gf_equalsUpper("SIM", stem);
}

bool lf_isIvaoPath(const std::string& pathText) {
    // Case-sensitive substring matches anywhere in the path.
    return pathText.find("ivao_x-csl") != std::string::npos ||
           pathText.find("IVAO_MTL") != std::string::npos;
}

void gf_scanAircraftCfgFiles(std::int32_t priority, const std::string& rootFolder) {
    CfgWorkerPool pool(lf_futureLimit());
    std::deque<RecordsFuture> futures;
    try {
        // Per-entry errors are caught inside the loop and the walk goes on. Errors from building
        // or stepping the iterator end the walk at the outer catch.
        fs::recursive_directory_iterator it(platform::pathFromUtf8(rootFolder));
        for (; it != fs::recursive_directory_iterator(); lf_increment(it)) {
            try {
                lf_handleEntry(it, priority, futures, pool);
            } catch (const std::exception& e) {
                gf_logLine(fmt::format("liveries search in {} aborted, cause: {}",
                                       it->path().string(), e.what()));
            }
            // Keeps at most the limit pending after each entry. With a limit of 4, the fifth
            // pending future makes the walk wait for the oldest.
            if (futures.size() > lf_futureLimit()) {
                lf_takeOldest(futures, true);
            }
        }
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("liveries search in folder {} aborted because of iterator "
                               "problem: {}",
                               rootFolder, e.what()));
    }
    // Also after an iterator failure: no task may outlive the walk that reads its results.
    while (!futures.empty()) {
        lf_takeOldest(futures, false);
    }
}

std::vector<LiveryRecord> lf_searchLiveriesInLines(std::int32_t priority,
                                                   const std::string& cfgPath,
                                                   const std::vector<std::string>& lines) {
    // A file that fails lf_collectFltSimSections, or that yields no type code, produces no
    // records.
    if (!lf_collectFltSimSections(lines, cfgPath)) {
        return {};
    }
    const std::string typeCode = lf_fixMissingAtcModel(cfgPath, lines);
    if (typeCode.empty()) {
        return {};
    }
    return lf_cutSections(priority, cfgPath, typeCode, lines, lf_collectSectionLine,
                          lf_processCutSection);
}

std::vector<LiveryRecord> lf_searchLiveriesInIvaoLines(std::int32_t priority,
                                                       const std::string& cfgPath,
                                                       const std::string& typeCode,
                                                       const std::vector<std::string>& lines) {
    if (typeCode.empty() || !lf_collectFltSimSections(lines, cfgPath)) {
        return {};
    }
    return lf_cutSections(priority, cfgPath, typeCode, lines, lf_collectIvaoSectionLine,
                          lf_processIvaoCutSection);
}

std::vector<LiveryRecord> lf_searchLiveriesinFile(std::int32_t priority,
                                                  const std::string& cfgPath) {
    // Built first, so it is destroyed on every way out of the function, including a throw.
    const WorkerFinished finished;
    try {
        const CharacterEncoding encoding =
            lf_detectCharacterEncoding(platform::pathFromUtf8(cfgPath));
        if (encoding == CharacterEncoding::none_found) {
            return {};
        }
        std::vector<std::string> lines;
        if (!lf_readCfgLines(cfgPath, encoding, lines)) {
            return {};
        }
        return lf_searchLiveriesInLines(priority, cfgPath, lines);
    } catch (const std::exception& e) {
        // Logged here with the file name and then rethrown, so the task's catch also records the
        // failure text.
        gf_log(fmt::format("exception in lf_searchLiveriesinFile {}: {}", cfgPath, e.what()));
        throw;
    }
}

std::vector<LiveryRecord> lf_searchLiveriesInIvaoFile(std::int32_t priority,
                                                      const std::string& cfgPath) {
    const WorkerFinished finished;
    // The type code is resolved before the encoding is detected or the file is read, so a file
    // with no type code is skipped without reading it.
    const std::string typeCode = lf_fixIvaoMtlTypes(cfgPath);
    if (typeCode.empty()) {
        return {};
    }
    const CharacterEncoding encoding = lf_detectCharacterEncoding(platform::pathFromUtf8(cfgPath));
    if (encoding == CharacterEncoding::none_found) {
        gf_logLine(fmt::format("no character set found for {}", cfgPath));
        return {};
    }
    std::vector<std::string> lines;
    if (!lf_readCfgLines(cfgPath, encoding, lines)) {
        return {};
    }
    return lf_searchLiveriesInIvaoLines(priority, cfgPath, typeCode, lines);
}

void lf_collectSectionLine(SectionCutState& state, const std::string& line) {
    // Only a '[' within the first six characters ends a section, for example "  [x]". A '['
    // further into a value does not.
    const bool ends = line.substr(0, 6).find('[') != std::string::npos;
    lf_collectLine(state, line, ends, lf_processCutSection);
}

void lf_collectIvaoSectionLine(SectionCutState& state, const std::string& line) {
    // In IVAO files, a '[' anywhere in the line ends the section.
    const bool ends = line.find('[') != std::string::npos;
    lf_collectLine(state, line, ends, lf_processIvaoCutSection);
}
