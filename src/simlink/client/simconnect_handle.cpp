/*
 * Extends the transport with a client handle. Messages the transport delivers are copied into a
 * bounded queue, and dispatch drains that queue into the client's callback. Outgoing packets are
 * reserved in a fixed staging array, filled by the encoders and sent by flush as one buffer. The
 * received queue and drop count are guarded by receivedMutex_, while the staging area and send ids
 * are guarded by the process-wide SimConnectPacketLock. Each arrival, and each close with a
 * reason, sets the notify event when one is set.
 */
#include "simlink/client/simconnect_handle.h"

#include "simlink/client/simconnect_globals.h"

#include <cstring>

// Linking at construction is what lets gf_handleCount see this handle until it is unlinked.
SimConnectHandle::SimConnectHandle() {
    sc::gf_linkHandle(this);
}

SimConnectHandle::~SimConnectHandle() {
    (void)release();
    sc::gf_unlinkHandle(this);
}

void SimConnectHandle::onConnected() {
    SimConnectTransport::reset();
    // The no-delay option is applied only when configured and only to a valid socket transport; a
    // pipe transport skips it.
    if (disableNagle() && kind() == sc::TransportKind::socket && socket().valid()) {
        // A socket without the option still works; Nagle only delays.
        ownSocket().setNoDelay(true);
    }
    // Connected is set last, after the base reset and the socket option have both been done.
    setState(sc::TransportState::connected);
}

void SimConnectHandle::onClosed(ScCloseReason reason, ScResult status, int error) {
    SimConnectTransport::close(reason, status, error);
    // A close with reason none, as SimConnect_Close passes, wakes nobody; any other reason sets
    // the event so a waiting client sees the closure.
    if (reason != ScCloseReason::none) {
        // The notify window has no message loop here; only the event wakes the client.
        if (platform::Event* event = event_.load()) {
            event->set();
        }
    }
}

void SimConnectHandle::onMessage(std::span<const std::uint8_t> message) {
    // The bytes are copied before the lock is taken, so the queue owns its entries apart from the
    // span's storage and the allocation happens outside the lock.
    std::vector<std::uint8_t> entry(message.begin(), message.end());
    {
        std::lock_guard lock(receivedMutex_);
        // At 4096 queued entries the oldest message is dropped and counted, so a client that never
        // dispatches still has bounded memory; the 4097th arrival evicts the first.
        if (received_.size() >= sc::kReceivedListLimit) {
            received_.pop_front();
            ++dropped_;
        }
        received_.push_back(std::move(entry));
    }
    // The event is set after the lock is released, once per arrival.
    if (platform::Event* event = event_.load()) {
        event->set();
    }
}

void SimConnectHandle::setNotify(void* window, std::uint32_t userMessage, platform::Event* event) {
    window_ = window;
    userMessage_ = userMessage;
    event_ = event;
}

ScResult SimConnectHandle::dispatch(DispatchProc callback, void* context) {
    // A null callback keeps the stored one, while the context is always replaced, even by null.
    if (callback != nullptr) {
        callback_ = callback;
    }
    context_ = context;
    if (callback_ == nullptr) {
        return kScFail;
    }
    while (true) {
        std::vector<std::uint8_t> message;
        {
            std::lock_guard lock(receivedMutex_);
            // Each message is popped under the lock and handed out after it is released, so the
            // callback may call receivedCount or discardReceived without deadlocking on the
            // non-recursive mutex; messages that arrive meanwhile are handed out in the same call.
            if (received_.empty()) {
                break;
            }
            message = std::move(received_.front());
            received_.pop_front();
        }
        // A message shorter than 12 bytes is dropped without reaching the callback.
        if (message.size() >= sc::kShortestDispatched) {
            callback_(message.data(), static_cast<std::uint32_t>(message.size()), context_);
        }
    }
    connectingHook();
    // A recorded transport failure is returned only after all queued messages have been handed
    // out.
    if (failed()) {
        return failure().status;
    }
    return kScOk;
}

ScResult SimConnectHandle::reserve(std::uint64_t size, std::uint8_t*& packet) {
    std::lock_guard lock(sc::SimConnectPacketLock);
    connectingHook();
    if (failed()) {
        return failure().status;
    }
    // Comparing against the free space rather than cursor plus size keeps a huge 64-bit size from
    // wrapping; with cursor 41000 of 41088, a 100-byte packet fails.
    if (size > staging_.size() - stagingCursor_) {
        return kScFail;
    }
    packet = staging_.data() + stagingCursor_;
    std::memset(packet, 0, size);
    stagingCursor_ += size;
    // The previous id is kept for giveBack, and the counter skips zero, so 0xFFFFFFFF is followed
    // by 1.
    sendIdBeforeReserve_ = sendId_;
    if (++sendId_ == 0) {
        sendId_ = 1;
    }
    // The send id fills bytes 12 to 15, least significant byte first.
    packet[12] = static_cast<std::uint8_t>(sendId_);
    packet[13] = static_cast<std::uint8_t>(sendId_ >> 8);
    packet[14] = static_cast<std::uint8_t>(sendId_ >> 16);
    packet[15] = static_cast<std::uint8_t>(sendId_ >> 24);
    return kScOk;
}

void SimConnectHandle::giveBack(std::size_t size) {
    std::lock_guard lock(sc::SimConnectPacketLock);
    // Only the most recent reservation can be undone; its bytes are zeroed again.
    stagingCursor_ -= size;
    std::memset(staging_.data() + stagingCursor_, 0, size);
    sendId_ = sendIdBeforeReserve_;
}

bool SimConnectHandle::flush() {
    std::lock_guard lock(sc::SimConnectPacketLock);
    // With nothing staged, the result only reflects whether the transport is connected.
    if (stagingCursor_ == 0) {
        return state() == sc::TransportState::connected;
    }
    bool sent = false;
    try {
        auto buffer = std::make_shared<sc::SendBuffer>();
        buffer->bytes.assign(staging_.begin(), staging_.begin() + stagingCursor_);
        buffer->transportId = transportId();
        sent = send(std::move(buffer));
    } catch (const std::bad_alloc&) {
        sent = false;
    }
    // The area is zeroed and rewound whether or not the send succeeded, so a failed flush discards
    // everything staged.
    std::memset(staging_.data(), 0, stagingCursor_);
    stagingCursor_ = 0;
    return sent;
}

std::uint32_t SimConnectHandle::lastSendId() const {
    std::lock_guard lock(sc::SimConnectPacketLock);
    return sendId_;
}

void SimConnectHandle::setLastSendId(std::uint32_t sendId) {
    std::lock_guard lock(sc::SimConnectPacketLock);
    sendId_ = sendId;
}

void SimConnectHandle::discardReceived() {
    std::lock_guard lock(receivedMutex_);
    received_.clear();
}

std::size_t SimConnectHandle::receivedCount() const {
    std::lock_guard lock(receivedMutex_);
    return received_.size();
}

std::uint64_t SimConnectHandle::droppedMessages() const {
    std::lock_guard lock(receivedMutex_);
    return dropped_;
}

namespace sc {

void gf_freeHandle(SimConnectHandle* handle) {
    // The destructor releases and unlinks; a completion still inside the transport would touch
    // freed memory, so such a handle is only unlinked and stays allocated.
    if (handle->release()) {
        delete handle;
    } else {
        gf_unlinkHandle(handle);
    }
}

void gf_releaseHandle(SimConnectHandle* handle) {
    gf_freeHandle(handle);
    // When no handle remains, the sockets-started flag is cleared.
    if (gf_handleCount() == 0) {
        gf_clearSocketsStarted();
    }
}

ConnectionFailure connectionFailure(const SimConnectHandle* handle) {
    // A null handle yields a default-constructed failure, just as droppedMessages yields 0.
    return handle != nullptr ? handle->failure() : ConnectionFailure{};
}

std::uint64_t droppedMessages(const SimConnectHandle* handle) {
    return handle != nullptr ? handle->droppedMessages() : 0;
}

} // namespace sc
