/*
 * Creates the receive buffer at one growth step and clears it for a new connection. makeRoom runs
 * only when the inline framing in takeOut leaves unread data that reaches the buffer's end.
 */
#include "simlink/client/receive_buffer.h"

#include <cstring>
#include <new>

namespace sc {

ReceiveBuffer::ReceiveBuffer(std::uint32_t maxReceiveSize)
    : buffer_(kReceiveBufferStep), maxReceiveSize_(maxReceiveSize) {}

std::optional<CloseCause> ReceiveBuffer::makeRoom() {
    if (read_ > 0) {
        // Example: read_ 100 and write_ 2048 move 1948 bytes to the front and leave write_ at
        // 1948. Growth only happens when read_ is 0, meaning one unfinished message fills the
        // whole buffer.
        std::memmove(buffer_.data(), buffer_.data() + read_, write_ - read_);
        write_ -= read_;
        read_ = 0;
    } else if (buffer_.size() < kReceiveBufferLimit) {
        try {
            buffer_.resize(buffer_.size() + kReceiveBufferStep);
        } catch (const std::bad_alloc&) {
            return CloseCause{ScCloseReason::outOfMemory, kScOutOfMemory};
        }
    } else {
        // Only a limit above the buffer's own allows a message that cannot fit.
        return CloseCause{ScCloseReason::messageTooLarge, kScAbort};
    }
    return std::nullopt;
}

void ReceiveBuffer::reset() {
    read_ = 0;
    write_ = 0;
    skippingZeros_ = false;
}

} // namespace sc
