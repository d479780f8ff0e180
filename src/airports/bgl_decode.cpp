// The BGL file walk and the quick check that decides whether a file gets a worker.
#include "airports/bgl_decode.h"

#include "core/worker_throttle.h"
#include "platform/file_read.h"
#include "platform/per_thread.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The section table starts right after the 56-byte header, 20 bytes per entry; the walk also
// requires the header's own size word to be 56.
constexpr std::size_t kHeaderBytes = 56;
constexpr std::size_t kSectionEntryBytes = 20;
// The quick check refuses files under 15 bytes, while the walk refuses files under 15 words, that
// is 60 bytes.
constexpr std::size_t kMinimumQuickCheckBytes = 15;
constexpr std::size_t kMinimumWords = 15;
constexpr std::uint32_t kAirportSection = 3;
constexpr std::uint16_t kAirportRecord = 0x003C;
constexpr std::uint16_t kLaterAirportRecord = 0x00AB;

// A fresh bounded cursor per read, so an offset beyond the span goes through the cursor's bounds
// check.
std::uint32_t lf_u32At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    ksb::ByteCursor cursor(bytes);
    cursor.seek(offset);
    return cursor.u32();
}

// Header word 5; bytes missing from a short header count as zero.
std::uint32_t lf_sectionCount(std::span<const std::uint8_t> header) {
    // Zero padding lets a 15 to 55 byte header still yield bytes 20 to 23; a 22-byte header, for
    // example, gives a count built from bytes 20, 21 and two zeros.
    std::array<std::uint8_t, kHeaderBytes> padded{};
    std::copy_n(header.begin(), std::min(header.size(), padded.size()), padded.begin());
    return lf_u32At(padded, 20);
}

// Whether the section table leaves room after it in a file of that size (64-bit, so a huge
// count cannot wrap past the test).
bool lf_tableFits(std::uint32_t count, std::uint64_t fileSize) {
    // Example: a count of 3 needs a size above 3 * 20 + 56 = 116, so a 116-byte file fails and a
    // 117-byte file passes; a zero count always fails.
    return count != 0 &&
           fileSize > static_cast<std::uint64_t>(count) * kSectionEntryBytes + kHeaderBytes;
}

// Each 20-byte entry's first word is its section type; the first type 3 ends the search with true,
// so later entries are not read.
bool lf_anyAirportEntry(std::span<const std::uint8_t> table, std::uint32_t count) {
    ksb::ByteCursor cursor(table);
    for (std::uint32_t i = 0; i < count; ++i) {
        ksb::ByteCursor entry = cursor.sub(kSectionEntryBytes);
        if (entry.u32() == kAirportSection) {
            return true;
        }
    }
    return false;
}

// A file read whole: its bytes as words, the last one filled with zero bytes, and its length.
struct FileWords {
    // Points into the calling thread's buffer, so it stays valid only until that thread reads its
    // next file.
    std::span<const std::uint8_t> words;
    // The file's real byte count, before padding; the scan's quick check looks at only this many
    // bytes.
    std::size_t length = 0;
};

// The file in the thread's own buffer: a scan reads thousands of files, and a fresh buffer for
// each costs more than reading it.
std::optional<FileWords> lf_readWholeFileAsWords(const fs::path& path) {
    struct FileBuffer {
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t>& buffer = platform::perThread<FileBuffer>().bytes;
    std::size_t length = 0;
    std::error_code error;
    if (!platform::readWholeFileInto(path, buffer, length, error)) {
        return std::nullopt;
    }
    // Rounded up to a whole word: a 57-byte file gives 60, a 60-byte file stays 60.
    const std::size_t words = (length + 3) / 4 * 4;
    // The buffer only grows, keeping its room for later files; bytes past words may still hold an
    // older file but lie outside the returned span.
    if (buffer.size() < words) {
        buffer.resize(words);
    }
    // The padding bytes may hold an earlier file's data, so they are zeroed each time.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(length),
              buffer.begin() + static_cast<std::ptrdiff_t>(words), 0);
    return FileWords{std::span<const std::uint8_t>(buffer.data(), words), length};
}

// One airport section's records, from its first subsection's data to the end of the file.
void lf_walkRecords(ksb::ByteCursor& file, std::uint64_t tableOffset, std::string_view bglPath,
                    ksb::AirportScanSink& sink) {
    // The table offset is rounded down to a word, then the word two words on gives the first
    // subsection's data offset, also rounded down. Example: tableOffset 0x103 gives (0x40 + 2) * 4
    // = 0x108.
    file.seek(static_cast<std::size_t>((tableOffset / 4 + 2) * 4));
    std::uint64_t position = static_cast<std::uint64_t>(file.u32() / 4) * 4;
    // Each record starts with a 16-bit id and a 32-bit size; records are walked to the file's end,
    // not just to the subsection's end.
    while (position < file.size()) {
        file.seek(static_cast<std::size_t>(position));
        const std::uint16_t id = file.u16();
        const std::uint64_t size = file.u32();
        // A size under 4 rounds down to a step of 0 and would repeat the same record forever;
        // either bad size ends this section's walk.
        if (size < 4 || size >= kSizeLimit) {
            return;
        }
        if (id == kAirportRecord || id == kLaterAirportRecord) {
            // The packed ident sits 40 bytes into the record; a record whose ident does not decode
            // is skipped but still stepped over.
            file.seek(static_cast<std::size_t>(position + 40));
            bool ok = false;
            std::string ident = lf_decodeIdentifierOrRegionCode(file.u32(), ok);
            if (ok) {
                lf_decodeAirportRecord(file, static_cast<std::size_t>(position),
                                       id == kLaterAirportRecord, size, std::move(ident), bglPath,
                                       sink);
            }
        }
        // Steps by the size rounded down to a word: a size of 0x2E moves 44 bytes.
        position += size / 4 * 4;
    }
}

} // namespace

// Only these two spellings match; a mixed case such as ".Bgl" does not.
bool lf_isBglFile(std::string_view extension) {
    return extension == ".BGL" || extension == ".bgl";
}

bool lf_hasAirportSection(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinimumQuickCheckBytes) {
        return false;
    }
    const std::uint32_t count = lf_sectionCount(bytes);
    if (!lf_tableFits(count, bytes.size())) {
        return false;
    }
    // lf_tableFits ensures 56 + count * 20 bytes exist, so the subspan and every entry lie inside
    // the bytes.
    return lf_anyAirportEntry(bytes.subspan(kHeaderBytes), count);
}

bool lf_hasAirportSection(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is below 15, so that file is refused here too.
    if (size < static_cast<std::streamoff>(kMinimumQuickCheckBytes)) {
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::array<std::uint8_t, kHeaderBytes> header{};
    in.read(reinterpret_cast<char*>(header.data()),
            std::min<std::streamoff>(size, static_cast<std::streamoff>(header.size())));
    const std::uint32_t count = lf_sectionCount(header);
    // The !in test catches a short header read.
    if (!in || !lf_tableFits(count, static_cast<std::uint64_t>(size))) {
        return false;
    }
    // Smaller than the file, as the size test made sure.
    std::vector<std::uint8_t> table(static_cast<std::size_t>(count) * kSectionEntryBytes);
    // The file is larger than 56 + count * 20 bytes, so the header read took all 56 bytes and the
    // stream stands at the table's start.
    in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
    return in && lf_anyAirportEntry(table, count);
}

namespace {

// The file walk over whole words.
void lf_decodeWords(std::span<const std::uint8_t> words, std::string_view bglPath,
                    ksb::AirportScanSink& sink) {
    ksb::ByteCursor file(words);
    // Word 1 (bytes 4 to 7) is the header size and must equal 56.
    file.seek(4);
    const std::uint32_t headerSize = file.u32();
    if (headerSize != kHeaderBytes || words.size() / 4 < kMinimumWords) {
        return;
    }
    file.seek(20);
    const std::uint32_t sectionCount = file.u32();
    // A 64-bit index keeps i * 20 from wrapping for any 32-bit count.
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        file.seek(static_cast<std::size_t>(kHeaderBytes + i * kSectionEntryBytes));
        const std::uint32_t type = file.u32();
        const std::uint32_t flags = file.u32();
        file.skip(4);
        const std::uint32_t tableOffset = file.u32();
        // Flag bit 16 selects the subsection entry size: clear gives 0x40000 >> 14 = 16, set gives
        // 0x50000 >> 14 = 20; only 16-byte entries are walked.
        const std::uint32_t subsectionEntryBytes = ((flags & 0x10000u) | 0x40000u) >> 14;
        if (type == kAirportSection && subsectionEntryBytes == 16) {
            // lf_walkRecords moves the shared cursor; the next loop pass seeks to its own entry
            // again before reading.
            lf_walkRecords(file, tableOffset, bglPath, sink);
        }
    }
}

} // namespace

void lf_decodeBglBytes(std::span<const std::uint8_t> bytes, std::string_view bglPath,
                       ksb::AirportScanSink& sink) {
    // Whole-word input is walked in place; otherwise it is copied and zero-padded, so 61 bytes
    // become 64.
    if (bytes.size() % 4 == 0) {
        lf_decodeWords(bytes, bglPath, sink);
        return;
    }
    // The file as whole words, the last one filled with zero bytes.
    std::vector<std::uint8_t> words(bytes.begin(), bytes.end());
    words.resize((bytes.size() + 3) / 4 * 4, 0);
    lf_decodeWords(words, bglPath, sink);
}

namespace {

void lf_decodeFileWords(std::span<const std::uint8_t> words, const fs::path& path,
                        ksb::AirportScanSink& sink) {
    // The path is converted once, for both the records and a failure line.
    const std::string bglPath = platform::utf8FromPath(path);
    try {
        lf_decodeWords(words, bglPath, sink);
    } catch (...) {
        // The line goes to the scan log and the same exception is then rethrown.
        sink.addScanLogLine(
            fmt::format("{}!? Exception in lf_toParkingPositions: {}", "===> ", bglPath));
        throw;
    }
}

} // namespace

void lf_toParkingPositions(const fs::path& path, ksb::AirportScanSink& sink) {
    // Declared first, so it is destroyed last, after every other local, on a return or an
    // exception alike.
    const WorkerFinished finished;
    const std::optional<FileWords> file = lf_readWholeFileAsWords(path);
    if (!file) {
        return;
    }
    lf_decodeFileWords(file->words, path, sink);
}

void lf_scanBglFile(const fs::path& path, ksb::AirportScanSink& sink) {
    const WorkerFinished finished;
    const std::optional<FileWords> file = lf_readWholeFileAsWords(path);
    // The quick check sees only the real length, not the padding, and the one read serves both the
    // check and the decode.
    if (!file || !lf_hasAirportSection(file->words.first(file->length))) {
        return;
    }
    lf_decodeFileWords(file->words, path, sink);
}
