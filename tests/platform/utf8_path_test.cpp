#include "platform/utf8_path.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8PathTest, Utf8TextsSurviveTheWayThroughAPathAndTheDisk) {
    ksb::test::TempFolder folder;
    for (const char* name : {"plain", "zweiter Ördner", "飛行 \xF0\x9F\x9B\xA9"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder.path() / platform::pathFromUtf8(name);
        EXPECT_EQ(platform::utf8FromPath(path.filename()), name);
        ksb::test::writeBytes(path, "x");
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            found = found || platform::utf8FromPath(entry.path().filename()) == name;
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
