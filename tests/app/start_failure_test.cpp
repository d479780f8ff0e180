// What a start that cannot even open its log tells the user.
#include "app/start_failure.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(StartFailure, AnUnwritableFolderIsNamedWithWhatToDo) {
    struct Case {
        const char* name;
        bool writable;
        const char* want;
    };
    const Case cases[] = {
        {"writable: the error alone", true, "sys error 40: Failed to write file ./Log.txt"},
        {"not writable: the folder and the advice", false,
         "sys error 40: Failed to write file ./Log.txt\n\nKSBY_P3D cannot write in its folder "
         "P3D Tools. Unpack the program into a folder of your own (for example in Documents) and "
         "start it from there."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, gf_startFailureText("sys error 40: Failed to write file ./Log.txt",
                                              fs::path("P3D Tools"), c.writable));
    }
}

// Only the making of a file counts: checks of permission bits would be wrong for root and for
// Windows' access lists alike.
TEST(StartFailure, AFolderIsWritableWhenAFileCanBeMadeThere) {
    ksb::test::TempFolder folder;
    ksb::test::writeBytes(folder / "a file", "x");
    struct Case {
        const char* name;
        fs::path path;
        bool want;
    };
    const Case cases[] = {
        {"a folder of the user's", folder.path(), true},
        {"a folder that does not exist", folder / "gone", false},
        {"a file in the folder's place", folder / "a file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, gf_folderWritable(c.path));
    }
    // The probe leaves nothing behind.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
}

} // namespace
