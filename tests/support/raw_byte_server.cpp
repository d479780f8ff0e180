// What the byte server shares on both systems: the bounded waits and the record.
#include "support/raw_byte_server.h"

namespace ksb::test {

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

} // namespace ksb::test
