#pragma once
// Readers of the received messages. Each takes one whole message as the dispatch callback gets
// it and throws ksb::ByteReadError when the size field differs from the bytes given or when a
// field lies past the message's end; nothing is read past the end. The caller picks the reader
// by the header's message id.
#include "core/byte_cursor.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace sc {

struct RecvHeader {
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    std::uint32_t id = 0;
};

struct RecvException {
    RecvHeader header;
    std::uint32_t exception = 0;
    std::uint32_t sendId = 0;
    std::uint32_t index = 0;
};

struct RecvOpen {
    RecvHeader header;
    std::string applicationName;
    std::uint32_t applicationVersionMajor = 0;
    std::uint32_t applicationVersionMinor = 0;
    std::uint32_t applicationBuildMajor = 0;
    std::uint32_t applicationBuildMinor = 0;
};

// Id 4.
struct RecvEvent {
    RecvHeader header;
    std::uint32_t groupId = 0;
    std::uint32_t eventId = 0;
    std::uint32_t data = 0;
};

// Id 5: the data is the object id.
struct RecvObjectAddRemove {
    RecvHeader header;
    std::uint32_t groupId = 0;
    std::uint32_t eventId = 0;
    std::uint32_t objectId = 0;
    std::uint32_t objectType = 0;
};

// Id 7.
struct RecvFrame {
    RecvHeader header;
    std::uint32_t groupId = 0;
    std::uint32_t eventId = 0;
    std::uint32_t data = 0;
    float frameRate = 0;
    float simulationRate = 0;
};

// The data of a definition (byte 40 to the message's end), read datum by datum in definition
// order. Strings are views into the message.
class DatumCursor {
public:
    DatumCursor() = default;
    explicit DatumCursor(std::span<const std::uint8_t> data) : cursor_(data) {}

    std::int64_t int64() { return cursor_.i64(); }
    double float64() { return cursor_.f64(); }
    // The next datums of fixed width (std::int64_t, double) in one read: one bounds check for
    // them all, then plain loads. Data too short for them is read datum by datum, so that it
    // fails with the error of the first datum that does not fit.
    template <class... Datum> std::tuple<Datum...> fixed() {
        static_assert((kEightBytes<Datum> && ...), "int64 and float64 datums only");
        constexpr std::size_t width = 8 * sizeof...(Datum);
        if (cursor_.remaining() < width) {
            // Braced initialisation reads in order.
            return std::tuple<Datum...>{next<Datum>(cursor_)...};
        }
        return loads<Datum...>(cursor_.bytes(width).data(), std::index_sequence_for<Datum...>{});
    }
    // 32 bytes: up to the first zero, the 32 bytes or the data's end, whichever comes first.
    std::string_view string32() { return cursor_.fixedString(32); }
    // Up to its zero or the data's end.
    std::string_view stringV() { return cursor_.zeroTerminatedString(); }

    std::size_t position() const { return cursor_.position(); }
    std::size_t remaining() const { return cursor_.remaining(); }
    bool atEnd() const { return cursor_.atEnd(); }

private:
    template <class Datum>
    static constexpr bool kEightBytes =
        std::is_same_v<Datum, std::int64_t> || std::is_same_v<Datum, double>;

    template <class... Datum, std::size_t... I>
    static std::tuple<Datum...> loads(const std::uint8_t* bytes, std::index_sequence<I...>) {
        return std::tuple<Datum...>{load<Datum>(bytes + 8 * I)...};
    }
    template <class Datum> static Datum load(const std::uint8_t* bytes) {
        if constexpr (std::endian::native == std::endian::little) {
            Datum value;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        } else {
            ksb::ByteCursor cursor(bytes, sizeof(Datum));
            return next<Datum>(cursor);
        }
    }
    template <class Datum> static Datum next(ksb::ByteCursor& cursor) {
        if constexpr (std::is_same_v<Datum, double>) {
            return cursor.f64();
        } else {
            return cursor.i64();
        }
    }

    ksb::ByteCursor cursor_;
};

// Ids 8 and 9.
struct RecvObjectData {
    RecvHeader header;
    std::uint32_t requestId = 0;
    std::uint32_t objectId = 0;
    std::uint32_t definitionId = 0;
    std::uint32_t flags = 0;
    std::uint32_t entryNumber = 0;
    std::uint32_t outOf = 0;
    std::uint32_t datumCount = 0;
    DatumCursor data;
};

inline constexpr std::size_t kObjectDataOffset = 40;

namespace detail {

// readObjectData field by field through the checked cursor; out of line, so that the common
// path stays small enough to inline.
RecvObjectData readObjectDataChecked(std::span<const std::uint8_t> message);

// Throws the ByteReadError of a size field that differs from the bytes given.
[[noreturn]] void throwSizeMismatch(std::size_t declared, std::size_t given);

// The cursor over the message after its checked header.
inline ksb::ByteCursor openMessage(std::span<const std::uint8_t> message, RecvHeader& header) {
    ksb::ByteCursor cursor(message);
    header.size = cursor.u32();
    header.version = cursor.u32();
    header.id = cursor.u32();
    if (header.size != message.size()) {
        throwSizeMismatch(header.size, message.size());
    }
    return cursor;
}

} // namespace detail

// The readers are inline: the reader thread runs them for every message.

// A size field other than the bytes given fails as "read past end: {larger} bytes at offset 0 of
// {smaller}".
inline RecvHeader readHeader(std::span<const std::uint8_t> message) {
    RecvHeader header;
    detail::openMessage(message, header);
    return header;
}

inline RecvException readException(std::span<const std::uint8_t> message) {
    RecvException out;
    ksb::ByteCursor cursor = detail::openMessage(message, out.header);
    out.exception = cursor.u32();
    out.sendId = cursor.u32();
    out.index = cursor.u32();
    return out;
}

inline RecvOpen readOpen(std::span<const std::uint8_t> message) {
    RecvOpen out;
    ksb::ByteCursor cursor = detail::openMessage(message, out.header);
    out.applicationName = std::string(cursor.fixedString(256));
    out.applicationVersionMajor = cursor.u32();
    out.applicationVersionMinor = cursor.u32();
    out.applicationBuildMajor = cursor.u32();
    out.applicationBuildMinor = cursor.u32();
    return out;
}

inline RecvEvent readEvent(std::span<const std::uint8_t> message) {
    RecvEvent out;
    ksb::ByteCursor cursor = detail::openMessage(message, out.header);
    out.groupId = cursor.u32();
    out.eventId = cursor.u32();
    out.data = cursor.u32();
    return out;
}

inline RecvObjectAddRemove readObjectAddRemove(std::span<const std::uint8_t> message) {
    RecvObjectAddRemove out;
    ksb::ByteCursor cursor = detail::openMessage(message, out.header);
    out.groupId = cursor.u32();
    out.eventId = cursor.u32();
    out.objectId = cursor.u32();
    out.objectType = cursor.u32();
    return out;
}

inline RecvFrame readFrame(std::span<const std::uint8_t> message) {
    RecvFrame out;
    ksb::ByteCursor cursor = detail::openMessage(message, out.header);
    out.groupId = cursor.u32();
    out.eventId = cursor.u32();
    out.data = cursor.u32();
    out.frameRate = cursor.f32();
    out.simulationRate = cursor.f32();
    return out;
}

inline RecvObjectData readObjectData(std::span<const std::uint8_t> message) {
    // The whole head in one bounds check, then plain loads: the reader thread takes thousands
    // of these a second. A shorter message takes the checked reads, for their exact errors.
    if constexpr (std::endian::native == std::endian::little) {
        if (message.size() >= kObjectDataOffset) {
            std::uint32_t head[kObjectDataOffset / 4];
            std::memcpy(head, message.data(), sizeof head);
            if (head[0] != message.size()) {
                detail::throwSizeMismatch(head[0], message.size());
            }
            RecvObjectData out;
            out.header = RecvHeader{head[0], head[1], head[2]};
            out.requestId = head[3];
            out.objectId = head[4];
            out.definitionId = head[5];
            out.flags = head[6];
            out.entryNumber = head[7];
            out.outOf = head[8];
            out.datumCount = head[9];
            out.data = DatumCursor(message.subspan(kObjectDataOffset));
            return out;
        }
    }
    return detail::readObjectDataChecked(message);
}

} // namespace sc
