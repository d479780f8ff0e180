/*
 * Checks that copyFileReplacing overwrites any existing target, even one longer than the source,
 * so no old bytes remain. It also checks that a missing source returns false, sets the error code
 * and leaves the target untouched.
 */
#include "platform/file_copy.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(FileCopyTest, CopiesOverAnExistingFileAndReportsAMissingSource) {
    ksb::test::TempFolder folder;
    ksb::test::writeBytes(folder / "from.txt", "new\r\ncontent");
    struct Case {
        const char* name;
        const char* from;
        const char* existing; // nullptr: no target yet
        bool copied;
        int error;
        const char* after;
    };
    const Case cases[] = {
        {"no target yet", "from.txt", nullptr, true, 0, "new\r\ncontent"},
        {"a longer target is replaced", "from.txt", "old content, longer than the new", true, 0,
         "new\r\ncontent"},
        {"a missing source leaves the target", "missing.txt", "kept", false, 2, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path to = folder / "to.txt";
        // Each case starts with no target, so a file from an earlier case cannot affect it.
        std::filesystem::remove(to);
        if (c.existing != nullptr) {
            ksb::test::writeBytes(to, c.existing);
        }
        // Preset to a non-zero error, so a success has to clear it to 0 and cannot just leave it
        // alone.
        std::error_code error = std::make_error_code(std::errc::interrupted);
        EXPECT_EQ(platform::copyFileReplacing(folder / c.from, to, error), c.copied);
        // ENOENT and ERROR_FILE_NOT_FOUND are both 2.
        EXPECT_EQ(error.value(), c.error) << error.message();
        EXPECT_EQ(ksb::test::readBytes(to), c.after);
    }
}

} // namespace
