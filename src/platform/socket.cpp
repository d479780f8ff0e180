/*
 * Holds the platform-independent part of Socket: moving, classifying errors, and the loops around
 * the single-step system calls in detail. Once shutDown_ is set, any error and any end of stream
 * report the shutDown kind instead of their own.
 */
#include "platform/socket.h"

#include "platform/socket_system.h"

namespace platform {

Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), pipe_(other.pipe_), shutDown_(other.shutDown_.load()) {
    // Only the descriptor is reset, so the moved-from socket is no longer valid and the descriptor
    // has one owner.
    other.fd_ = -1;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        pipe_ = other.pipe_;
        // A std::atomic cannot be copied, so its value is loaded and stored.
        shutDown_ = other.shutDown_.load();
        other.fd_ = -1;
    }
    return *this;
}

SocketResult Socket::failure(int error) const {
    SocketResult out;
    out.error = error;
    out.kind = shutDown_ ? SocketErrorKind::shutDown : detail::kindOfError(error, pipe_);
    return out;
}

SocketResult Socket::sendAll(std::span<const std::uint8_t> bytes) {
    SocketResult out;
    while (out.bytes < bytes.size()) {
        // Each step sends from the first unsent byte: with 10 bytes and 4 already sent, the next
        // step gets the last 6.
        const detail::SocketStep step = detail::sendSome(fd_, pipe_, bytes.subspan(out.bytes));
        out.bytes += step.bytes;
        if (step.interrupted) {
            continue;
        }
        if (step.error != 0) {
            SocketResult failed = failure(step.error);
            failed.bytes = out.bytes;
            return failed;
        }
    }
    return out;
}

SocketResult Socket::receive(std::span<std::uint8_t> buffer) {
    detail::SocketStep step = detail::receiveSome(fd_, pipe_, buffer);
    // After a shut-down the interrupted call is the end, not a reason to block again.
    while (step.interrupted && !shutDown_) {
        step = detail::receiveSome(fd_, pipe_, buffer);
    }
    // An end of stream that the system reports as an error is not a failure here; it falls through
    // to the closed case below.
    if (step.error != 0 && !step.endOfStream) {
        return failure(step.error);
    }
    SocketResult out;
    out.bytes = step.bytes;
    out.error = step.error;
    // Zero bytes received into a non-empty buffer means the stream ended. A receive into an empty
    // buffer that returns 0 stays ok.
    if (step.endOfStream || (step.bytes == 0 && !buffer.empty())) {
        out.kind = shutDown_ ? SocketErrorKind::shutDown : SocketErrorKind::peerClosed;
    }
    return out;
}

namespace detail {

int waitConnected(std::intptr_t fd, std::chrono::milliseconds bound) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + bound;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        // left is cut to whole milliseconds, so the last wait may be 0 ms; only a negative
        // remainder ends with the timeout error.
        if (left.count() < 0) {
            return connectTimedOutError();
        }
        // An empty result means wait again, using the time left at that point.
        if (const std::optional<int> error = waitConnectStep(fd, left)) {
            return *error;
        }
    }
}

ConnectResult connectFailure(SocketErrorKind kind, int error) {
    ConnectResult out;
    out.result.kind = kind;
    out.result.error = error;
    return out;
}

ConnectResult connectFailure(int error, bool pipe) {
    return connectFailure(kindOfError(error, pipe), error);
}

} // namespace detail

} // namespace platform
