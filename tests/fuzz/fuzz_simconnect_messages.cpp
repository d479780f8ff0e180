// The client's framing and message readers on arbitrary bytes: one piece and small pieces must
// give the same messages and the same close cause, and every reader either reads a message or
// refuses it with ByteReadError, never reading past its end.
#include "core/byte_cursor.h"
#include "simlink/client/receive_buffer.h"
#include "simlink/client/simconnect.h"
#include "simlink/client/simconnect_messages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace {

// Aborts so that the fuzzer records a broken check as a crash.
void lf_check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// What one way of feeding produced: the complete messages in order, and the close cause, if any,
// that stopped it.
struct Outcome {
    std::vector<std::vector<std::uint8_t>> messages;
    std::optional<sc::CloseCause> fault;
};

// Pieces of 1 to 16 bytes in a pattern the seed picks; seed 0 feeds everything at once.
Outcome lf_feed(std::span<const std::uint8_t> stream, std::uint8_t seed) {
    sc::ReceiveBuffer buffer;
    Outcome out;
    const auto sink = [&](std::span<const std::uint8_t> m) {
        out.messages.emplace_back(m.begin(), m.end());
    };
    std::size_t offset = 0;
    std::size_t piece = 0;
    // Feeding stops at the first close cause, so bytes after a fault are never fed.
    while (offset < stream.size() && !out.fault) {
        const std::span<std::uint8_t> space = buffer.freeSpace();
        // The buffer must always offer free space while it has not faulted; otherwise the loop
        // could not make progress.
        lf_check(!space.empty());
        // With a nonzero seed, piece sizes follow 1 + (seed·7 + piece·13) mod 16. For example,
        // seed 3 gives 6 bytes, then 3.
        std::size_t count = std::min(space.size(), stream.size() - offset);
        if (seed != 0) {
            count = std::min<std::size_t>(count, 1 + (seed * 7 + piece++ * 13) % 16);
        }
        std::memcpy(space.data(), stream.data() + offset, count);
        buffer.commit(count);
        offset += count;
        // Takes out every complete message after each commit, so messages split across pieces are
        // put together before comparison.
        out.fault = buffer.takeOut(sink);
    }
    return out;
}

// Two bits of the pattern pick each datum's reader, cycling every 16 datums. A short datum ends
// the loop by throwing ByteReadError.
void lf_readDatums(sc::DatumCursor data, std::uint32_t pattern) {
    // The top bit reads three datums together first, as the session's readers do.
    if ((pattern >> 31) != 0) {
        data.fixed<std::int64_t, double, double>();
        // Three 8-byte datums read together must leave the cursor at 24.
        lf_check(data.position() == 24);
    }
    for (std::uint32_t i = 0; !data.atEnd(); ++i) {
        const std::size_t before = data.position();
        switch ((pattern >> (2 * (i % 16))) & 3) {
        case 0:
            data.int64();
            break;
        case 1:
            data.float64();
            break;
        case 2:
            data.string32();
            break;
        default:
            data.stringV();
            break;
        }
        // Every read must advance the cursor, so the loop cannot spin at one position.
        lf_check(data.position() > before);
    }
}

void lf_read(std::span<const std::uint8_t> message) {
    try {
        const sc::RecvHeader header = sc::readHeader(message);
        // Framing must hand out each message cut exactly to the size its header states.
        lf_check(header.size == message.size());
        switch (header.id) {
        case SIMCONNECT_RECV_ID_EXCEPTION:
            sc::readException(message);
            break;
        case SIMCONNECT_RECV_ID_OPEN:
            lf_check(sc::readOpen(message).applicationName.size() <= 256);
            break;
        case SIMCONNECT_RECV_ID_EVENT:
            sc::readEvent(message);
            break;
        case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE:
            sc::readObjectAddRemove(message);
            break;
        case SIMCONNECT_RECV_ID_EVENT_FRAME:
            sc::readFrame(message);
            break;
        case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
        case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE: {
            const sc::RecvObjectData data = sc::readObjectData(message);
            lf_check(data.data.remaining() == message.size() - sc::kObjectDataOffset);
            // The two ids are XORed into the pattern so that the message's own bytes steer which
            // readers are tried.
            lf_readDatums(data.data, data.requestId ^ data.definitionId);
            break;
        }
        default:
            break;
        }
    } catch (const ksb::ByteReadError& e) {
        // A refusal must report an offset within the message, never past its end.
        lf_check(e.offset() <= e.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte only seeds the piece sizes; the rest is the stream.
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    const Outcome whole = lf_feed(stream, 0);
    // "| 1" makes the seed odd and so never 0, which guarantees that this second feed really is
    // fed in pieces.
    const Outcome pieces = lf_feed(stream, static_cast<std::uint8_t>(data[0] | 1));
    lf_check(whole.messages == pieces.messages);
    lf_check(whole.fault.has_value() == pieces.fault.has_value());
    if (whole.fault) {
        lf_check(whole.fault->reason == pieces.fault->reason &&
                 whole.fault->status == pieces.fault->status);
    }
    // Reading the whole feed's messages is enough, since both feeds were just shown to give the
    // same ones.
    for (const auto& message : whole.messages) {
        lf_read(message);
    }
    return 0;
}
