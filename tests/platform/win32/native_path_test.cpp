// Windows reads its own path texts: no drive map and no lookup in another case.
#include "platform/native_path.h"
#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Forward slashes become backslashes, drive and UNC texts stand as they are, and every other text
// is joined below the base, if there is one.
TEST(NativePathOnWindows, DriveAndUncTextsStandOthersLieBelowTheBase) {
    struct Case {
        const char* name;
        const char* base;
        const char* text;
        const char* expected;
    };
    // Traced: "\\Addons\\x" with base C:\base gives C:\base\Addons\x, not the drive root; in
    // "ab:\\x" the colon comes after two letters, so it is no drive and the text is joined to the
    // base.
    const Case cases[] = {
        {"drive text stands", "", "C:\\ksby-none\\Aircraft.cfg", "C:\\ksby-none\\Aircraft.cfg"},
        {"lower-case drive letter", "", "c:\\ksby-none\\x", "c:\\ksby-none\\x"},
        {"forward slashes become backslashes", "", "C:/ksby-none/x", "C:\\ksby-none\\x"},
        {"no drive map", "", "D:\\ksby-none\\x", "D:\\ksby-none\\x"},
        {"trailing backslash kept", "", "D:\\ksby-none\\Addons\\", "D:\\ksby-none\\Addons\\"},
        {"drive root", "", "C:\\", "C:\\"},
        {"relative text joined to the base", "C:\\base", "sub\\dir\\file.txt",
         "C:\\base\\sub\\dir\\file.txt"},
        {"relative text without a base", "", "sub/file.txt", "sub\\file.txt"},
        {"text rooted on the current drive stays below the base", "C:\\base", "\\Addons\\x",
         "C:\\base\\Addons\\x"},
        {"drive text replaces the base", "C:\\base", "D:\\ksby-none\\x", "D:\\ksby-none\\x"},
        {"UNC text stands", "C:\\base", "\\\\server\\share\\x", "\\\\server\\share\\x"},
        {"a colon later in the text is no drive", "C:\\base", "ab:\\x", "C:\\base\\ab:\\x"},
    };
    // The Linux stand-in's drive map means nothing here.
    ksb::test::ScopedEnv driveD("KSBY_DRIVE_D", "/drives/d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty base selects the one-argument overload; otherwise the base goes in as a path.
        const std::filesystem::path result =
            *c.base == '\0' ? platform::toNativePath(c.text)
                            : platform::toNativePath(std::filesystem::path(c.base), c.text);
        // The string form is compared, so separators and letter case must match exactly.
        EXPECT_EQ(result.string(), c.expected);
    }
}

// The result keeps the text's case rather than the case on disk; Windows still finds the file
// because its lookup ignores case.
TEST(NativePathOnWindows, NamesKeepTheTextsCaseAndWindowsFindsThem) {
    ksb::test::TempFolder folder;
    ksb::test::writeBytes(folder / "SimObjects/Airplanes/Aircraft.CFG", "x");
    const std::filesystem::path path =
        platform::toNativePath(folder.path(), "simobjects\\AIRPLANES\\aircraft.cfg");
    EXPECT_EQ(path, folder / "simobjects\\AIRPLANES\\aircraft.cfg");
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
