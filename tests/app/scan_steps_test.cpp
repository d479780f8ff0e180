/*
 * Tests the start-up's scan steps against the start-up fixture: the liveries and add-on airports
 * steps, the stock-airports path they check folders against, the emptying of scan output folders,
 * and the livery rescan forced by a missing scan file. Each step is called directly, and its
 * effects are read back from four places: the message line, the log, the recorded service calls,
 * and the SCAN_* parameters as held, shown and stored. Table tests rebuild the whole fixture for
 * every row, so no row sees another's folders, parameters or calls.
 */
#include "app/scan_steps.h"
#include "app/start_up.h"
#include "core/exceptions.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/run_values.h"
#include "start_up_fixture.h"
#include "support/file_bytes.h"
#include "support/native_path_text.h"
#include "support/on_windows.h"
#include "support/scoped_drive.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;
using ksb::test::writeBytes;

// Fixture whose SetUp leaves the program's working folders made and the parameters read, with the
// recorded call list empty again.
class ScanStepsTest : public ksb::test::StartUpFixture {
protected:
    // The order matters: the base fixture makes the temporary world first, and the parameters must
    // be read before any step consults them.
    void SetUp() override {
        StartUpFixture::SetUp();
        lf_createFolders();
        gf_readParameters(gf_parameterLists());
        // Reading the parameters may itself reach the services, so the calls are cleared last and
        // each test's expectations start from an empty list.
        services->clearCalls();
    }

    // Gives a folder parameter its text as the user would type it.
    void setText(StringParameter& parameter, std::string value) {
        parameter.assign(std::move(value));
    }

    // Returns the message of a UserErrorException that the step throws, or an empty string when it
    // throws none; any other exception escapes, and gtest fails the test with it.
    std::string userError(const std::function<void()>& step) {
        try {
            step();
        } catch (const ksb::UserErrorException& e) {
            return e.what();
        }
        return {};
    }
};

// The liveries step for every mix of rescan, automatic and prioritize, checked on the message
// line, the log, the service call and the SCAN_LIVERIES request.
TEST_F(ScanStepsTest, TheLiveriesStep) {
    struct Case {
        const char* name;
        bool rescan, automatic, prioritize;
        std::vector<std::pair<StringParameter*, std::string>> folders;
        std::string message; // shown on the message line; empty: none
        std::string startLine;
        std::string call;
        std::string error;
    };
    const std::string manualStart = "++++++++++++++++++++++++ liveries scan manual starts "
                                    "++++++++++++++++++++++++++++++++";
    // In "manual rescan", lfolder3 and lfolder1 are set, and the call lists E:\More AI before
    // D:\AI, so folders are passed in parameter-number order, not in the order they were set.
    // Without any folder, a manual rescan throws user error 48 after the start line and makes no
    // call.
    const Case cases[] = {
        {"load the liveries file",
         false,
         false,
         true,
         {{&lfolder0, "D:\\AI"}},
         "",
         "++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++",
         "gf_scanLiveries(false, false, true, {})",
         ""},
        {"automatic rescan",
         true,
         true,
         true,
         {{&lfolder0, "D:\\AI"}},
         "Scanning for liveries ...",
         "++++++++++++++++++++++++ liveries scan automatic starts "
         "++++++++++++++++++++++++++++++++",
         "gf_scanLiveries(true, true, true, {})",
         ""},
        {"manual rescan",
         true,
         false,
         false,
         {{&lfolder3, "D:\\AI"}, {&lfolder1, "E:\\More AI"}},
         "Scanning for liveries ...",
         manualStart,
         "gf_scanLiveries(true, false, false, {E:\\More AI, D:\\AI})",
         ""},
        {"prioritized manual rescan",
         true,
         false,
         true,
         {{&lfolder9, "D:\\AI"}},
         "Scanning prioritized for liveries ...",
         manualStart,
         "gf_scanLiveries(true, false, true, {D:\\AI})",
         ""},
        {"manual rescan without folders",
         true,
         false,
         false,
         {},
         "Scanning for liveries ...",
         manualStart,
         "",
         "48: Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check "
         "Liveries automatic)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A full teardown and setup per row, so each row starts with fresh folders, parameters and
        // recordings.
        TearDown();
        SetUp();
        // Sets both the parameter and its check box, so widget() below can compare the two.
        lf_setCheckBox(SCAN_LIVERIES, c.rescan);
        LIG_AUTOMATIC.setRaw(c.automatic);
        LIG_PRIORITIZE.setRaw(c.prioritize);
        for (const auto& [parameter, value] : c.folders) {
            setText(*parameter, value);
        }

        EXPECT_EQ(c.error, userError([&] { lf_scanLiveriesStep(c.rescan); }));

        EXPECT_EQ(c.message, mainWindow.messageText());
        // The scanning text goes only to the message line, never to the log.
        EXPECT_FALSE(log->contains("Scanning"));
        EXPECT_TRUE(log->contains(c.startLine));
        EXPECT_EQ(c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call},
                  services->calls());
        // The end line marks a step that ran to its end; an error leaves it out.
        EXPECT_EQ(c.error.empty(), log->contains("-------------------------- liveries scan ends   "
                                                 "--------------------------------"));
        // Only a successful rescan clears the request.
        EXPECT_EQ(c.rescan && !c.error.empty(), SCAN_LIVERIES.value());
        // Whatever the value, the shown check box must follow it.
        EXPECT_EQ(SCAN_LIVERIES.value(), widget(SCAN_LIVERIES).checked);
        // Only a successful rescan stores "false"; every other row leaves the "true" that SetUp's
        // read left in the file.
        EXPECT_EQ(c.rescan && c.error.empty() ? "false" : "true", stored("SCAN_LIVERIES"));
    }
}

// The airports step, automatic or manual, including the rejection of a folder that lies inside the
// simulator's stock scenery.
TEST_F(ScanStepsTest, TheAirportsStep) {
    struct Case {
        const char* name;
        bool automatic;
        std::string installPath;
        std::vector<std::pair<StringParameter*, std::string>> folders;
        std::string call;
        std::string error;
    };
    const std::string install = "C:\\P3D v5\\";
    const Case cases[] = {
        {"automatic",
         true,
         install,
         {{&afolder0, "D:\\Airports"}},
         "gf_scanAddonAirports(true, {})",
         ""},
        {"manual",
         false,
         install,
         {{&afolder4, "D:\\Airports"}, {&afolder2, "E:\\ORBX"}},
         "gf_scanAddonAirports(false, {E:\\ORBX, D:\\Airports})",
         ""},
        {"manual without folders",
         false,
         install,
         {},
         "",
         "49: Set afolder parameter(-s) to your add-on airports first, see Manual 6.1"},
        {"a folder inside the stock airports",
         false,
         install,
         {{&afolder0, "D:\\Airports"}, {&afolder1, "C:\\P3D v5\\Scenery\\0601"}},
         "",
         "42: parameter afolder1 points to stock airports instead of add-on airports!"},
        // Without an install path the stock text is only "Scenery".
        {"no install path",
         false,
         "",
         {{&afolder0, "D:\\Scenery\\EHAM"}},
         "gf_scanAddonAirports(false, {D:\\Scenery\\EHAM})",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AFG_AUTOMATIC.setRaw(c.automatic);
        SIM_INSTALL_PATH.assign(c.installPath);
        // The stock path is worked out from SIM_INSTALL_PATH before the folders are set, since the
        // step compares each folder with it.
        lf_checkStockAirportsPath();
        for (const auto& [parameter, value] : c.folders) {
            setText(*parameter, value);
        }

        EXPECT_EQ(c.error, userError(lf_scanAirportsStep));

        EXPECT_EQ(c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call},
                  services->calls());
        EXPECT_TRUE(log->contains(std::string("++++++++++++++++++++++++ airports scan ") +
                                  (c.automatic ? "automatic" : "manual") +
                                  " starts +++++++++++++++++++++++++++++"));
        EXPECT_EQ(c.error.empty(), log->contains("-------------------------- airports scan ends    "
                                                 "----------------------------"));
        // A failed step keeps the airport scan requested, in memory and in the file alike.
        EXPECT_EQ(!c.error.empty(), SCAN_AIRPORTS.value());
        EXPECT_EQ(c.error.empty() ? "false" : "true", stored("SCAN_AIRPORTS"));
    }
}

// A scan service that reports nothing found is not an error: the step warns, and the request stays
// set for the next start.
TEST_F(ScanStepsTest, AScanThatFoundNothingKeepsTheRequest) {
    services->setResult("gf_scanAddonAirports", false);
    lf_scanAirportsStep();
    EXPECT_EQ("Warning: Scan has not found any add-on airports", mainWindow.messageText());
    EXPECT_TRUE(log->contains("Warning: Scan has not found any add-on airports"));
    EXPECT_TRUE(SCAN_AIRPORTS.value());
    EXPECT_TRUE(widget(SCAN_AIRPORTS).checked);
    EXPECT_EQ("true", stored("SCAN_AIRPORTS"));
}

// The service hook counts the entries of both output folders at the moment the scan is called,
// which proves the emptying happens before the scan.
TEST_F(ScanStepsTest, TheScanOutputFoldersAreEmptiedOrMade) {
    fs::remove_all(work / "airports" / "my_thirdparty");
    writeBytes(work / "airports" / "my_ORBX" / "EGLL.xml", "x");
    writeBytes(work / "airports" / "my_ORBX" / "EGLL.txt", "x");
    writeBytes(work / "airports" / "my_ORBX" / "keep" / "EGKK.xml", "x");
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    services->onCall("gf_scanAddonAirports", [&] {
        seen.emplace_back(std::distance(fs::directory_iterator(work / "airports" / "my_ORBX"),
                                        fs::directory_iterator()),
                          std::distance(fs::directory_iterator(work / "airports" / "my_thirdparty"),
                                        fs::directory_iterator()));
    });

    lf_scanAirportsStep();

    // Only the sub-folder is left in my_ORBX; my_thirdparty was made.
    EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}}), seen);
    EXPECT_TRUE(fs::exists(work / "airports" / "my_ORBX" / "keep" / "EGKK.xml"));
}

// Emptying removes the files of any extension at the top level, and leaves sub-folders with their
// contents.
TEST_F(ScanStepsTest, EmptyingAFolder) {
    writeBytes(work / "f" / "a.xml", "");
    writeBytes(work / "f" / "b", "");
    writeBytes(work / "f" / "sub" / "c.xml", "");
    lf_emptyFolder(work / "f");
    EXPECT_EQ(1, std::distance(fs::directory_iterator(work / "f"), fs::directory_iterator()));
    EXPECT_TRUE(fs::exists(work / "f" / "sub" / "c.xml"));

    // Nothing to do for a missing folder or a file.
    writeBytes(work / "file", "x");
    lf_emptyFolder(work / "missing");
    lf_emptyFolder(work / "file");
    EXPECT_TRUE(fs::exists(work / "file"));
}

// A file-system error while emptying becomes user error 5 carrying the library's own text, which
// is obtained here by provoking the same error directly.
TEST_F(ScanStepsTest, AFileSystemFailureWhileEmptyingIsUserErrorFive) {
    // Linux: the state of a looping link cannot be read. Windows reports such a state as not
    // found, and there a file that another program holds open cannot be removed.
    SCOPED_TRACE(ksb::test::kWindows ? "windows: a file held open" : "linux: a looping link");
    const fs::path folder = work / "folder";
    std::optional<std::ifstream> reader;
    if (ksb::test::kWindows) {
        writeBytes(folder / "a.xml", "x");
        reader.emplace(folder / "a.xml");
        ASSERT_TRUE(reader->is_open());
    } else {
        // A link named "folder" that points to itself, so reading its state fails.
        fs::create_symlink("folder", folder);
    }
    std::string expected;
    try {
        if (ksb::test::kWindows) {
            (void)fs::remove(folder / "a.xml");
        } else {
            (void)fs::exists(folder);
        }
    } catch (const fs::filesystem_error& e) {
        expected = std::string("5: ") + e.what();
    }
    // Guards the setup: if the provoking call did not fail, the comparison below would prove
    // nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, userError([&] { lf_emptyFolder(folder); }));
}

// How the stock-airports path is built from SIM_INSTALL_PATH, and the warning given when that
// folder is missing.
TEST_F(ScanStepsTest, TheStockAirportsPath) {
    struct Case {
        const char* name;
        std::string installPath;
        std::string text;
        bool exists;
    };
    // Drive C is mapped into a temporary folder, and root() is the text the rows use for C.
    const ksb::test::ScopedDrive drive('C', driveC.path());
    const std::string& c = drive.root();
    // A trailing slash or backslash is kept as it is, with "Scenery" appended after it; without
    // one, a backslash is inserted first. An empty install path gives just "Scenery".
    const Case cases[] = {
        {"ends in a backslash", c + "\\P3D v5\\", c + "\\P3D v5\\Scenery", true},
        {"ends in a slash", c + "\\P3D v5/", c + "\\P3D v5/Scenery", true},
        {"no separator", c + "\\P3D v5", c + "\\P3D v5\\Scenery", true},
        {"missing folder", c + "\\P3D v6", c + "\\P3D v6\\Scenery", false},
        {"empty", "", "Scenery", false},
    };
    fs::create_directories(driveC.path() / "P3D v5" / "scenery");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The message line keeps its text between rows, so it is cleared before each check.
        mainWindow.clearError();
        gf_clearMessage();
        SIM_INSTALL_PATH.assign(row.installPath);

        lf_checkStockAirportsPath();

        EXPECT_EQ(row.text, stockAirportsPath.text());
        const std::string warning = "Stock airports path does not exist: " + row.text;
        EXPECT_EQ(row.exists ? "" : warning, mainWindow.messageText());
        EXPECT_EQ(!row.exists, log->contains(warning));
    }
}

// The parameters file says no rescan is needed, but without output/LiveriesScanned.xml the
// start-up logs that the file is gone and forces scanLiveries(true, ...).
TEST_F(ScanStepsTest, AMissingLiveriesFileForcesARescan) {
    writeParameters({{"SCAN_LIVERIES", "false"}, {"SCAN_AIRPORTS", "false"}});
    // The worker gives this count back when start-up ends, so each call is counted first, as the
    // window would count it.
    activeWorkers = 1;
    lf_startUpKSBY();
    EXPECT_TRUE(log->contains("File " + ksb::test::nativePath("output/LiveriesScanned.xml") +
                              " is gone, rescan liveries"));
    const auto calls = services->calls();
    EXPECT_NE(calls.end(),
              std::find(calls.begin(), calls.end(), "gf_scanLiveries(true, true, false, {})"));
    // The forced rescan then clears the request and stores the cleared value.
    EXPECT_FALSE(SCAN_LIVERIES.value());
    EXPECT_EQ("false", stored("SCAN_LIVERIES"));

    // With the file there nothing is rescanned.
    writeBytes(work / "output" / "LiveriesScanned.xml", "<liveries/>");
    // With the scan file in place, the second start calls the scan with rescan false.
    services->clearCalls();
    activeWorkers = 1;
    lf_startUpKSBY();
    const auto again = services->calls();
    EXPECT_NE(again.end(),
              std::find(again.begin(), again.end(), "gf_scanLiveries(false, true, false, {})"));
}

} // namespace
