/*
 * Checks the readers that decode received message bytes into typed records. lf_readerCases builds
 * one message per type with MessageBuilder, each paired with a checking lambda and the fixed
 * fields its reader reads. The tests run these on full messages, on truncated copies whose size
 * field still names the full length, and on truncated copies whose size field is patched to match.
 * They also run them with mismatched size fields, comparing the exact ByteReadError text each
 * time. Two more tests walk the object-data cursor over short data and compare reading datums
 * together with reading them one by one.
 */
#include "message_fixtures.h"
#include "simlink/client/simconnect.h"
#include "simlink/client/simconnect_messages.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace {

using sctest::Bytes;
using sctest::MessageBuilder;

// A field a reader reads: strings are clipped at the message's end and never refused.
struct Field {
    // Byte offset from the message start; the 12-byte header comes first, so fields start at 12.
    std::size_t offset;
    // Width in bytes; a prefix ending inside a non-text field makes the reader refuse a read of
    // exactly this width.
    std::size_t width;
    // Text fields are skipped when finding the first refused field, because their reader clips
    // them at the message end instead.
    bool text = false;
};

struct ReaderCase {
    const char* name;
    Bytes message;
    // Runs the matching reader and checks the decoded values; a ByteReadError thrown on short
    // input escapes it so that lf_readError can capture the text.
    std::function<void(std::span<const std::uint8_t>)> readAndCheck;
    // Fixed fields in increasing offset order; the last one's end bounds the consistent-prefix
    // test, and an empty list leaves the case out of it.
    std::vector<Field> fields;
};

// Four-byte fields from `from` up to but not including `to`; e.g. (12, 24) gives offsets 12, 16
// and 20.
std::vector<Field> lf_u32s(std::size_t from, std::size_t to) {
    std::vector<Field> fields;
    for (std::size_t offset = from; offset < to; offset += 4) {
        fields.push_back({offset, 4});
    }
    return fields;
}

std::vector<ReaderCase> lf_readerCases() {
    // Exactly 256 characters fill the 256-byte name field with no terminator, so the reader must
    // stop at the field width.
    const std::string longName(256, 'P'); // fills its field: no terminator
    // The name covers bytes 12 to 267, followed by four u32 fields at 268, 272, 276 and 280.
    std::vector<Field> openFields = {{12, 256, true}};
    for (const Field& f : lf_u32s(268, 284)) {
        openFields.push_back(f);
    }
    return {
        {"exception", MessageBuilder(1).u32(22).u32(0x1234).u32(3).build(),
         [](auto m) {
             const sc::RecvException e = sc::readException(m);
             EXPECT_EQ(e.header.id, 1u);
             EXPECT_EQ(e.exception, 22u);
             EXPECT_EQ(e.sendId, 0x1234u);
             EXPECT_EQ(e.index, 3u);
         },
         lf_u32s(12, 24)},
        {"open, name filling its field",
         MessageBuilder(2).text(longName, 256).u32(5).u32(1).u32(12).u32(34).build(),
         [longName](auto m) {
             const sc::RecvOpen o = sc::readOpen(m);
             EXPECT_EQ(o.header.id, 2u);
             EXPECT_EQ(o.applicationName, longName);
             EXPECT_EQ(o.applicationVersionMajor, 5u);
             EXPECT_EQ(o.applicationVersionMinor, 1u);
             EXPECT_EQ(o.applicationBuildMajor, 12u);
             EXPECT_EQ(o.applicationBuildMinor, 34u);
         },
         openFields},
        {"open with fields beyond those read",
         MessageBuilder(2)
             .text("Lockheed Martin\xAE Prepar3D\xAE v5", 256)
             .u32(5)
             .u32(3)
             .u32(28)
             .u32(38585)
             .u32(4)
             .u32(0)
             .build(),
         [](auto m) {
             // The two u32 values built after the build numbers are not read, so the reader
             // accepts a message longer than the fields it reads.
             const sc::RecvOpen o = sc::readOpen(m);
             EXPECT_EQ(o.applicationName, "Lockheed Martin\xAE Prepar3D\xAE v5");
             EXPECT_EQ(o.applicationBuildMinor, 38585u);
         },
         openFields},
        {"quit",
         MessageBuilder(3).build(),
         [](auto m) { EXPECT_EQ(sc::readHeader(m).id, 3u); },
         {}},
        {"system event", MessageBuilder(4).u32(0xFFFFFFFF).u32(11).u32(1).build(),
         [](auto m) {
             const sc::RecvEvent e = sc::readEvent(m);
             EXPECT_EQ(e.header.size, 24u);
             EXPECT_EQ(e.header.version, 4u);
             EXPECT_EQ(e.groupId, 0xFFFFFFFFu);
             EXPECT_EQ(e.eventId, 11u);
             EXPECT_EQ(e.data, 1u);
         },
         lf_u32s(12, 24)},
        {"object added", MessageBuilder(5).u32(0xFFFFFFFF).u32(12).u32(987654).u32(2).build(),
         [](auto m) {
             const sc::RecvObjectAddRemove a = sc::readObjectAddRemove(m);
             EXPECT_EQ(a.eventId, 12u);
             EXPECT_EQ(a.objectId, 987654u);
             EXPECT_EQ(a.objectType, 2u);
         },
         lf_u32s(12, 28)},
        {"file name event",
         MessageBuilder(6).u32(0).text("flight.fxml", 260).build(),
         [](auto m) { EXPECT_EQ(sc::readHeader(m).id, 6u); },
         {}},
        {"frame", MessageBuilder(7).u32(1).u32(14).u32(0).f32(29.5f).f32(2.0f).build(),
         [](auto m) {
             // The frame's fields run from 12 to 32: three u32 values, then the two floats at 24
             // and 28.
             const sc::RecvFrame f = sc::readFrame(m);
             EXPECT_EQ(f.eventId, 14u);
             EXPECT_EQ(f.frameRate, 29.5f);
             EXPECT_EQ(f.simulationRate, 2.0f);
         },
         lf_u32s(12, 32)},
        {"object data",
         MessageBuilder(8).u32(1).u32(0).u32(403).u32(0).u32(0).u32(0).u32(1).f64(51.5).build(),
         [](auto m) {
             // The seven u32 fields end at byte 40; the 8-byte float64 after them belongs to the
             // data cursor, not to the field list.
             sc::RecvObjectData d = sc::readObjectData(m);
             EXPECT_EQ(d.header.id, 8u);
             EXPECT_EQ(d.definitionId, 403u);
             EXPECT_EQ(d.datumCount, 1u);
             EXPECT_EQ(d.data.remaining(), 8u);
             EXPECT_EQ(d.data.float64(), 51.5);
             EXPECT_TRUE(d.data.atEnd());
         },
         lf_u32s(12, 40)},
        {"object data by type", sctest::lf_objectDataMessage(7, 4242),
         [](auto m) {
             // The fixture's four datums are read in order: an int64, a float64, a 32-byte string
             // and a variable-length string, after which the cursor is at its end.
             sc::RecvObjectData d = sc::readObjectData(m);
             EXPECT_EQ(d.header.id, 9u);
             EXPECT_EQ(d.requestId, 7u);
             EXPECT_EQ(d.objectId, 4242u);
             EXPECT_EQ(d.definitionId, 405u);
             EXPECT_EQ(d.entryNumber, 1u);
             EXPECT_EQ(d.outOf, 3u);
             EXPECT_EQ(d.datumCount, 4u);
             EXPECT_EQ(d.data.int64(), -2);
             EXPECT_EQ(d.data.float64(), 1234.5);
             EXPECT_EQ(d.data.string32(), "Boeing 737-800");
             EXPECT_EQ(d.data.stringV(), "N1234");
             EXPECT_TRUE(d.data.atEnd());
         },
         lf_u32s(12, 40)},
        {"not used, id 12",
         MessageBuilder(12).u32(1).build(),
         [](auto m) { EXPECT_EQ(sc::readHeader(m).id, 12u); },
         {}},
    };
}

// Returns the ByteReadError text, or "no error" if read finishes; any other exception propagates
// and fails the test.
std::string lf_readError(const std::function<void()>& read) {
    try {
        read();
    } catch (const ksb::ByteReadError& e) {
        return e.what();
    }
    return "no error";
}

TEST(MessageReaderTest, FixturesGiveTheirFields) {
    for (const ReaderCase& c : lf_readerCases()) {
        SCOPED_TRACE(c.name);
        c.readAndCheck(c.message);
    }
}

// Every prefix of every fixture, as the framing could never deliver it: the size field then
// names more bytes than were given.
TEST(MessageReaderTest, EveryPrefixIsRefusedWithItsOffset) {
    // The size field in these prefixes still names the full length, so the header check refuses
    // every prefix before any field is read.
    for (const ReaderCase& c : lf_readerCases()) {
        SCOPED_TRACE(c.name);
        const std::size_t full = c.message.size();
        for (std::size_t length = 0; length < full; ++length) {
            SCOPED_TRACE(length);
            // A copy of exactly the prefix, so the address sanitizer sees any read beyond it.
            const Bytes prefix(c.message.begin(), c.message.begin() + length);
            std::string expected;
            // Below 12 bytes the header cannot be read, and the first u32 not wholly present is
            // refused, at offset length / 4 * 4, e.g. length 7 gives "4 bytes at offset 4 of 7".
            // From 12 on, the size field is readable and names the full size, e.g. a 24-byte event
            // cut to 15 gives "24 bytes at offset 0 of 15".
            if (length < 12) {
                const std::size_t offset = length / 4 * 4;
                expected = fmt::format("read past end: 4 bytes at offset {} of {}", offset, length);
            } else {
                expected = fmt::format("read past end: {} bytes at offset 0 of {}", full, length);
            }
            EXPECT_EQ(lf_readError([&] { c.readAndCheck(prefix); }), expected);
        }
    }
}

// Every prefix whose size field says what was given: the first field past the end is refused;
// text fields end at the message's end instead.
TEST(MessageReaderTest, ConsistentPrefixesAreRefusedAtTheirFirstMissingField) {
    for (const ReaderCase& c : lf_readerCases()) {
        SCOPED_TRACE(c.name);
        if (c.fields.empty()) {
            continue;
        }
        const std::size_t lastEnd = c.fields.back().offset + c.fields.back().width;
        // Prefixes start at 12 because a shorter one cannot hold the size field that is patched
        // below.
        for (std::size_t length = 12; length < lastEnd; ++length) {
            SCOPED_TRACE(length);
            Bytes prefix(c.message.begin(), c.message.begin() + length);
            // Writes the length little-endian into bytes 0 to 3, so the size check passes and only
            // field reads can fail.
            for (int i = 0; i < 4; ++i) {
                prefix[i] = static_cast<std::uint8_t>(length >> (8 * i));
            }
            std::string expected = "no error";
            // The expected error is the first non-text field not wholly inside the prefix, with
            // its offset clamped to the length. For example, an open message cut to 100 bytes has
            // its name clipped, and the u32 at 268 is refused as "4 bytes at offset 100 of 100".
            for (const Field& field : c.fields) {
                if (!field.text && field.offset + field.width > length) {
                    expected = fmt::format("read past end: {} bytes at offset {} of {}",
                                           field.width, std::min(field.offset, length), length);
                    break;
                }
            }
            const std::string got = lf_readError([&] {
                // Dispatches on the id byte of the full message; ids 8 and 9 go to readObjectData
                // through the default branch.
                switch (c.message[8]) {
                case 1:
                    sc::readException(prefix);
                    break;
                case 2:
                    sc::readOpen(prefix);
                    break;
                case 4:
                    sc::readEvent(prefix);
                    break;
                case 5:
                    sc::readObjectAddRemove(prefix);
                    break;
                case 7:
                    sc::readFrame(prefix);
                    break;
                default:
                    sc::readObjectData(prefix);
                    break;
                }
            });
            EXPECT_EQ(got, expected);
        }
    }
}

// The size field must equal the byte count in both directions. The error names the larger of the
// two as the bytes wanted and the smaller as the length. For example, field 20 on 24 bytes gives
// "24 bytes at offset 0 of 20", and field 0 on 12 bytes gives "12 bytes at offset 0 of 0".
TEST(MessageReaderTest, SizeFieldMustMatchTheBytesGiven) {
    struct Case {
        const char* name;
        Bytes message;
        std::string error;
    };
    const Case cases[] = {
        {"size field larger", MessageBuilder(4).u32(1).u32(2).u32(3).sizeField(28).build(),
         "read past end: 28 bytes at offset 0 of 24"},
        {"size field smaller", MessageBuilder(4).u32(1).u32(2).u32(3).sizeField(20).build(),
         "read past end: 24 bytes at offset 0 of 20"},
        {"size field far too large", MessageBuilder(3).sizeField(0xFFFFFFFF).build(),
         "read past end: 4294967295 bytes at offset 0 of 12"},
        {"size 0", MessageBuilder(3).sizeField(0).build(),
         "read past end: 12 bytes at offset 0 of 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is checked before any field, so the event reader and the bare header reader
        // give the same text.
        EXPECT_EQ(lf_readError([&] { sc::readEvent(c.message); }), c.error);
        EXPECT_EQ(lf_readError([&] { sc::readHeader(c.message); }), c.error);
    }
}

// The data cursor ends where the message ends: strings are cut there, numbers refused.
TEST(MessageReaderTest, DatumReadsStopAtTheMessageEnd) {
    // After byte 40 the data holds an int64 (-2), a float64 (1234.5), a 32-byte string of 'T' and
    // the variable string "ATC-ID".
    const Bytes full = sctest::lf_objectDataMessage(1, 2, std::string(32, 'T'), "ATC-ID");
    const std::size_t dataEnd = full.size();
    // Each length is patched into the size field, so the record is always read and only the
    // cursor's datum reads can fall short.
    for (std::size_t length = 40; length <= dataEnd; ++length) {
        SCOPED_TRACE(length);
        Bytes prefix(full.begin(), full.begin() + length);
        for (int i = 0; i < 4; ++i) {
            prefix[i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
        sc::RecvObjectData d = sc::readObjectData(prefix);
        // Bytes left for datums; cursor offsets in the errors count from the data start, not from
        // the message start.
        const std::size_t data = length - 40;
        EXPECT_EQ(d.data.remaining(), data);
        // Numbers are refused whole, e.g. 5 data bytes gives "8 bytes at offset 0 of 5", while the
        // strings below are cut at the end.
        if (data < 8) {
            EXPECT_EQ(lf_readError([&] { d.data.int64(); }),
                      fmt::format("read past end: 8 bytes at offset 0 of {}", data));
            continue;
        }
        EXPECT_EQ(d.data.int64(), -2);
        if (data < 16) {
            EXPECT_EQ(lf_readError([&] { d.data.float64(); }),
                      fmt::format("read past end: 8 bytes at offset 8 of {}", data));
            continue;
        }
        EXPECT_EQ(d.data.float64(), 1234.5);
        // The fixed string fills its 32 bytes without a terminator.
        EXPECT_EQ(d.data.string32(), std::string(std::min<std::size_t>(32, data - 16), 'T'));
        // The variable string's characters start at data offset 48 (16 + 32), so e.g. 51 data
        // bytes give "ATC".
        const std::size_t atc = data > 48 ? data - 48 : 0;
        EXPECT_EQ(d.data.stringV(), std::string("ATC-ID").substr(0, std::min<std::size_t>(atc, 6)));
        EXPECT_TRUE(d.data.atEnd());
        // At the end, a further number is refused at an offset equal to the data length.
        EXPECT_EQ(lf_readError([&] { d.data.float64(); }),
                  fmt::format("read past end: 8 bytes at offset {} of {}", data, data));
    }
}

// Datums read together are read with one check, and a short message is refused exactly as the
// datum-by-datum reads refuse it.
TEST(MessageReaderTest, DatumsReadTogetherFailAsReadOneByOne) {
    const Bytes full = sctest::lf_objectDataMessage(1, 2, std::string(32, 'T'), "ATC-ID");
    // Lengths 40 to 64 give 0 to 24 data bytes, covering both fixed datums (16 bytes) and the
    // start of the string.
    for (std::size_t length = 40; length <= 40 + 24; ++length) {
        SCOPED_TRACE(length);
        Bytes prefix(full.begin(), full.begin() + length);
        for (int i = 0; i < 4; ++i) {
            prefix[i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
        // Two cursors over the same prefix, so each way of reading starts at position 0.
        sc::RecvObjectData together = sc::readObjectData(prefix);
        sc::RecvObjectData single = sc::readObjectData(prefix);
        const std::size_t data = length - 40;
        // Below 16 data bytes the one-by-one reads fail at whichever datum runs out first, e.g. at
        // 10 bytes the float64 at offset 8; fixed<> must give that same text.
        if (data < 16) {
            const std::string oneByOne = lf_readError([&] {
                single.data.int64();
                single.data.float64();
            });
            EXPECT_EQ(lf_readError([&] { together.data.fixed<std::int64_t, double>(); }), oneByOne);
            EXPECT_NE(oneByOne, "no error");
            continue;
        }
        const auto [id, value] = together.data.fixed<std::int64_t, double>();
        EXPECT_EQ(id, -2);
        EXPECT_EQ(value, 1234.5);
        // fixed<> advances by the sum of its types' sizes, 8 + 8, so the string read after it
        // starts at 16.
        EXPECT_EQ(together.data.position(), 16u);
        EXPECT_EQ(together.data.string32(), std::string(std::min<std::size_t>(32, data - 16), 'T'));
    }
}

} // namespace
