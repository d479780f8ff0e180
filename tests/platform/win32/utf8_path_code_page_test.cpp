// The text-to-path step in the code pages Wine does not run in here: a machine whose ANSI code
// page is UTF-8 itself, and a double-byte page (932), where a lead byte without its second byte
// is invalid. Windows-1252, the tests' own page, defines every byte (utf8_path_test.cpp).
#include "platform/utf8_path.h"
#include "platform/win32/utf8_path_code_page.h"
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8PathCodePage, UTF8FirstThenThePageElseAnErrorNamingTheText) {
    struct Case {
        const char* name;
        const char* text;
        unsigned int codePage;
        const char16_t* wide; // nullptr: refused with error
        const char* error;
    };
    const char* const noMapping =
        "No mapping for the Unicode character exists in the target multi-byte code page.";
    const Case cases[] = {
        {"UTF-8 in a UTF-8 page", "J\xC3\xBCrgen", CP_UTF8, u"J\u00FCrgen", nullptr},
        {"Windows-1252 in a UTF-8 page", "C:\\D\xFCsseldorf\tAI", CP_UTF8, nullptr,
         "Cannot make a path of \"C:\\D\\xFCsseldorf\\x09AI\": "},
        {"UTF-8 in page 932", "J\xC3\xBCrgen", 932, u"J\u00FCrgen", nullptr},
        {"page 932", "\x82\xA0 AI", 932, u"\u3042 AI", nullptr},
        {"a lone lead byte in page 932", "Fl\x82", 932, nullptr,
         "Cannot make a path of \"Fl\\x82\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wide != nullptr) {
            EXPECT_EQ(platform::detail::pathFromText(c.text, c.codePage).u16string(), c.wide);
            continue;
        }
        try {
            (void)platform::detail::pathFromText(c.text, c.codePage);
            ADD_FAILURE() << "no exception";
        } catch (const platform::PathTextException& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.error) + noMapping);
        }
    }
}

} // namespace
