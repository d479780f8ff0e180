/*
 * Checks where the core puts its data folder and parameters file, and the fixed relative paths of
 * the working folders. The data folder is KSBY_APPDATA, or the platform's application-data folder
 * when that is unset, with "KSBY_P3D" appended; the parameters file is "parameters.xml" inside it.
 * gf_dataFolder and gf_parametersFile keep the value they first computed until gf_resetCoreGlobals
 * runs, while gf_getAppDataPath follows the environment on every call. Each ScopedEnv sets or
 * clears one variable for its own scope, so every case leaves the environment as it found it.
 */
#include "core/config_paths.h"
#include "core/globals.h"
#include "platform/environment.h"
#include "platform/utf8_path.h"
#include "support/native_path_text.h"
#include "support/on_windows.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ksb::test::kWindows;
using ksb::test::ScopedEnv;

// The first scope sets the override and fills the cache. When its ScopedEnv ends, the variable is
// set to a second path whose name holds a space and a non-ASCII letter, so the reset is also
// tested against such a name.
TEST(ConfigPathsTest, DataFolderAndParametersFileFollowApplicationDataAfterReset) {
    ksb::test::TempFolder folder;
    const std::filesystem::path first = folder / "first";
    const std::filesystem::path second = folder / "zweiter Ördner";
    {
        ScopedEnv appData("KSBY_APPDATA", first.string());
        EXPECT_EQ(gf_getAppDataPath(), first);
        EXPECT_EQ(gf_dataFolder(), first / "KSBY_P3D");
        EXPECT_EQ(gf_parametersFile(), first / "KSBY_P3D" / "parameters.xml");
    }
    ScopedEnv appData("KSBY_APPDATA", second.string());
    // Computed once; the environment is read again only after a reset.
    EXPECT_EQ(gf_getAppDataPath(), second);
    // This is still the first folder: changing the variable does not reach the cached values until
    // a reset.
    EXPECT_EQ(gf_dataFolder(), first / "KSBY_P3D");
    EXPECT_EQ(gf_parametersFile(), first / "KSBY_P3D" / "parameters.xml");

    // After the reset the parameters file is asked for before the data folder, so whichever
    // accessor fills the cache first must give the new folder.
    gf_resetCoreGlobals();
    EXPECT_EQ(gf_parametersFile(), second / "KSBY_P3D" / "parameters.xml");
    EXPECT_EQ(gf_dataFolder(), second / "KSBY_P3D");
}

// Without the override the folder is the system's folder for application data: on Linux the XDG
// folder, on Windows the roaming folder, which Windows also names in APPDATA.
TEST(ConfigPathsTest, DataFolderFollowsTheSystemFolderWithoutOverride) {
    // thisPlatform says whether the case runs on this build, and variable names the system
    // variable the expected folder is read from. When set is present, it overrides that variable,
    // as /cfg does for XDG_CONFIG_HOME; otherwise the system's own value is used.
    struct Case {
        const char* name;
        bool thisPlatform;
        const char* variable;
        std::optional<std::string> set; // else the value as the system set it
    };
    const Case cases[] = {
        {"Linux: XDG_CONFIG_HOME", !kWindows, "XDG_CONFIG_HOME", "/cfg"},
        {"Windows: the roaming folder", kWindows, "APPDATA", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.thisPlatform) {
            continue;
        }
        // Clearing KSBY_APPDATA forces the fallback. The optional ScopedEnv for the system
        // variable lives only until the end of this iteration.
        ScopedEnv appData("KSBY_APPDATA", std::nullopt);
        std::optional<ScopedEnv> variable;
        if (c.set) {
            variable.emplace(c.variable, *c.set);
        }
        // The reset comes after the environment changes, so the cached folder is built from this
        // case's variables.
        gf_resetCoreGlobals();
        // The expected folder comes from the same variable, so on Windows the test follows
        // whatever APPDATA the system gave. ASSERT_TRUE ends the whole test if that variable is
        // unset.
        const auto folder = platform::environmentValue(c.variable);
        ASSERT_TRUE(folder.has_value());
        const std::filesystem::path expected = platform::pathFromUtf8(*folder) / "KSBY_P3D";
        EXPECT_EQ(gf_dataFolder(), expected);
        EXPECT_EQ(gf_parametersFile(), expected / "parameters.xml");
    }
}

// Every working path is relative and fixed. None of them depends on the data folder or on the
// environment.
TEST(ConfigPathsTest, WorkingFolderPaths) {
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* expected;
    };
    const Case cases[] = {
        {"docs", std::filesystem::path(kDocsFolder), "docs"},
        {"offline learning", std::filesystem::path(kOfflineLearningFolder),
         "TO_BE_LEARNED_OFFLINE"},
        {"airports list", std::filesystem::path(kAirportsListFile), "airports_p3d.xml"},
        {"info", gf_infoFolderPath(), "output/info"},
        {"errors", gf_errorsFolderPath(), "output/errors"},
        {"archive", gf_archiveFolderPath(), "airports/archive"},
        {"archive stock", gf_archiveStockFolderPath(), "airports/archive/stock"},
        {"archive ORBX", gf_archiveOrbxFolderPath(), "airports/archive/ORBX"},
        {"archive thirdparty", gf_archiveThirdPartyFolderPath(), "airports/archive/thirdparty"},
        {"learned stock", gf_learnedStockFolderPath(), "airports/learned/stock"},
        {"learned ORBX", gf_learnedOrbxFolderPath(), "airports/learned/ORBX"},
        {"learned thirdparty", gf_learnedThirdPartyFolderPath(), "airports/learned/thirdparty"},
        {"my ORBX", gf_myOrbxFolderPath(), "airports/my_ORBX"},
        {"my thirdparty", gf_myThirdPartyFolderPath(), "airports/my_thirdparty"},
        {"registration codes", gf_regcodesFilePath(), "input/AIG-regcodes.xml"},
        {"own registration codes", gf_myRegcodesFolderPath(), "input/my_regcodes"},
        {"liveries file", gf_liveriesFilePath(), "output/LiveriesScanned.xml"},
        {"park airports", gf_parkAirportsFilePath(), "airports/my_park_airports.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // path::string() gives the native form, so the expected forward-slash text goes through
        // nativePath before the comparison.
        EXPECT_EQ(c.path.string(), ksb::test::nativePath(c.expected));
    }
}

} // namespace
