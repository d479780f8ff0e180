#include "platform/utf8_path.h"
#include "support/file_bytes.h"
#include "support/on_windows.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    const char* text; // UTF-8
};

// Letters of the Windows-1252 code page ("ü", "ø", "É") and some outside every 8-bit code page.
const NameCase kNames[] = {
    {"plain", "plain"},
    {"umlauts", "J\xC3\xBCrgen M\xC3\xBCller"},
    {"o with stroke", "Fl\xC3\xB8y AI Traffic"},
    {"capital E acute", "\xC3\x89l\xC3\xA8ve"},
    {"Greek omega", "\xCE\xA9mega"},
    {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97"},
    {"outside the basic plane", "\xE9\xA3\x9B\xE8\xA1\x8C \xF0\x9F\x9B\xA9"},
};

bool lf_listed(const fs::path& folder, const std::string& text) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (platform::utf8FromPath(entry.path().filename()) == text) {
            return true;
        }
    }
    return false;
}

TEST(Utf8PathTest, Utf8TextsSurviveTheWayThroughAPathAndTheDisk) {
    ksb::test::TempFolder folder;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path() / platform::pathFromUtf8(c.text);
        EXPECT_EQ(platform::utf8FromPath(path.filename()), c.text);
        // The folder below keeps its name in the generic form too.
        const fs::path nested = platform::pathFromUtf8(c.text) / platform::pathFromUtf8(c.text);
        EXPECT_EQ(platform::genericUtf8FromPath(nested), std::string(c.text) + "/" + c.text);
        ksb::test::writeBytes(path, "x");
        EXPECT_TRUE(lf_listed(folder.path(), c.text));
        EXPECT_TRUE(fs::exists(folder / c.text));
    }
}

// What the helpers are for: on Windows a narrow text becomes a path through the ANSI code page
// (mingw's C runtime in the "C" locale), so the UTF-8 bytes of "ü" name two other letters and
// the file made that way is not the one the name means. On Linux both forms keep the bytes.
TEST(Utf8PathTest, ANarrowConversionNamesAnotherFileOnWindows) {
    ksb::test::TempFolder folder;
    const std::string text = "J\xC3\xBCrgen";
    const fs::path narrow = folder.path() / fs::path(text);
    ksb::test::writeBytes(narrow, "x");
    EXPECT_EQ(fs::exists(folder.path() / platform::pathFromUtf8(text)), !ksb::test::kWindows);
    EXPECT_EQ(lf_listed(folder.path(), text), !ksb::test::kWindows);
}

} // namespace
