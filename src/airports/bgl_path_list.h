#pragma once
// How the folder walk hands BGL files to its own workers: one shared list instead of a task and
// a future per file. The walk appends paths; each worker takes the next path, decodes the file
// and marks it finished; the walk collects the finished files in the order it listed them. A
// file handed over wakes nobody while the workers still have files to take, and the walk
// sleeps only when it is far ahead of them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

class BglPathList {
public:
    // A worker's work on one file: its failure's text, empty when it succeeded.
    using FileTask = std::function<std::string(const std::filesystem::path&)>;
    // A failed file, with the number of files listed and not yet collected, itself included.
    using FailureReport = std::function<void(const std::string& failure, std::size_t pending)>;

    // How far the walk may run ahead of the workers: beyond kAhead files listed and not yet
    // finished it waits until half of them are.
    static constexpr std::size_t kAhead = 1024;

    // Appends a path; first waits while the walk is too far ahead (while any worker runs, so
    // the wait always ends).
    void add(std::filesystem::path path);
    // The finished files at the front, in listing order; failures go to report.
    void collectFinished(const FailureReport& report);
    // No more paths: idle workers end, and the rest is taken and finished.
    void close();
    // Waits until every listed file is finished, reporting the failures in listing order.
    void collectAll(const FailureReport& report);

    // Marks the files no worker took as finished without running them: for a walk whose
    // worker could not be started.
    void dropUntaken();

    // A worker's loop, until the list is closed and empty. Counts itself in runningWorkers for
    // each file it runs (task must end with gf_workerFinished, as the scan's worker does); a
    // file taken after an exit or a stop was requested is not run.
    void work(const FileTask& task);

private:
    struct Listed {
        std::filesystem::path path;
        std::string failure;
        bool finished = false;
    };
    void collectLocked(const FailureReport& report);

    std::mutex mutex_;                 // guards everything below; no other lock is taken under it
    std::condition_variable listed_;   // a path was added or the list closed
    std::condition_variable finished_; // a file was finished
    std::deque<Listed> files_;         // from the oldest not yet collected
    std::size_t collected_ = 0;        // files collected, all listed before files_.front()
    std::size_t taken_ = 0;            // files taken by the workers, counted from the start
    std::size_t unfinished_ = 0;
    bool closed_ = false;
    // What the walk waits for, so that a worker wakes it only once that holds.
    enum class WalkWait { nothing, half, all };
    WalkWait walkWait_ = WalkWait::nothing;
};
