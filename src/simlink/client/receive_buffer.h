#pragma once
// The receive buffer and the framing of received messages, without threads: the reader thread,
// the tests and the fuzz target drive the same code.
#include "simlink/client/simconnect.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace sc {

inline constexpr std::uint32_t kDefaultMaxReceiveSize = 41088;
inline constexpr std::size_t kReceiveBufferStep = 2048;
inline constexpr std::size_t kReceiveBufferLimit = 1048576;

// Why a connection ends, and the status later calls report.
struct CloseCause {
    ScCloseReason reason = ScCloseReason::none;
    ScResult status = kScOk;
};

class ReceiveBuffer {
public:
    explicit ReceiveBuffer(std::uint32_t maxReceiveSize = kDefaultMaxReceiveSize);

    // Where the next read goes; never empty after a takeOut that found no fault.
    std::span<std::uint8_t> freeSpace() { return std::span<std::uint8_t>(buffer_).subspan(write_); }
    // count bytes were written at the start of freeSpace().
    void commit(std::size_t count) {
        assert(count <= buffer_.size() - write_);
        write_ += count;
    }
    // Hands every whole message to the sink, a callable taking std::span<const std::uint8_t>, in
    // arrival order (the span lives for the call only), then makes room for the next read. A
    // fault gives its close cause; a sink that throws std::bad_alloc counts as out of memory.
    // A template, so that the per-message path inlines into the reader.
    template <class Sink> std::optional<CloseCause> takeOut(Sink&& sink) {
        // Positions, the limit and the skip flag in locals: a sink that may alias them would
        // reload them for every message. The next message is found through a pointer, not an
        // index: one add less on the chain from one size field to the next.
        const std::uint8_t* const data = buffer_.data();
        const std::uint8_t* const end = data + write_;
        const std::uint32_t maxReceiveSize = maxReceiveSize_;
        const std::uint8_t* head = data + read_;
        bool skipping = skippingZeros_;
        std::optional<CloseCause> fault;
        while (true) {
            if (skipping) {
                while (head < end && *head == 0) {
                    ++head;
                }
                if (head == end) {
                    break;
                }
                skipping = false;
            }
            const auto unread = static_cast<std::size_t>(end - head);
            if (unread < 4) {
                break;
            }
            const std::uint32_t size = static_cast<std::uint32_t>(head[0]) |
                                       static_cast<std::uint32_t>(head[1]) << 8 |
                                       static_cast<std::uint32_t>(head[2]) << 16 |
                                       static_cast<std::uint32_t>(head[3]) << 24;
            if (size > maxReceiveSize) {
                fault = CloseCause{ScCloseReason::messageTooLarge, kScAbort};
                break;
            }
            if (size == 0) {
                skipping = true;
                continue;
            }
            if (size < 4) {
                fault = CloseCause{ScCloseReason::malformedSize, kScAbort};
                break;
            }
            if (unread < size) {
                break;
            }
            try {
                sink(std::span<const std::uint8_t>(head, size));
            } catch (const std::bad_alloc&) {
                fault = CloseCause{ScCloseReason::outOfMemory, kScOutOfMemory};
                break;
            }
            head += size;
        }
        const auto read = static_cast<std::size_t>(head - data);
        const std::size_t write = write_;
        read_ = read;
        skippingZeros_ = skipping;
        if (fault) {
            return fault;
        }
        if (read == write) {
            read_ = 0;
            write_ = 0;
            return std::nullopt;
        }
        if (write < buffer_.size()) {
            return std::nullopt;
        }
        return makeRoom();
    }
    // Empty again, as at a new connection.
    void reset();

    std::size_t capacity() const { return buffer_.size(); }
    std::size_t unread() const { return write_ - read_; }
    std::uint32_t maxReceiveSize() const { return maxReceiveSize_; }

private:
    // The data reached the buffer's end: moves the unread bytes to the start or grows it.
    std::optional<CloseCause> makeRoom();

    std::vector<std::uint8_t> buffer_;
    std::size_t read_ = 0;
    std::size_t write_ = 0;
    std::uint32_t maxReceiveSize_;
    // A size of 0 skips zero bytes until a non-zero one, also across reads.
    bool skippingZeros_ = false;
};

} // namespace sc
