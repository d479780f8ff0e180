// The Linux simulator stand-in opens the bytes it is handed: the path's own, whatever they are.
#include "platform/ansi_path.h"
#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AnsiPathOnLinux, ThePathsBytesUpToTheFieldsLength) {
    struct Case {
        const char* name;
        std::string text;
        bool hasForm;
    };
    // The longest text the field accepts: a slash plus kMaxAnsiPathBytes - 1 letters, which makes
    // kMaxAnsiPathBytes bytes in all. One more byte gives no form.
    const std::string longest = "/" + std::string(platform::kMaxAnsiPathBytes - 1, 'a');
    const Case cases[] = {
        {"accents", "/home/J\xC3\xBCrgen M\xC3\xBCller/\xC3\x89t\xC3\xA9/Fl\xC3\xB8y/1.pln", true},
        {"outside any 8-bit page", "/tmp/\xE6\xBC\xA2\xCE\xA9/2.pln", true},
        {"a file that need not exist", "/ksby-none/3.pln", true},
        {"as long as the field holds", longest, true},
        {"one byte longer", longest + "b", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text goes to a path and back. Any form that comes out must equal the input bytes
        // unchanged, even outside any 8-bit code page.
        const std::optional<std::string> text =
            platform::ansiPathText(platform::pathFromUtf8(c.text));
        EXPECT_EQ(text.has_value(), c.hasForm);
        // Compared only when a form was both expected and given, so a missing form fails only the
        // has_value check above.
        if (c.hasForm && text) {
            EXPECT_EQ(*text, c.text);
        }
    }
}

} // namespace
