// What the byte server shares on both systems: the bounded waits and the record.
#include "support/raw_byte_server.h"

#include <algorithm>

namespace ksb::test {

// All three waits share cv_, which every change to the record notifies, and each returns false
// only when the bound runs out before its condition holds.
bool RawByteServer::waitAccepted(std::size_t count, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, bound, [&] { return accepted_ >= count; });
}

bool RawByteServer::waitReceived(std::size_t count, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, bound, [&] { return received_.size() >= count; });
}

bool RawByteServer::waitPeerClosed(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, bound, [&] { return peerClosed_; });
}

std::vector<std::uint8_t> RawByteServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t RawByteServer::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

int RawByteServer::connection() const {
    std::lock_guard lock(mutex_);
    return connection_;
}

// The reset request is handled under the mutex, and notify_all wakes the reset() caller waiting
// for resetRequested_ to clear.
bool RawByteServer::startTurn(void (*closeHard)(int), int& connection, bool& reading) {
    std::lock_guard lock(mutex_);
    if (stop_) {
        return false;
    }
    if (resetRequested_ && connection_ >= 0) {
        closeHard(connection_);
        connection_ = -1;
    }
    // The request is cleared even when there was no connection to end, so reset() returns at once
    // instead of waiting out its bound.
    if (resetRequested_) {
        resetRequested_ = false;
        cv_.notify_all();
    }
    connection = connection_;
    // Once the peer closed, the connection is no longer watched, so the thread does not wake again
    // and again on the same end of stream.
    reading = connection_ >= 0 && !peerClosed_;
    return true;
}

// Every accept counts, including one that replaces a connection still open.
int RawByteServer::adoptConnection(int connection) {
    std::lock_guard lock(mutex_);
    const int replaced = connection_;
    connection_ = connection;
    received_.clear();
    peerClosed_ = false;
    ++accepted_;
    cv_.notify_all();
    return replaced;
}

bool RawByteServer::send(std::span<const std::uint8_t> bytes,
                         const std::vector<std::size_t>& pieces) {
    // The descriptor is read once under the lock, and the sends then run without it, so the thread
    // keeps recording while bytes go out.
    const int fd = connection();
    if (fd < 0) {
        return false;
    }
    std::size_t offset = 0;
    std::size_t piece = 0;
    while (offset < bytes.size()) {
        std::size_t count = bytes.size() - offset;
        // Example: ten bytes with pieces {1, 7} go out as 1, 7, then the remaining 2; a piece
        // larger than what is left is cut to the rest.
        if (piece < pieces.size()) {
            count = std::min(count, pieces[piece++]);
        }
        if (!sendPiece(fd, bytes.data() + offset, count)) {
            return false;
        }
        offset += count;
    }
    return true;
}

void RawByteServer::recordArrived(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    // An empty span is how the thread reports end of stream or a receive error.
    if (!bytes.empty()) {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
    } else {
        peerClosed_ = true;
    }
    cv_.notify_all();
}

} // namespace ksb::test
