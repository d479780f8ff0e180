// The known folders as Windows (or Wine) reports them; the environment's own variables for the
// same folders are the independent answer.
#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

using ksb::test::ScopedEnv;

// Each getter, with its KSBY_ override unset, must give the folder that the system's own
// environment variable names, plus a subfolder where the case has one.
TEST(KnownFoldersOnWindows, WithoutAnOverrideTheSystemsFolders) {
    struct Case {
        const char* name;
        std::filesystem::path (*get)();
        const char* override;
        const char* variable;
        const char* below;
    };
    const Case cases[] = {
        {"application data", &platform::appDataFolder, "KSBY_APPDATA", "APPDATA", ""},
        {"documents", &platform::documentsFolder, "KSBY_DOCUMENTS", "USERPROFILE", "Documents"},
        {"public documents", &platform::publicDocumentsFolder, "KSBY_PUBLIC_DOCUMENTS", "PUBLIC",
         "Documents"},
        {"program data", &platform::programDataFolder, "KSBY_PROGRAMDATA", "ProgramData", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unsetting the override for this case's scope makes the getter fall back to what Windows
        // reports.
        ScopedEnv unset(c.override, std::nullopt);
        const auto reported = platform::environmentValue(c.variable);
        ASSERT_TRUE(reported.has_value()) << c.variable;
        std::filesystem::path expected = platform::pathFromUtf8(*reported);
        // An empty below means the variable already names the folder itself, as APPDATA does;
        // USERPROFILE and PUBLIC gain Documents.
        if (*c.below != '\0') {
            expected /= c.below;
        }
        // Compared as paths, so the getter must match the variable's text exactly.
        EXPECT_EQ(c.get(), expected);
    }
}

// The override points program data at the temp folder, and the requested text is joined as
// written, in its own case and with its leading backslash dropped.
TEST(KnownFoldersOnWindows, ProgramDataPathLeavesTheLookupToWindows) {
    ksb::test::TempFolder folder;
    ksb::test::writeBytes(folder / "Lockheed Martin/Prepar3D v5/scenery.CFG", "x");
    ScopedEnv programData("KSBY_PROGRAMDATA", folder.path().string());
    const std::filesystem::path path =
        platform::programDataPath("\\LOCKHEED MARTIN\\prepar3d v5\\scenery.cfg");
    EXPECT_EQ(path, folder / "LOCKHEED MARTIN\\prepar3d v5\\scenery.cfg");
    // The file was written as "scenery.CFG" under mixed-case folders, yet exists succeeds because
    // Windows matches names without regard to case.
    EXPECT_TRUE(std::filesystem::exists(path));
}

} // namespace
