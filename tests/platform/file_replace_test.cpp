/*
 * Checks that replaceFile renames a temporary file over its target. Either it succeeds, leaving
 * only the target with the new content, or it fails with both files as they were. Each case gets a
 * fresh temporary folder, so no case sees another's files. One case keeps a reader open on the
 * target during the call, and there the expected result depends on the platform, as the table's
 * comment explains.
 */
#include "platform/file_replace.h"
#include "support/file_bytes.h"
#include "support/on_windows.h"
#include "support/temp_folder.h"

#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using ksb::test::kWindows;

TEST(FileReplaceTest, RenamesOverTheTargetOrLeavesBothAsTheyWere) {
    struct Case {
        const char* name;
        bool sourceExists;
        const char* existing; // nullptr: no target yet
        bool heldOpen;        // a reader has the target open, unshared for deletion
        bool replaced;
    };
    const Case cases[] = {
        {"no target yet", true, nullptr, false, true},
        {"a longer target is replaced", true, "old content, longer than the new", false, true},
        {"a missing source leaves the target", false, "kept", false, false},
        // Linux replaces the name under an open reader; Windows refuses while it stays open
        // (the retries run out) and the save fails with both files kept.
        {kWindows ? "windows: a target held open the whole time is kept"
                  : "linux: a target held open is replaced under its reader",
         true, "read by another", true, !kWindows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ksb::test::TempFolder folder;
        const fs::path from = folder / "to.txt.tmp";
        const fs::path to = folder / "to.txt";
        if (c.sourceExists) {
            ksb::test::writeBytes(from, "new\r\ncontent");
        }
        if (c.existing != nullptr) {
            ksb::test::writeBytes(to, c.existing);
        }
        // Empty unless the case holds the target open.
        std::optional<std::ifstream> reader;
        if (c.heldOpen) {
            reader.emplace(to, std::ios::binary);
            ASSERT_TRUE(reader->is_open());
        }
        std::error_code error = std::make_error_code(std::errc::interrupted);
        EXPECT_EQ(platform::replaceFile(from, to, error), c.replaced);
        // The reader is closed right after the call, so the later checks on the files run with no
        // reader open.
        reader.reset();
        EXPECT_EQ(!error, c.replaced) << error.message();
        // The source should remain only when it existed and the rename did not happen; a
        // successful replace consumes it.
        EXPECT_EQ(fs::exists(from), c.sourceExists && !c.replaced);
        // On failure the target should keep its old bytes, or read as empty where there was none.
        const std::string expected =
            c.replaced ? "new\r\ncontent" : (c.existing != nullptr ? c.existing : "");
        EXPECT_EQ(ksb::test::readBytes(to), expected);
    }
}

} // namespace
