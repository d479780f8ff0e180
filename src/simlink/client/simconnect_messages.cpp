/*
 * Holds the out-of-line reader of object-data messages: it reads the size-checked header, then
 * seven 32-bit fields, and leaves the rest to the datum cursor.
 */
#include "simlink/client/simconnect_messages.h"

#include <algorithm>

namespace sc::detail {

void throwSizeMismatch(std::size_t declared, std::size_t given) {
    // The larger size comes first: declared 48 and given 40 throw ByteReadError(48, 0, 40).
    throw ksb::ByteReadError(std::max(declared, given), 0, std::min(declared, given));
}

RecvObjectData readObjectDataChecked(std::span<const std::uint8_t> message) {
    RecvObjectData out;
    ksb::ByteCursor cursor = openMessage(message, out.header);
    out.requestId = cursor.u32();
    out.objectId = cursor.u32();
    out.definitionId = cursor.u32();
    out.flags = cursor.u32();
    out.entryNumber = cursor.u32();
    out.outOf = cursor.u32();
    out.datumCount = cursor.u32();
    out.data = DatumCursor(cursor.bytes(cursor.remaining()));
    return out;
}

} // namespace sc::detail
