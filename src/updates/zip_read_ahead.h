#pragma once
// Inflating an archive's entries on a thread of its own while the extraction writes the earlier
// ones: reading and writing each take about as long, and a scan of the archive uses both.
#include "updates/zip_archive.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class ZipReadAhead {
public:
    // Starts reading, in order, the entries that lf_archiveEntryIsRead selects; archive and
    // entries must outlive this object, and nobody else may use the archive meanwhile.
    ZipReadAhead(const ksb::ZipArchive& archive, const std::vector<ksb::ZipEntry>& entries);
    // Stops the reader and joins it.
    ~ZipReadAhead();
    ZipReadAhead(const ZipReadAhead&) = delete;
    ZipReadAhead& operator=(const ZipReadAhead&) = delete;

    // The next selected entry's content, as ZipArchive::readText gives it; waits until it is
    // read. A failed read when the reader ended early.
    ksb::ZipRead next();

    // Read entries held at most, and their bytes (one entry is always allowed).
    static constexpr std::size_t kMaxEntries = 32;
    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

private:
    void run();
    bool roomLocked() const;

    const ksb::ZipArchive& archive_;
    const std::vector<ksb::ZipEntry>& entries_;
    std::mutex mutex_; // guards everything below
    std::condition_variable changed_;
    std::deque<ksb::ZipRead> ready_;
    std::size_t readyBytes_ = 0;
    bool stop_ = false;
    bool done_ = false;
    bool takerWaits_ = false;
    bool readerWaits_ = false;
    std::thread reader_; // last: started once everything above is made
};
