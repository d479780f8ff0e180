/*
 * The platform-independent half of the transport: it maps failed I/O and completion statuses to
 * close causes, records the first close and frames received bytes into messages. send() puts a
 * buffer on the send list under ioMutex_, and writeQueued() starts a write only when none is in
 * flight. The writer then takes the list's head through nextWrite(), and onWriteCompleted() pops
 * that head once it is written. Read bytes go through onReadCompleted() into receive_, and
 * takeOutMessages() hands each whole message to messageReceived(). ioCv_ wakes waitSendListEmpty()
 * whenever the list drains, a write ends or the transport closes.
 */
#include "simlink/client/simconnect_transport.h"

#include "simlink/client/simconnect_globals.h"

#include <algorithm>
#include <cstring>

namespace sc {

CloseCause gf_closeCauseOfIo(const platform::SocketResult& result) {
    using platform::SocketErrorKind;
    switch (result.kind) {
    case SocketErrorKind::peerClosed:
        return {ScCloseReason::zeroByteRead, kScStatusLinkFailed};
    case SocketErrorKind::reset:
        return {ScCloseReason::remoteDisconnect, kScStatusConnectionReset};
    case SocketErrorKind::brokenPipe:
        return {ScCloseReason::remoteDisconnect, kScStatusPipeBroken};
    case SocketErrorKind::aborted:
        return {ScCloseReason::remoteDisconnect, kScStatusRemoteDisconnect};
    default:
        return {ScCloseReason::otherFailure, kScStatusUnsuccessful};
    }
}

// A socket has no partial messages, so a buffer overflow closes it; only a pipe may carry the rest
// over to the next read.
std::optional<CloseCause> gf_closeCauseOfStatus(std::uint32_t status, TransportKind kind) {
    switch (status) {
    case kScOk:
        return std::nullopt;
    case kScStatusBufferOverflow:
        // A pipe message longer than the free space: the rest comes with the next read.
        if (kind == TransportKind::pipe) {
            return std::nullopt;
        }
        return CloseCause{ScCloseReason::otherFailure, status};
    case kScStatusCancelled:
        return CloseCause{ScCloseReason::cancelled, status};
    case kScStatusRemoteDisconnect:
    case kScStatusPipeBroken:
    case kScStatusConnectionReset:
        return CloseCause{ScCloseReason::remoteDisconnect, status};
    default:
        return CloseCause{ScCloseReason::otherFailure, status};
    }
}

void SimConnectTransport::reset() {
    {
        std::lock_guard lock(ioMutex_);
        sendList_.clear();
        writeInFlight_ = false;
    }
    // A new id makes buffers still queued for the previous connection stale, so nextWrite() drops
    // them.
    transportId_ = gf_nextTransportId();
    receive_.reset();
    resetIo();
}

void SimConnectTransport::close(ScCloseReason reason, ScResult status, int error) {
    {
        std::lock_guard lock(closeMutex_);
        // Only the first close counts; later ones return here, so failure() always reports the
        // first cause.
        if (state_.load() == TransportState::closed) {
            return;
        }
        state_ = TransportState::closed;
        // release() closes with reason none, which leaves failed() false and keeps any earlier
        // cause.
        if (reason != ScCloseReason::none) {
            status_ = status;
            lastErrno_ = error;
            reason_ = reason;
        }
    }
    // Shutting both directions makes blocked reads and writes return, so the I/O ends.
    socket_.shutdownBoth();
    { std::lock_guard lock(ioMutex_); }
    ioCv_.notify_all();
}

bool gf_connectTookTooLong(TransportState state, TransportKind kind,
                           std::uint32_t connectSeconds) {
    constexpr std::uint32_t kNotConnected = 0xFFFFFFFF;
    constexpr std::uint32_t kLimitSeconds = 4;
    // A connecting socket reporting 4 gives true and 3 gives false; 0xFFFFFFFF, or a pipe, gives
    // false.
    return state == TransportState::connecting && kind == TransportKind::socket &&
           connectSeconds != kNotConnected && connectSeconds >= kLimitSeconds;
}

std::shared_ptr<const SendBuffer> SimConnectTransport::nextWrite() {
    std::lock_guard lock(ioMutex_);
    // Buffers stamped with an older transport id were queued before a reset() and are discarded
    // unwritten.
    while (!sendList_.empty() && sendList_.front()->transportId != transportId_.load()) {
        sendList_.pop_front();
    }
    if (sendList_.empty() || state_.load() == TransportState::closed) {
        writeInFlight_ = false;
        ioCv_.notify_all();
        return nullptr;
    }
    // The head stays on the list while it is written; onWriteCompleted() pops it.
    writeInFlight_ = true;
    return sendList_.front();
}

void SimConnectTransport::adopt(platform::Socket socket, TransportKind kind,
                                std::uint32_t maxReceiveSize, bool disableNagle) {
    socket_ = std::move(socket);
    kind_ = kind;
    disableNagle_ = disableNagle;
    receive_ = ReceiveBuffer(maxReceiveSize);
}

void SimConnectTransport::releaseBuffers() {
    {
        std::lock_guard lock(ioMutex_);
        sendList_.clear();
        writeInFlight_ = false;
    }
    receive_.reset();
    if (capture_) {
        std::lock_guard lock(capture_->mutex);
        // The flag is set under the log's own mutex, so whoever holds the log sees it consistently
        // with packets.
        capture_->released = true;
    }
    forgetLive();
}

void SimConnectTransport::forgetLive() {
    // live_ makes the global live count drop only once, even when this runs again.
    if (live_) {
        live_ = false;
        gf_removeLiveTransport();
    }
}

ConnectionFailure SimConnectTransport::failure() const {
    std::lock_guard lock(closeMutex_);
    return {reason_.load(), status_, lastErrno_};
}

void SimConnectTransport::attachCapture(std::shared_ptr<CaptureLog> log) {
    capture_ = std::move(log);
    reset();
}

bool SimConnectTransport::send(std::shared_ptr<const SendBuffer> buffer) {
    if (state_.load() != TransportState::connected) {
        return false;
    }
    if (capture_) {
        std::lock_guard lock(capture_->mutex);
        // Capture path: the bytes are copied into the log and no write starts; the send still
        // succeeds.
        capture_->packets.push_back(buffer->bytes);
        return true;
    }
    {
        std::lock_guard lock(ioMutex_);
        sendList_.push_back(std::move(buffer));
    }
    writeQueued();
    return true;
}

void SimConnectTransport::waitSendListEmpty(std::chrono::milliseconds bound) {
    std::unique_lock lock(ioMutex_);
    ioCv_.wait_for(lock, bound, [this] {
        return state_.load() == TransportState::closed || (sendList_.empty() && !writeInFlight_);
    });
}

void SimConnectTransport::feedReceived(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(feedMutex_);
    while (!bytes.empty()) {
        // Input larger than the free space goes in chunks. With 10 bytes and 4 free, 4 are copied
        // and their messages are taken out to free space, then the other 6 follow. The loop stops
        // when a step reports closed or a fault.
        const std::span<std::uint8_t> space = receive_.freeSpace();
        const std::size_t count = std::min(space.size(), bytes.size());
        std::memcpy(space.data(), bytes.data(), count);
        bytes = bytes.subspan(count);
        if (!onReadCompleted(platform::SocketResult{platform::SocketErrorKind::none, 0, count},
                             count)) {
            return;
        }
    }
}

bool SimConnectTransport::onReadCompleted(const platform::SocketResult& status, std::size_t bytes) {
    if (state_.load() == TransportState::closed) {
        return false;
    }
    if (!status.ok()) {
        const CloseCause cause = gf_closeCauseOfIo(status);
        close(cause.reason, cause.status, status.error);
        return false;
    }
    receive_.commit(bytes);
    // False once the transport is no longer connected, so the caller posts no further read.
    return takeOutMessages();
}

bool SimConnectTransport::takeOutMessages() {
    const std::optional<CloseCause> fault = receive_.takeOut(
        [this](std::span<const std::uint8_t> message) { messageReceived(message); });
    // A framing fault from the receive buffer closes the transport with its cause.
    if (fault) {
        close(fault->reason, fault->status);
        return false;
    }
    return state_.load() == TransportState::connected;
}

bool SimConnectTransport::onWriteCompleted(const platform::SocketResult& status,
                                           std::size_t bytes) {
    (void)bytes;
    if (state_.load() == TransportState::closed) {
        // A write ending after close still clears writeInFlight_ and wakes any waiter, so
        // waitSendListEmpty() and release() need not wait for the bound.
        std::lock_guard lock(ioMutex_);
        writeInFlight_ = false;
        ioCv_.notify_all();
        return false;
    }
    if (!status.ok()) {
        const CloseCause cause = gf_closeCauseOfIo(status);
        close(cause.reason, cause.status, status.error);
        std::lock_guard lock(ioMutex_);
        writeInFlight_ = false;
        return false;
    }
    std::lock_guard lock(ioMutex_);
    if (!sendList_.empty()) {
        // The check covers a list that was cleared meanwhile. writeInFlight_ stays set until
        // nextWrite() finds nothing left.
        sendList_.pop_front();
    }
    return true;
}

} // namespace sc
