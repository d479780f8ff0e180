// The folder step and folder walk of the add-on scan: one worker per BGL file, at most
// workerLimit at once, every one awaited before the walk returns. The worker makes the quick
// check for an airport section on the bytes it read, so that every file is read once. A
// starter that a test gives takes a task per file; the walk's own workers take the files from
// a shared list (bgl_path_list.h).
#include "airports/addon_scan.h"
#include "airports/bgl_decode.h"
#include "airports/bgl_path_list.h"

#include "core/globals.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/run_values.h"
#include "core/scan_root.h"
#include "core/scan_worker_pool.h"
#include "core/worker_throttle.h"
#include "platform/native_path.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <exception>

namespace fs = std::filesystem;

namespace {


// The scan's own sink: the decoder's calls go to the scan's link, generate and report steps.
class ScanSink final : public ksb::AirportScanSink {
public:
    bool linkArchivedAirport(ScannedAirport& airport, int& archivedStandCount,
                             std::string_view bglPath) override {
        return lf_linkArchivedAirport(airport, archivedStandCount, bglPath);
    }
    void generateApf(ScannedAirport& airport) override { lf_generateApf(airport); }
    void addScanLogLine(std::string line) override { lf_addScanLogLine(std::move(line)); }
};

// Set by tests while no scan runs.
AirportWalkContext& lf_seams() {
    static AirportWalkContext seams;
    return seams;
}

std::size_t lf_futureLimit() {
    return static_cast<std::size_t>(std::max<std::int32_t>(1, workerLimit.load()));
}

// The scan's work on one file: its failure's text, empty when it succeeded.
std::string lf_scanFile(const fs::path& path, ksb::AirportScanSink& sink) {
    try {
        lf_scanBglFile(path, sink);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string lf_failureText(std::future<std::string>& future) {
    try {
        return future.get();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

class FolderWalk {
public:
    FolderWalk(const fs::path& folder, const AirportWalkContext& context)
        : folder_(folder), context_(context) {
        // The stock test compares native path texts.
        if (const std::string stock = lf_stockFolderText(SIM_INSTALL_PATH.value());
            !stock.empty()) {
            stockNative_ = platform::utf8FromPath(platform::toNativePath(stock));
        }
    }

    void run() {
        context_.sink->addScanLogLine("Scanning for addon airports in " + folder_.string());
        try {
            fs::recursive_directory_iterator it(folder_);
            for (; it != fs::recursive_directory_iterator(); context_.increment(it)) {
                bool stop = false;
                try {
                    stop = handleEntry(it);
                } catch (const std::exception& e) {
                    context_.sink->addScanLogLine(
                        fmt::format("{} airports search in folder {} aborted, cause: {}",
                                    kScanWarning, folder_.string(), e.what()));
                }
                if (stop) {
                    break;
                }
                if (context_.startWorker) {
                    if (futures_.size() > lf_futureLimit()) {
                        takeOldestDuringWalk(platform::utf8FromPath(it->path()));
                    }
                } else {
                    const std::string entryPath = platform::utf8FromPath(it->path());
                    paths_.collectFinished([&](const std::string& failure, std::size_t pending) {
                        reportInner(failure, pending, entryPath);
                    });
                }
            }
        } catch (const std::exception& e) {
            context_.sink->addScanLogLine(fmt::format(
                "{} airports search in folder {} aborted because of iterator problem: {}",
                kScanWarning, folder_.string(), e.what()));
        }
        // Also after an iterator failure: no worker may outlive the walk.
        while (!futures_.empty()) {
            std::future<std::string> future = std::move(futures_.front());
            futures_.pop_front();
            reportOuter(lf_failureText(future));
        }
        paths_.close();
        paths_.collectAll(
            [this](const std::string& failure, std::size_t) { reportOuter(failure); });
    }

private:
    // True when the walk must end (exit or stop).
    bool handleEntry(fs::recursive_directory_iterator& it) {
        const fs::directory_entry& entry = *it;
        const std::string path = platform::utf8FromPath(entry.path());
        if (!stockNative_.empty() && path.find(stockNative_) != std::string::npos) {
            it.disable_recursion_pending();
            return false;
        }
        if (!entry.is_regular_file() || !lf_isBglFile(entry.path().extension().string()) ||
            path.find("statics") != std::string::npos ||
            path.find("_heliports") != std::string::npos) {
            return false;
        }
        if (exitInProgress.load() != 0 || stopRequested.load() != 0) {
            return true;
        }
        if (!context_.startWorker) {
            listFile(entry.path());
            return false;
        }
        // The oldest worker is usually the first to end: waiting for it spares most of the
        // slot wait's polling.
        if (!futures_.empty() && runningWorkers.load() >= static_cast<std::int32_t>(lf_futureLimit())) {
            futures_.front().wait();
        }
        gf_waitForWorkerSlot();
        startWorker(entry.path());
        return false;
    }

    // The walk's own workers take the file from the shared list; one more is started while
    // fewer than the limit run.
    void listFile(const fs::path& path) {
        paths_.add(path);
        if (workers_ >= lf_futureLimit()) {
            return;
        }
        ksb::AirportScanSink* sink = context_.sink;
        BglPathList* paths = &paths_;
        AirportScanTask worker([paths, sink]() -> std::string {
            paths->work([sink](const fs::path& file) { return lf_scanFile(file, *sink); });
            return {};
        });
        try {
            pool_.start(std::move(worker));
        } catch (...) {
            // Nobody would take the file: it is not decoded, as a worker that cannot start.
            if (workers_ == 0) {
                paths_.dropUntaken();
            }
            throw;
        }
        ++workers_;
    }

    void reportInner(const std::string& failure, std::size_t pending,
                     const std::string& entryPath) {
        context_.sink->addScanLogLine(
            fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", kScanWarning,
                        failure, pending, entryPath));
    }

    void reportOuter(const std::string& failure) {
        if (!failure.empty()) {
            context_.sink->addScanLogLine(
                fmt::format("{} airports search in {} aborted, futs outer error: {}", kScanWarning,
                            folder_.string(), failure));
        }
    }

    void startWorker(const fs::path& path) {
        ksb::AirportScanSink* sink = context_.sink;
        AirportScanTask task([path, sink] { return lf_scanFile(path, *sink); });
        std::future<std::string> future = task.get_future();
        // Counted before the start, so that the next wait cannot let one too many through.
        ++runningWorkers;
        try {
            context_.startWorker(std::move(task));
        } catch (...) {
            --runningWorkers;
            throw;
        }
        futures_.push_back(std::move(future));
    }

    void takeOldestDuringWalk(const std::string& entryPath) {
        const std::size_t pending = futures_.size();
        std::future<std::string> future = std::move(futures_.front());
        futures_.pop_front();
        if (const std::string failure = lf_failureText(future); !failure.empty()) {
            reportInner(failure, pending, entryPath);
        }
    }

    const fs::path& folder_;
    const AirportWalkContext& context_;
    std::string stockNative_;
    std::deque<std::future<std::string>> futures_; // of the context's starter
    // The walk's own workers when the context names no starter: they take the files from the
    // shared list. Destroyed after every listed file was finished, so no thread outlives the
    // walk.
    BglPathList paths_;
    std::size_t workers_ = 0;
    ScanWorkerPool<AirportScanTask> pool_{lf_futureLimit()};
};

} // namespace

AirportWalkContext gf_scanWalkContext() {
    static ScanSink sink;
    AirportWalkContext context{&sink, lf_seams().startWorker, lf_seams().increment};
    if (!context.increment) {
        context.increment = [](fs::recursive_directory_iterator& it) { ++it; };
    }
    return context;
}

void gf_setAirportWalkSeams(std::function<void(AirportScanTask)> startWorker,
                            std::function<void(fs::recursive_directory_iterator&)> increment) {
    lf_seams() = {nullptr, std::move(startWorker), std::move(increment)};
}

void lf_scanSceneryPath(const std::string& folderText, const AirportWalkContext& context) {
    if (folderText.empty()) {
        return;
    }
    const ScanRoot root = gf_scanRoot(folderText);
    if (!root.skipLine.empty()) {
        gf_showMessage(root.skipLine, true);
        return;
    }
    const fs::path& folder = root.folder;
    if (lf_isInStockFolder(folderText, SIM_INSTALL_PATH.value())) {
        return;
    }
    lf_scanFolderForAirports(folder, context);
}

void lf_scanFolderForAirports(const fs::path& folder, const AirportWalkContext& context) {
    FolderWalk(folder, context).run();
}
