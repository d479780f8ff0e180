// What the user is shown of a text that may not be UTF-8: Windows reads such bytes in the ANSI
// code page (1252 under Wine in the tests' locales), Linux marks them with U+FFFD.
#include "platform/display_text.h"

#include "ansi_code_page.h"
#include "support/on_windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::displayText;

TEST(DisplayText, ValidTextPassesAndOtherBytesAreReadOrReplacedNeverDropped) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string replaced; // Linux, and Windows where the ANSI code page is UTF-8
        std::string cp1252;   // Windows in code page 1252
    };
    const Case cases[] = {
        {"empty", "", "", ""},
        {"ASCII", "Error 41: no folder", "Error 41: no folder", "Error 41: no folder"},
        {"UTF-8", "J\xC3\xBCrgen \xE2\x9C\x88 \xF0\x9D\x84\x9E",
         "J\xC3\xBCrgen \xE2\x9C\x88 \xF0\x9D\x84\x9E",
         "J\xC3\xBCrgen \xE2\x9C\x88 \xF0\x9D\x84\x9E"},
        {"Windows-1252", "J\xFCrgen M\xFCller", "J\xEF\xBF\xBDrgen M\xEF\xBF\xBDller",
         "J\xC3\xBCrgen M\xC3\xBCller"},
        {"truncated sequence at the end", "caf\xC3", "caf\xEF\xBF\xBD", "caf\xC3\x83"},
        {"truncated three-byte sequence",
         "\xE2\x82"
         "x",
         "\xEF\xBF\xBD\xEF\xBF\xBDx", "\xC3\xA2\xE2\x80\x9Ax"},
        // One stray byte makes the whole text 8-bit: its UTF-8 look-alikes are read as such.
        {"UTF-8 beside a stray byte", "\xC3\xBC \xFC", "\xC3\xBC \xEF\xBF\xBD",
         "\xC3\x83\xC2\xBC \xC3\xBC"},
    };
    const unsigned page = ksb::test::ansiCodePage();
    if (ksb::test::kWindows) {
        ASSERT_TRUE(page == 1252 || page == 65001) << "ANSI code page " << page;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page == 1252 ? c.cp1252 : c.replaced, displayText(c.bytes));
    }
}

// The fallback of both systems: each byte that starts no valid sequence is one U+FFFD, and
// every valid sequence beside it is kept.
TEST(DisplayText, ReplacementMarksEachByteThatStartsNoValidSequence) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string want;
    };
    const Case cases[] = {
        {"valid text unchanged", "Fl\xC3\xB8y AI", "Fl\xC3\xB8y AI"},
        {"stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"overlong form", "\xC0\xAF!", "\xEF\xBF\xBD\xEF\xBF\xBD!"},
        {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"lead byte broken by ASCII",
         "\xC3"
         "A\xC3\xA9",
         "\xEF\xBF\xBD"
         "A\xC3\xA9"},
        {"four-byte sequence kept beside a bad byte", "\xFF\xF0\x9F\x98\x80",
         "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"truncated four-byte at the end", "ok\xF0\x9F\x98",
         "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, platform::detail::utf8WithReplacements(c.bytes));
    }
}

} // namespace
