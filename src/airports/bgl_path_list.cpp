/*
 * A bounded hand-off between one folder walk and its workers. The walk appends paths with add,
 * each worker loops in work taking the next untaken path, and the walk removes finished entries
 * from the front in listing order. Because collected entries leave the front, an entry's index in
 * files_ is its running number minus collected_. listed_ wakes workers and finished_ wakes the
 * walk; walkWait_ lets a worker signal only when its finish meets the walk's condition. close lets
 * idle workers return, and collectAll waits until no listed file is unfinished.
 */
#include "airports/bgl_path_list.h"

#include "core/globals.h"
#include "core/run_values.h"

#include <exception>
#include <utility>

namespace fs = std::filesystem;

void BglPathList::add(fs::path path) {
    {
        std::unique_lock lock(mutex_);
        // At 1024 unfinished files the walk sleeps until 512 or fewer remain, so it never runs
        // more than kAhead files past the workers.
        if (unfinished_ >= kAhead) {
            walkWait_ = WalkWait::half;
            finished_.wait(lock, [this] { return unfinished_ <= kAhead / 2; });
            walkWait_ = WalkWait::nothing;
        }
        files_.push_back(Listed{std::move(path), {}, false});
        ++unfinished_;
    }
    // Notified after the lock is released, so the woken worker does not block on the mutex at
    // once.
    listed_.notify_one();
}

void BglPathList::collectLocked(const FailureReport& report) {
    // Stops at the first unfinished entry, even when later ones are finished, which keeps failures
    // reported in listing order; pending counts the reported entry itself.
    while (!files_.empty() && files_.front().finished) {
        const std::size_t pending = files_.size();
        const std::string failure = std::move(files_.front().failure);
        files_.pop_front();
        ++collected_;
        if (!failure.empty()) {
            report(failure, pending);
        }
    }
}

void BglPathList::collectFinished(const FailureReport& report) {
    const std::lock_guard lock(mutex_);
    collectLocked(report);
}

void BglPathList::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    listed_.notify_all();
}

void BglPathList::collectAll(const FailureReport& report) {
    std::unique_lock lock(mutex_);
    walkWait_ = WalkWait::all;
    finished_.wait(lock, [this] { return unfinished_ == 0; });
    walkWait_ = WalkWait::nothing;
    collectLocked(report);
}

void BglPathList::dropUntaken() {
    {
        const std::lock_guard lock(mutex_);
        // Entries from index taken_ - collected_ onward were never taken; each is marked finished
        // and dropped from unfinished_, and taken_ moves past them so no worker takes them later.
        for (std::size_t i = taken_ - collected_; i < files_.size(); ++i) {
            files_[i].finished = true;
            --unfinished_;
        }
        taken_ = collected_ + files_.size();
    }
    // Called by the walk itself, which waits for nothing meanwhile.
}

void BglPathList::work(const FileTask& task) {
    for (;;) {
        Listed* file = nullptr;
        {
            std::unique_lock lock(mutex_);
            // Wakes for an untaken path or a close; a close with nothing left to take ends the
            // worker.
            listed_.wait(lock, [this] { return closed_ || taken_ < collected_ + files_.size(); });
            if (taken_ == collected_ + files_.size()) {
                return;
            }
            // Stays in place until it is finished: the walk collects only finished files, and
            // the list's other changes leave its element where it is.
            file = &files_[taken_ - collected_];
            ++taken_;
        }
        std::string failure;
        // After an exit or stop request the file is still marked finished, with an empty failure,
        // so the walk's waits end.
        if (exitInProgress.load() == 0 && stopRequested.load() == 0) {
            ++runningWorkers;
            try {
                failure = task(file->path);
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "unknown failure";
            }
        }
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            file->failure = std::move(failure);
            file->finished = true;
            --unfinished_;
            // Only the finish that meets the walk's current wait condition notifies, so the walk
            // is not woken for each file.
            wake = (walkWait_ == WalkWait::half && unfinished_ <= kAhead / 2) ||
                   (walkWait_ == WalkWait::all && unfinished_ == 0);
        }
        if (wake) {
            finished_.notify_one();
        }
    }
}
