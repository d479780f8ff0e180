/*
 * A reader thread inflates the selected entries in archive order with ZipArchive::readText and
 * queues each result, and next() hands them out in the same order. One mutex and one condition
 * variable cover all shared state: the queue and its byte total, the stop and done flags, and two
 * flags saying whether the reader or the taker is waiting, so each side notifies only when the
 * other waits. The queue is capped by kMaxEntries and kMaxBytes. The destructor stops and joins
 * the reader before the archive and entries it refers to can go.
 */
#include "updates/zip_read_ahead.h"

#include "platform/thread_name.h"
#include "updates/update_steps.h"

#include <exception>
#include <utility>

using ksb::ZipEntry;
using ksb::ZipRead;

// reader_ is declared last, so the thread starts only after the mutex, condition variable and
// queue it uses are constructed.
ZipReadAhead::ZipReadAhead(const ksb::ZipArchive& archive, const std::vector<ZipEntry>& entries)
    : archive_(archive), entries_(entries), reader_([this] { run(); }) {}

// stop_ is only checked before each read, so the join can wait for one readText to finish.
ZipReadAhead::~ZipReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

// An empty queue always has room, so a single entry above kMaxBytes (say 20 MiB) is still taken;
// later entries wait until it is handed out.
bool ZipReadAhead::roomLocked() const {
    return ready_.empty() || (ready_.size() < kMaxEntries && readyBytes_ < kMaxBytes);
}

void ZipReadAhead::run() {
    platform::setThreadName("ksby-unzip");
    try {
        for (const ZipEntry& entry : entries_) {
            // The same selection must decide which entries the taker asks for, or next() would
            // pair results with the wrong entries.
            if (!lf_archiveEntryIsRead(entry)) {
                continue;
            }
            {
                std::unique_lock lock(mutex_);
                readerWaits_ = true;
                changed_.wait(lock, [this] { return stop_ || roomLocked(); });
                readerWaits_ = false;
                if (stop_) {
                    break;
                }
            }
            // The read runs outside the lock so next() can take earlier entries meanwhile;
            // tooLarge and failed results are queued too, one per selected entry.
            ZipRead read = archive_.readText(entry, kMaxArchiveEntryBytes);
            bool wake = false;
            {
                const std::lock_guard lock(mutex_);
                readyBytes_ += read.text.size();
                ready_.push_back(std::move(read));
                wake = takerWaits_;
            }
            if (wake) {
                changed_.notify_all();
            }
        }
    } catch (const std::exception&) {
        // The entries not read come out as failed reads, each reported by the extraction.
    }
    {
        const std::lock_guard lock(mutex_);
        // done_ is set on every way out of the loop (end, stop, exception), so a waiting next()
        // always returns.
        done_ = true;
    }
    changed_.notify_all();
}

ZipRead ZipReadAhead::next() {
    ZipRead read;
    bool wake = false;
    {
        std::unique_lock lock(mutex_);
        takerWaits_ = true;
        changed_.wait(lock, [this] { return !ready_.empty() || done_; });
        takerWaits_ = false;
        if (ready_.empty()) {
            // Nothing left after done_: the default ZipRead, whose outcome is failed.
            return read;
        }
        read = std::move(ready_.front());
        ready_.pop_front();
        readyBytes_ -= read.text.size();
        // The reader is woken once there is room for a good part of its batch, not per entry.
        wake = readerWaits_ && ready_.size() <= kMaxEntries / 2 && readyBytes_ <= kMaxBytes / 2;
    }
    // With kMaxEntries 32 and kMaxBytes 16 MiB, the reader is woken only once at most 16 entries
    // and 8 MiB remain.
    if (wake) {
        changed_.notify_all();
    }
    return read;
}
