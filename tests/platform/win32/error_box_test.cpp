// The start's message box as its test aid (KSBY_ERROR_BOX_FILE) records it: the text the box
// shows, read in the ANSI code page where it is not UTF-8 (mingw's system texts come so).
#include "platform/error_box.h"
#include "platform/win32/windows_api.h"
#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrorBox, ShowsATextThatIsNotUtf8ReadInTheAnsiCodePage) {
    // Wine takes the page from the Unix locale: 1252 for the tests' locales; a system set to
    // UTF-8 cannot read the bytes and marks them.
    const UINT page = ::GetACP();
    ASSERT_TRUE(page == 1252 || page == CP_UTF8) << "ANSI code page " << page;
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"ASCII", "Log.txt cannot be written", "Log.txt cannot be written"},
        {"UTF-8", "J\xC3\xBCrgen M\xC3\xBCller", "J\xC3\xBCrgen M\xC3\xBCller"},
        {"Windows-1252", "Zugriff verweigert: J\xFCrgen M\xFCller",
         page == 1252 ? "Zugriff verweigert: J\xC3\xBCrgen M\xC3\xBCller"
                      : "Zugriff verweigert: J\xEF\xBF\xBDrgen M\xEF\xBF\xBDller"},
    };
    ksb::test::TempFolder folder;
    const std::filesystem::path file = folder / "box.txt";
    const ksb::test::ScopedEnv env("KSBY_ERROR_BOX_FILE", file.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::showErrorBox("KSBY_P3D", c.text);
        EXPECT_EQ("KSBY_P3D\n" + c.shown, ksb::test::readBytes(file));
    }
}

} // namespace
