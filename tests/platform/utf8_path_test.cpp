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

// The lines of an 8-bit file are kept as their bytes. On Windows such a text names what the
// simulator finds when it reads the file in the ANSI code page (1252 where the tests run), and
// valid UTF-8 stays UTF-8; on Linux the bytes name the file, whatever they are. The texts valid
// in neither form are those of other pages: win32/utf8_path_code_page_test.cpp.
TEST(Utf8PathTest, EightBitTextsNameTheFilesOfTheAnsiCodePageOnWindows) {
    struct Case {
        const char* name;
        const char* text;
        const char16_t* wide; // the name as Windows holds it
    };
    const Case cases[] = {
        {"UTF-8", "J\xC3\xBCrgen M\xC3\xBCller", u"J\u00FCrgen M\u00FCller"},
        {"Windows-1252 u umlaut", "D\xFCsseldorf", u"D\u00FCsseldorf"},
        {"Windows-1252 o with stroke", "Fl\xF8y", u"Fl\u00F8y"},
        {"Windows-1252 euro sign", "\x80 Air", u"\u20AC Air"},
        // Bytes the page leaves undefined: Windows and Wine read them as the C1 controls.
        {"undefined in Windows-1252", "Fl\x81y \x8D\x8F\x90\x9D",
         u"Fl\u0081y \u008D\u008F\u0090\u009D"},
        {"a cut UTF-8 sequence", "Fl\xC3", u"Fl\u00C3"},
    };
    ksb::test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path wide = folder.path() / fs::path(std::u16string(c.wide));
        ksb::test::writeBytes(wide, "x");
        const fs::path path = platform::pathFromUtf8(c.text);
        const bool utf8 = c.text == platform::utf8FromPath(fs::path(std::u16string(c.wide)));
        if (ksb::test::kWindows) {
            EXPECT_EQ(path.u16string(), c.wide);
            EXPECT_TRUE(fs::exists(folder.path() / path));
        } else {
            EXPECT_EQ(path.string(), c.text);
            EXPECT_EQ(fs::exists(folder.path() / path), utf8);
        }
    }
}

} // namespace
