// The archive's extraction with its entries read ahead on a thread of their own: the same files,
// count, warnings and messages as extracting entry by entry, and a reader stopped early.
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "support/catalogue_fixtures.h"
#include "support/e2e/scene_catalogue.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/recording_sinks.h"
#include "support/zip_writer.h"
#include "update_fixture.h"
#include "updates/update_steps.h"
#include "updates/zip_read_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ksb::ZipArchive;
using ksb::ZipEntry;
using ksb::test::ZipWriter;

// More entries than the reader may hold, of every kind the extraction tells apart.
ZipWriter lf_mixedArchive() {
    ZipWriter writer;
    writer.add("archive/").add("archive/stock/");
    for (std::size_t i = 0; i < ZipReadAhead::kMaxEntries * 3; ++i) {
        const std::string n = std::to_string(i);
        writer.add("archive/stock/S" + n + ".xml", "<s" + n + "/>");
        if (i % 10 == 0) {
            writer.add("archive/thirdparty/Demo/D" + n + ".xml", "<d/>")
                .add("archive/thirdparty/Other/O" + n + ".xml", "<o/>")
                .add("../evil" + n + ".xml", "<evil/>")
                .add("archive/ORBX/blocked/B" + n + ".xml", "<b/>")
                .add("archive/readme" + n + ".txt", "text");
        }
    }
    return writer;
}

struct Extraction {
    int counter = 0;
    bool everyEntryWritten = false;
    std::vector<std::string> warnings;
    std::vector<ksb::test::RecordedMessage> messages;
    std::map<std::string, std::string> files; // below the working folder
};

// Extracts the archive in a working folder of its own, entry by entry or with the read-ahead.
Extraction lf_extract(const ZipWriter& writer, bool readAhead) {
    ksb::test::LogCapture log;
    ksb::test::WorkingFolder work;
    ksb::test::RecordingMessageSink messages;
    ksb::test::writeDbaseXml(ksb::e2e::scene::dbaseSpec());
    gf_readDbase();
    for (const char* folder :
         {"airports/archive/stock", "airports/archive/ORBX", "airports/archive/thirdparty"}) {
        fs::create_directories(folder);
    }
    // A file where an entry's parent folder would go.
    ksb::test::writeBytes("airports/archive/ORBX/blocked", "a file");
    ksb::test::writeBytes("archive.zip", writer.bytes());
    Extraction result;
    {
        const std::optional<ZipArchive> zip = ZipArchive::open("archive.zip");
        EXPECT_TRUE(zip);
        if (readAhead) {
            result.everyEntryWritten =
                lf_extractArchiveEntries(*zip, "archive.zip", result.counter);
        } else {
            result.everyEntryWritten = true;
            for (const ZipEntry& entry : zip->entries()) {
                if (lf_extractArchive(*zip, entry, "archive.zip", result.counter) ==
                    EntryOutcome::failed) {
                    result.everyEntryWritten = false;
                }
            }
        }
    }
    result.warnings = ksb::test::warningLines(log.body());
    result.messages = messages.all();
    for (const auto& item : fs::recursive_directory_iterator(work.path() / "airports")) {
        if (item.is_regular_file()) {
            result.files[fs::relative(item.path(), work.path()).generic_string()] =
                ksb::test::readBytes(item.path());
        }
    }
    gf_resetCatalogueForTests();
    return result;
}

TEST(ZipReadAheadTest, ExtractsWhatTheEntryByEntryExtractionDoes) {
    const ZipWriter writer = lf_mixedArchive();
    const Extraction one = lf_extract(writer, false);
    const Extraction ahead = lf_extract(writer, true);
    EXPECT_EQ(one.counter, static_cast<int>(ZipReadAhead::kMaxEntries * 3 + 2 * 10));
    EXPECT_FALSE(one.everyEntryWritten);
    EXPECT_EQ(ahead.counter, one.counter);
    EXPECT_EQ(ahead.everyEntryWritten, one.everyEntryWritten);
    EXPECT_EQ(ahead.files, one.files);
    EXPECT_EQ(ahead.messages, one.messages);
    // The warnings name the working folder, which differs.
    ASSERT_EQ(ahead.warnings.size(), one.warnings.size());
    for (std::size_t i = 0; i < one.warnings.size(); ++i) {
        EXPECT_EQ(ahead.warnings[i].substr(0, 20), one.warnings[i].substr(0, 20));
        EXPECT_EQ(fs::path(ahead.warnings[i]).filename(), fs::path(one.warnings[i]).filename());
    }
}

TEST(ZipReadAheadTest, AReaderAheadOfItsTakerStopsWhenDropped) {
    ksb::test::TempFolder folder;
    ksb::test::writeBytes(folder / "archive.zip", lf_mixedArchive().bytes());
    const std::optional<ZipArchive> zip = ZipArchive::open(folder / "archive.zip");
    ASSERT_TRUE(zip);
    const std::vector<ZipEntry> entries = zip->entries();
    {
        ZipReadAhead ahead(*zip, entries);
        const ksb::ZipRead first = ahead.next();
        EXPECT_EQ(first.outcome, ksb::ZipRead::Outcome::read);
        EXPECT_EQ(first.text, "<s0/>");
    }
    // Taken to the end, every selected entry comes in order, then failed reads. (The archive
    // is read beforehand: nobody else may use it while the reader does.)
    std::vector<std::string> expected;
    for (const ZipEntry& entry : entries) {
        if (lf_archiveEntryIsRead(entry)) {
            expected.push_back(zip->readText(entry, kMaxArchiveEntryBytes).text);
        }
    }
    ZipReadAhead ahead(*zip, entries);
    for (const std::string& text : expected) {
        EXPECT_EQ(ahead.next().text, text);
    }
    EXPECT_EQ(ahead.next().outcome, ksb::ZipRead::Outcome::failed);
}

} // namespace
