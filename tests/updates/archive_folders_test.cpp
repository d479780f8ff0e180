/*
 * Checks lf_archiveFoldersMissing, called with the current folder set to a fresh temporary folder
 * holding a chosen set of folders under airports/archive. It must report them missing unless
 * stock, ORBX and thirdparty all exist, with the case of a name counting only off Windows, and it
 * must throw a filesystem_error when the archive path cannot be read.
 */
#include "support/on_windows.h"
#include "support/scoped_current_dir.h"
#include "support/temp_folder.h"
#include "updates/updates.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ksb::test::kWindows;

TEST(ArchiveFoldersTest, MissingWhenAnyOfTheFourIsMissing) {
    struct Case {
        const char* name;
        std::vector<const char*> folders;
        bool missing;
    };
    const Case cases[] = {
        {"none", {}, true},
        {"archive only", {"airports/archive"}, true},
        {"without thirdparty", {"airports/archive/stock", "airports/archive/ORBX"}, true},
        {"without stock", {"airports/archive/ORBX", "airports/archive/thirdparty"}, true},
        // Windows finds a folder whatever the case of its name.
        {kWindows ? "windows: other case is the same folder" : "linux: other case is missing",
         {"airports/archive/stock", "airports/archive/orbx", "airports/archive/thirdparty"},
         !kWindows},
        {"all four",
         {"airports/archive/stock", "airports/archive/ORBX", "airports/archive/thirdparty"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ksb::test::TempFolder work;
        // The relative paths below and the check itself resolve against this case's own folder, so
        // no case sees another case's folders.
        ksb::test::ScopedCurrentDir cwd(work.path());
        for (const char* folder : c.folders) {
            fs::create_directories(folder);
        }
        EXPECT_EQ(c.missing, lf_archiveFoldersMissing());
    }
}

TEST(ArchiveFoldersTest, AStateThatCannotBeReadThrows) {
    KSBY_NOT_ON_WINDOWS(ksb::test::kNoStateError);
    ksb::test::TempFolder work;
    ksb::test::ScopedCurrentDir cwd(work.path());
    fs::create_directory("airports");
    // The link's target is relative to its own folder, so airports/archive points at itself;
    // resolving it loops, which throws instead of counting as missing.
    fs::create_symlink("archive", "airports/archive");
    EXPECT_THROW((void)lf_archiveFoldersMissing(), fs::filesystem_error);
}

} // namespace
