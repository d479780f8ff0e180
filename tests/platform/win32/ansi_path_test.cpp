// A Windows simulator reads its path texts in the ANSI code page. Under Wine that page follows
// the Unix locale: 1252 for the C.UTF-8 and en_US.UTF-8 locales the tests run in; a system set
// to UTF-8 (65001) holds every character, so there nothing falls back to the short form.
#include "platform/ansi_path.h"
#include "platform/utf8_path.h"
#include "platform/win32/windows_api.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace fs = std::filesystem;

namespace {

// The text read back as Windows reads an ANSI path.
fs::path lf_fromAnsi(const std::string& text) {
    const int length = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          wide.data(), length);
    return fs::path(wide);
}

bool lf_ascii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

TEST(AnsiPathOnWindows, AnsiTextElseTheShortFormOfTheSameFile) {
    const UINT page = ::GetACP();
    ASSERT_TRUE(page == 1252 || page == CP_UTF8) << "ANSI code page " << page;
    const bool utf8 = page == CP_UTF8;
    ksb::test::TempFolder folder;
    struct Case {
        const char* name;
        const char* file; // UTF-8
        // The file name's bytes in code page 1252; nullptr: none (the short form is taken).
        const char* cp1252;
    };
    const Case cases[] = {
        {"accents of the page", "J\xC3\xBCrgen \xC3\x89t\xC3\xA9 Fl\xC3\xB8y.pln",
         "J\xFCrgen \xC9t\xE9 Fl\xF8y.pln"},
        {"a Greek letter", "\xCE\xA9mega.pln", nullptr},
        {"a CJK character", "\xE6\xBC\xA2 Zubeh\xC3\xB6r.pln", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / platform::pathFromUtf8(c.file);
        ksb::test::writeBytes(file, c.name);
        const std::optional<std::string> text = platform::ansiPathText(file);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(ksb::test::readBytes(lf_fromAnsi(*text)), c.name) << *text;
        if (utf8) {
            EXPECT_EQ(*text, platform::utf8FromPath(file));
        } else if (c.cp1252 != nullptr) {
            EXPECT_TRUE(text->ends_with(std::string("\\") + c.cp1252)) << *text;
        } else {
            // The 8.3 form: ASCII, and not the long name.
            EXPECT_TRUE(lf_ascii(*text)) << *text;
            EXPECT_NE(lf_fromAnsi(*text).filename(), file.filename());
        }
    }
}

TEST(AnsiPathOnWindows, NoFormWithoutAShortNameOrBeyondTheFieldsLength) {
    ksb::test::TempFolder folder;
    // 8.3 names are their own short form: the short path is longer than these names alone.
    fs::path deep = folder.path();
    while (deep.native().size() - folder.path().native().size() <= platform::kMaxAnsiPathBytes) {
        deep /= "abcdefgh";
    }
    fs::create_directories(deep);
    ksb::test::writeBytes(deep / "1.pln", "deep");
    struct Case {
        const char* name;
        fs::path path;
        bool hasForm;
    };
    const Case cases[] = {
        {"missing file with a character outside the page",
         folder.path() / platform::pathFromUtf8("\xE6\xBC\xA2.pln"), ::GetACP() == CP_UTF8},
        {"longer than the field", deep / "1.pln", false},
        {"empty", fs::path(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ansiPathText(c.path).has_value(), c.hasForm);
    }
}

} // namespace
