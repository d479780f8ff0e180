// The file walk on its worker threads and the whole scan on fixture trees and the real files:
// discovery order, pruning, one and many workers, the failure seams, the standard tree and the
// load path after it.
#include "catalogue/cfg_file_walk.h"
#include "catalogue/fltsim_sections.h"
#include "catalogue/livery_scan.h"
#include "catalogue/regcodes.h"
#include "catalogue/scan_state.h"
#include "catalogue_test_fixture.h"
#include "core/globals.h"
#include "core/run_values.h"
#include "platform/utf8_path.h"
#include "support/file_bytes.h"
#include "support/livery_tree.h"
#include "support/native_path_text.h"
#include "support/realdata.h"
#include "support/temp_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <future>
#include <sstream>
#include <system_error>
#include <thread>

namespace {

using namespace ksb::test;
namespace fs = std::filesystem;

// Tests drive the cfg file walk through gf_scanAircraftCfgFiles and the full scan through
// gf_scanLiveries, then check the shared results: scannedLiveries, seenTitles, the per-category
// line lists, runningWorkers and the log. FileWalkTest builds its trees under a ScanRoot and uses
// discoveryOrder to predict the walk's order and pruning independently. It replaces thread start
// and iterator increment through gf_setCfgWalkSeams to force failures. StandardTreeScanTest scans
// a prepared tree and then reloads the written output. RealFilesScanTest works on the real files
// under a partial database. Every fixture starts with one worker unless a test raises workerLimit.
std::vector<std::string> fileLines(const fs::path& path) {
    return gf_readRegcodeTxtLines(path).value_or(std::vector<std::string>{});
}

// Keeps the records' order, so comparisons made without sorting also check the order in which the
// walk produced them.
std::vector<std::string> titlesOf(const std::vector<LiveryRecord>& records) {
    std::vector<std::string> titles;
    for (const LiveryRecord& record : records) {
        titles.push_back(record.title);
    }
    return titles;
}

// A folder with one cfg file of one valid section and its items.
void writeLiveryFolder(const fs::path& folder, const std::string& fileName,
                       const std::string& title) {
    writeCfgFile(folder / fileName,
                 {"[fltsim.0]", "title=" + title, "sim=A321", "model=", "texture=AAL",
                  "atc_parking_codes=AAL", "[General]", "atc_model=A321"});
    // The three lists match the section's empty model, texture AAL and sim A321.
    makeLiveryItems(folder, {""}, {"AAL"}, {"A321"});
}

class FileWalkTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The generated tree's database plus A321, so the A321 sections written by
        // writeLiveryFolder have a known model code.
        DbaseSpec spec = generatedTreeDbaseSpec();
        spec.aircrafts.push_back("A321");
        readDbase(spec);
        // Single worker by default; the tests that compare worker counts raise this themselves.
        workerLimit = 1;
    }
    void TearDown() override {
        // Every task must have finished and been counted down. A test that leaves the counter
        // raised fails here rather than in the next test.
        EXPECT_EQ(0, runningWorkers.load());
        CatalogueTest::TearDown();
    }

    // The cfg files in the order a walk finds them, pruned as it prunes.
    std::vector<std::string> discoveryOrder(const fs::path& top) const {
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(top);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string path = it->path().string();
            // A matching folder is not descended into, but the entry itself is still tested as a
            // cfg file below. A root whose own path contains "airport" therefore prunes every
            // folder under it.
            if (path.find("airport") != std::string::npos || path.size() >= 250) {
                it.disable_recursion_pending();
            }
            if (lf_isLiveryCfgFile(*it)) {
                files.push_back(path);
            }
        }
        return files;
    }

    std::vector<LiveryRecord> walk(const fs::path& top) {
        // scannedLiveries and seenTitles are shared state that the walk appends to. Clearing them
        // lets each walk be compared on its own, and stops titles seen earlier from being treated
        // as duplicates.
        scannedLiveries.clear();
        seenTitles.clear();
        // Priority 1; the folder is passed as UTF-8 text, which is why non-ASCII roots need
        // utf8FromPath.
        gf_scanAircraftCfgFiles(1, platform::utf8FromPath(top));
        return scannedLiveries;
    }

    ScanRoot root;
};

TEST_F(FileWalkTest, FileSelectionPruningAndDiscoveryOrder) {
    const fs::path top = root / "ai";
    // aircraft.cfg and sim.cfg match in any letter case, while the .bak copy and aircraft_old.cfg
    // must not be picked up.
    writeLiveryFolder(top / "a", "aircraft.cfg", "Title a");
    writeLiveryFolder(top / "b" / "sub", "AIRCRAFT.CFG", "Title b");
    writeLiveryFolder(top / "c", "Sim.Cfg", "Title c");
    writeLiveryFolder(top / "d", "aircraft.cfg.bak", "Title d");
    writeLiveryFolder(top / "e", "aircraft_old.cfg", "Title e");
    writeLiveryFolder(top / "my_airport_vehicles", "aircraft.cfg", "Title airport");
    writeLiveryFolder(top / "f", "aircraft.cfg", "Title f");
    // The x padding makes the folder's path about 250 characters long. With a 40-character top,
    // 210 x's plus the separator give 251, which is at or past the 250 limit, so nothing below it
    // is read.
    const fs::path longFolder = top / std::string(250 - top.string().size(), 'x');
    writeLiveryFolder(longFolder, "aircraft.cfg", "Title long");
    std::vector<std::string> expected;
    for (const std::string& path : discoveryOrder(top)) {
        // The first component of the relative path is the folder letter: "b/sub/AIRCRAFT.CFG"
        // gives "b", hence "Title b".
        expected.push_back("Title " + fs::relative(path, top).begin()->string());
    }
    // The sorted check proves which files are selected; the unsorted one that follows proves the
    // walk reports them in discovery order.
    EXPECT_EQ((std::vector<std::string>{"Title a", "Title b", "Title c", "Title f"}),
              sortedTexts(expected));
    EXPECT_EQ(expected, titlesOf(walk(top)));
}

// "C:\Flugsimulator Zubehör\Fløy AI Ω": the walk opens the folders and reads the files of
// names with letters of any code page.
TEST_F(FileWalkTest, FoldersOfAnyNameAreWalkedAndTheirFilesRead) {
    // Names built from UTF-8 through pathFromUtf8, so the same bytes name the folders on every
    // platform.
    const fs::path top = root.path() / platform::pathFromUtf8("Flugsimulator Zubeh\xC3\xB6r") /
                         platform::pathFromUtf8("Fl\xC3\xB8y AI \xCE\xA9");
    writeLiveryFolder(top / platform::pathFromUtf8("Sc\xC3\xA8ne \xC3\x89l\xC3\xA8ve"),
                      "aircraft.cfg", "Title a");
    EXPECT_EQ((std::vector<std::string>{"Title a"}), titlesOf(walk(top)));
}

TEST_F(FileWalkTest, ARootWithAirportInItsPathIsReadOneLevelDeep) {
    const fs::path top = root / "my_airport_ai";
    writeLiveryFolder(top, "aircraft.cfg", "Top");
    writeLiveryFolder(top / "sub", "aircraft.cfg", "Below");
    // Only the top file is read: the root's path already contains "airport", so the walk never
    // enters "sub".
    EXPECT_EQ((std::vector<std::string>{"Top"}), titlesOf(walk(top)));
}

TEST_F(FileWalkTest, ManyWorkersGiveTheSameRecordsInTheSameOrder) {
    const GeneratedTree tree = generateLiveryTree(root / "gen", 40, 7);
    // The one-worker result is the reference. Runs with 2 and 8 workers must equal it in full,
    // including the order of the records.
    const std::vector<LiveryRecord> one = walk(root / "gen");
    EXPECT_EQ(tree.sections, one.size());
    EXPECT_EQ(sortedTexts(tree.titles), sortedTexts(titlesOf(one)));
    for (const std::int32_t limit : {2, 8}) {
        SCOPED_TRACE(limit);
        workerLimit = limit;
        EXPECT_EQ(one, walk(root / "gen"));
        EXPECT_EQ(0, runningWorkers.load());
    }
    // The generated tree must not produce incomplete sections or unknown airline codes, or the
    // comparisons above would be testing partial results.
    EXPECT_EQ(0U, incompleteSections.size() + invalidAirlineCodes.size());
}

TEST_F(FileWalkTest, AnIteratorFailureKeepsEveryStartedFile) {
    generateLiveryTree(root / "gen", 12, 3);
    workerLimit = 3;
    std::atomic<int> started{0};
    int steps = 0;
    // The task seam counts each start and runs the task on a detached thread. The iterator seam
    // throws on its 50th increment, which stops the discovery of further files partway through the
    // tree.
    gf_setCfgWalkSeams({[&started](CfgFileTask task) {
                            ++started;
                            std::thread(std::move(task)).detach();
                        },
                        [&steps](fs::recursive_directory_iterator& it) {
                            if (++steps == 50) {
                                throw fs::filesystem_error(
                                    "cannot increment", std::make_error_code(std::errc::io_error));
                            }
                            ++it;
                        }});
    freshLog();
    const std::vector<LiveryRecord> records = walk(root / "gen");
    // The failure must land after more than the three workers' worth of files but before all
    // twelve, so both started and unstarted files exist.
    ASSERT_GT(started.load(), 3);
    ASSERT_LT(started.load(), 12);
    // Every task that started was taken, also those still running at the failure.
    EXPECT_EQ(static_cast<std::size_t>(started.load()) * 4, records.size());
    // The abort is logged with the root folder and the exception's what() text.
    EXPECT_TRUE(logHas(fmt::format(
        "===> liveries search in folder {} aborted because of iterator problem: {}",
        (root / "gen").string(),
        fs::filesystem_error("cannot increment", std::make_error_code(std::errc::io_error))
            .what())));
}

TEST_F(FileWalkTest, ARegularFileAsRootFailsToOpen) {
    writeBytes(root / "file", "x");
    freshLog();
    // The iterator cannot open a regular file, so no records are produced and the constructor's
    // not_a_directory error is logged in the same format as the increment failure.
    EXPECT_TRUE(walk(root / "file").empty());
    const std::string path = (root / "file").string();
    std::error_code error = std::make_error_code(std::errc::not_a_directory);
    EXPECT_TRUE(logHas(fmt::format(
        "===> liveries search in folder {} aborted because of iterator problem: {}", path,
        fs::filesystem_error("recursive directory iterator cannot open directory", fs::path(path),
                             error)
            .what())));
}

TEST_F(FileWalkTest, AThreadThatCannotStart) {
    const fs::path top = root / "ai";
    for (const char* name : {"a", "b", "c"}) {
        writeLiveryFolder(top / name, "aircraft.cfg", std::string("Title ") + name);
    }
    const std::vector<std::string> order = discoveryOrder(top);
    int calls = 0;
    // Only the second task start throws; the first and third run normally.
    gf_setCfgWalkSeams({[&calls](CfgFileTask task) {
                            if (++calls == 2) {
                                throw std::system_error(
                                    std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread start");
                            }
                            std::thread(std::move(task)).detach();
                        },
                        {}});
    freshLog();
    const std::vector<LiveryRecord> records = walk(top);
    EXPECT_EQ(2U, records.size());
    // The failed file is the second in discovery order, and its folder name gives the title that
    // must be missing.
    const std::string failed = "Title " + fs::path(order[1]).parent_path().filename().string();
    for (const LiveryRecord& record : records) {
        EXPECT_NE(failed, record.title);
    }
    // One line for the file whose task could not start, named by its full path.
    EXPECT_TRUE(logHas(fmt::format(
        "===> liveries search in {} aborted, cause: {}", order[1],
        std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                          "thread start")
            .what())));
    // The task that never ran leaves a broken_promise on the waiting side, and that is expected in
    // the log as well.
    EXPECT_TRUE(logHas(fmt::format("===> liveries search aborted, futs inner, {}",
                                   std::future_error(std::future_errc::broken_promise).what())));
}

// An 8-bit file as Windows saves it (Windows-1252): a section whose item cannot be looked up is
// dropped alone, and the file's other sections are kept.
TEST_F(FileWalkTest, AnItemThatCannotBeLookedUpCostsOnlyItsSection) {
    const fs::path folder = root / "ai" / "a321";
    std::vector<std::string> lines;
    const auto section = [&lines](int number, const std::string& title,
                                  const std::string& texture) {
        lines.insert(lines.end(), {fmt::format("[fltsim.{}]", number), "title=" + title, "sim=A321",
                                   "model=", "texture=" + texture, "atc_parking_codes=AAL"});
    };
    section(0, "Scene A321 AAL", "AAL");
    section(1, "Scene A321 AAL D\xFCsseldorf", "D\xFCsseldorf");
    // A texture name too long for the file system to look up.
    section(2, "Scene A321 AAL Long", kTooLongName);
    lines.insert(lines.end(), {"[General]", "atc_model=A321"});
    // Written in the 8-bit code page rather than UTF-8.
    writeCfgFile(folder / "aircraft.cfg", lines, {CfgEncoding::ansi, true});
    makeLiveryItems(folder, {""}, {"AAL"}, {"A321"});
    // The folder the 1252 text names: those bytes on Linux, the code page's letters on Windows.
    fs::create_directories(folder / platform::pathFromUtf8(kWindows ? "texture.D\xC3\xBCsseldorf"
                                                                    : "texture.D\xFCsseldorf"));
    freshLog();
    // The title reaches the simulator with the file's bytes.
    EXPECT_EQ((std::vector<std::string>{"Scene A321 AAL", "Scene A321 AAL D\xFCsseldorf"}),
              titlesOf(walk(root / "ai")));
    // The folder text comes from the first discovered file, which is the only one in this tree.
    const std::string folderText = lf_fileFolder(discoveryOrder(root / "ai").front());
    const std::string item = "texture." + kTooLongName;
    // Windows reports the too-long item as missing; other platforms report the failed lookup along
    // with its status text.
    const std::string line =
        kWindows ? fmt::format("{} [fltsim.2] does not exist", lf_itemText(folderText, item))
                 : fmt::format("{} [fltsim.2] {} cannot be looked up: {}", folderText, item,
                               tooLongStatusText(folder / item));
    // Only [fltsim.2] is listed, which shows that sections 0 and 1 of the same file survived.
    EXPECT_EQ(std::vector<std::string>{line}, incompleteSections.lines());
    // The bad item must be handled as an incomplete section, not as an exception or an abort of
    // the file.
    EXPECT_FALSE(logContains("exception in"));
    EXPECT_FALSE(logContains("aborted"));
}

TEST_F(FileWalkTest, EncodingsAndLineEnds) {
    const fs::path top = root / "ai";
    const CfgFileOptions options[] = {{CfgEncoding::ansi, true},
                                      {CfgEncoding::utf8Mark, false},
                                      {CfgEncoding::utf16le, true},
                                      {CfgEncoding::utf16be, false}};
    // n names each folder and ends each title, so every encoding yields a distinct record.
    int n = 0;
    for (const CfgFileOptions& option : options) {
        const fs::path folder = top / std::to_string(n);
        writeCfgFile(folder / "aircraft.cfg",
                     {"[fltsim.0]", fmt::format("title=Caf\u00e9 {}", n), "sim=A321", "model=",
                      "texture=AAL", "atc_parking_codes=AAL", "[General]", "atc_model=A321"},
                     option);
        makeLiveryItems(folder, {""}, {"AAL"}, {"A321"});
        ++n;
    }
    EXPECT_EQ(
        (std::vector<std::string>{"Caf\u00e9 0", "Caf\u00e9 1", "Caf\u00e9 2", "Caf\u00e9 3"}),
        sortedTexts(titlesOf(walk(top))));
}

TEST_F(FileWalkTest, AnIvaoFileWithoutEncodingIsLogged) {
    // Gone between the walk's discovery and its task.
    const std::string path = (root / "ai/IVAO_MTL/IVAO_A321/aircraft.cfg").string();
    // Takes the place of the count the walk raises before a task starts. The call must bring it
    // back down, or TearDown fails.
    ++runningWorkers;
    freshLog();
    EXPECT_TRUE(lf_searchLiveriesInIvaoFile(1, path).empty());
    EXPECT_TRUE(logHas("===> no character set found for " + path));
}

class StandardTreeScanTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ASSERT_TRUE(gf_readDbase());
        gf_readFixesXml();
        // Setting the simulator's install path makes the scan also walk that tree's folders, which
        // adds MyAI to the folder list below.
        SIM_INSTALL_PATH.assign(tree.simInstallPath());
        workerLimit = 1;
        freshLog();
    }
    std::string fx() const { return tree.root().string(); }

    StandardLiveryTree tree;
};

TEST_F(StandardTreeScanTest, ScanThenLoad) {
    // The list is both input and output: the scan appends the folders it finds and those named
    // elsewhere.
    std::vector<std::string> folders{tree.ai1(), tree.ai2()};
    EXPECT_TRUE(gf_scanLiveries(true, true, true, folders));
    EXPECT_EQ(0, runningWorkers.load());
    const std::string aipack = fx() + "/addons/AIPack/SimObjects/Airplanes";
    // Found by the walk of the simulator's folder: joined with the platform's separator.
    const std::string myAi = nativePath(fx() + "/sim/Prepar3D v5/SimObjects/MyAI");
    EXPECT_EQ((std::vector<std::string>{tree.ai1(), tree.ai2(), aipack, myAi, "D:\\external_ai"}),
              folders);
    // The 15 log lines starting at the first folder's count. The 9 found minus the 1 skipped on
    // priority gives the 8 kept.
    EXPECT_EQ(
        (std::vector<std::string>{
            "6 liveries found in " + tree.ai1(), "2 liveries found in " + tree.ai2(),
            "1 liverie found in " + aipack, "No liveries found in " + myAi,
            "D:\\external_ai does not exist, skipped!", "9 in total", "", "Errors:",
            "1 invalid model code, see " + nativePath("output/errors/InvalidAircraftCodes.txt"),
            "1 invalid aircraft.cfg files, see " +
                nativePath("output/errors/InvalidAircraftCfgFiles.txt"),
            "", "Information:",
            "1 empty aircraft.cfg files, see " +
                nativePath("output/info/AircraftCfgWithNoFltsimSection.txt"),
            "1 liveries updated with real live data from dbase, see " +
                nativePath("output/info/AirlineModelConversions.txt"),
            "1 liverie skipped on priority, see " +
                nativePath("output/info/LiveriesSkippedOnPriority.txt")}),
        logFrom("6 liveries found in " + tree.ai1(), 15));
    EXPECT_FALSE(logContains("Inactive"));
    const std::string ai1 = tree.ai1();
    EXPECT_EQ((std::vector<std::string>{"ZZZZ             in " +
                                        nativePath(ai1 + "/NO_SECTIONS/aircraft.cfg")}),
              fileLines("output/errors/InvalidAircraftCodes.txt"));
    EXPECT_EQ((std::vector<std::string>{nativePath(ai1 + "/BROKEN_GAP/aircraft.cfg") +
                                        " contains non-consecutive [fltsim.x] numbers at .x=2"}),
              fileLines("output/errors/InvalidAircraftCfgFiles.txt"));
    EXPECT_EQ((std::vector<std::string>{nativePath(ai1 + "/NO_SECTIONS/aircraft.cfg")}),
              fileLines("output/info/AircraftCfgWithNoFltsimSection.txt"));
    EXPECT_EQ((std::vector<std::string>{
                  fmt::format("{:80} D-AIPA model A321 => A320", "XAI2 A321 Lufthansa D-AIPA")}),
              fileLines("output/info/AirlineModelConversions.txt"));
    EXPECT_EQ((std::vector<std::string>{"AAL A321 \"XAI2 A321 American Airlines\""}),
              fileLines("output/info/LiveriesSkippedOnPriority.txt"));
    // Categories without entries must not leave a file behind.
    for (const char* file :
         {"InvalidAirlineCodes.txt", "Fixes.txt", "IncompleFltsimSections.txt"}) {
        EXPECT_FALSE(fs::exists(fs::path("output/errors") / file)) << file;
    }
    const std::vector<LiveryRecord> expected{
        livery("AAL", "A321", "XAI A321 Multi BAW/AAL"),
        livery("AAL", "A321", "XAI A321 American Airlines N101NN", "N101NN"),
        livery("AAL", "B738", "B738 AAL American", "N900AN"),
        livery("BAW", "A321", "XAI A321 Multi BAW/AAL"),
        livery("CLX", "B744", "XAI B744F CLX Freighter", "LX-VCA", true),
        livery("DLH", "A320", "XAI2 A321 Lufthansa D-AIPA", "D-AIPA"),
        livery("ZZZ", "A321", "XAI A321 House Colours", "", true),
        livery("ZZZ", "C172", "XAI C172 White"),
    };
    // The count matches the eight records expected above.
    EXPECT_EQ(8, mainWindow.liveriesCount.load());
    // After writing its output the scan empties the shared collections, so the load below starts
    // from nothing.
    EXPECT_TRUE(scannedLiveries.empty());
    EXPECT_EQ(0U, seenTitles.size() + incompleteSections.size() + invalidModelCodes.size());
    EXPECT_TRUE(gf_hasAirlineModelLiveries("CLX", "B744"));

    // The load path reads back exactly what the scan wrote.
    freshLog();
    std::vector<std::string> none;
    // With the first flag false no scan runs; the count comes from the file the scan wrote.
    EXPECT_TRUE(gf_scanLiveries(false, true, true, none));
    EXPECT_TRUE(
        logHas("No scan done, 8 liveries read from " + nativePath("output/LiveriesScanned.xml")));
    gf_readLiveriesXml();
    std::vector<LiveryRecord> loaded = scannedLiveries;
    // Priority is forced to 1 on every loaded record, so only the other fields have to match the
    // expected records.
    for (LiveryRecord& record : loaded) {
        record.priority = 1;
    }
    EXPECT_EQ(expected, loaded);
    // Special: the AIG entry and the single registration of the .TXT file.
    EXPECT_EQ(2U, liveryIndex.specialTitles.size());
}

TEST_F(StandardTreeScanTest, ARescanAfterAStoppedScanFindsTheSameLiveries) {
    std::vector<std::string> folders{tree.ai1(), tree.ai2()};
    // Runs the normal walk of the first root and then raises exitInProgress, so the scan stops
    // before it reaches the later folders.
    gf_setRootFolderWalk([](std::int32_t priority, const std::string& folder) {
        gf_scanAircraftCfgFiles(priority, folder);
        exitInProgress = 1;
    });
    EXPECT_TRUE(gf_scanLiveries(true, false, true, folders));
    // A stopped scan writes no output file.
    EXPECT_FALSE(fs::exists("output/LiveriesScanned.xml"));
    // The hook and the flag are reset, and the folder list is rebuilt because the first call
    // appended to it.
    gf_setRootFolderWalk({});
    exitInProgress = 0;
    folders = {tree.ai1(), tree.ai2()};
    freshLog();
    EXPECT_TRUE(gf_scanLiveries(true, false, true, folders));
    // Nothing kept from the stopped scan may make titles look like duplicates in the rescan.
    EXPECT_FALSE(logContains("already exists"));
    EXPECT_EQ(7, mainWindow.liveriesCount.load());
}

class RealFilesScanTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Some of their types and airlines, not others.
        DbaseSpec spec;
        // Only part of the real files' types and airlines are known, so the scan produces both
        // valid records and unknown-code lines.
        spec.aircrafts = {"A320", "A321", "A332", "B744", "B748", "B772", "B788", "A35K", "E170"};
        spec.large = {"A320", "A321"};
        spec.heavy = {"A332", "B744", "B748", "B772", "B788", "A35K"};
        spec.buzjet = {"C25A"};
        spec.rotorcraft = {"R44"};
        spec.highPerformance = {"F16"};
        spec.cargoTypes = {"B744"};
        spec.icaoAirlines = {"BAW", "CFE", "ZZZ", "PVT"};
        spec.cargoOperators = {"GSS"};
        readDbase(spec);
        // Model code A350 is rewritten to A35K, and the rewrite is logged in codeFixes.
        modelFixes = {{"A350", "A35K"}};
        workerLimit = 4;
        freshLog();
    }
};

TEST_F(RealFilesScanTest, InPlaceEverySectionMissesItsModelFolder) {
    KSBY_REQUIRE_REALDATA();
    const fs::path planes = realdataDir() / "bavmm" / "Simobjects" / "Airplanes";
    // Two roots at priorities 1 and 2, with the files scanned where they lie.
    gf_scanAircraftCfgFiles(1, (realdataDir() / "bavmm").string());
    gf_scanAircraftCfgFiles(2, (realdataDir() / "leab").string());
    EXPECT_EQ(0, runningWorkers.load());
    // No records, because each section's model folder is absent from the real data.
    EXPECT_TRUE(scannedLiveries.empty());
    const std::vector<std::string> incomplete = incompleteSections.lines();
    const auto has = [&incomplete](const std::string& line) {
        return std::find(incomplete.begin(), incomplete.end(), line) != incomplete.end();
    };
    EXPECT_TRUE(has((planes / "A320").string() + "/model.IAE_NWF [fltsim.0] does not exist"));
    const std::vector<std::string> models = invalidModelCodes.lines();
    EXPECT_NE(std::find(models.begin(), models.end(),
                        "Concorde         in " + (planes / "CONC" / "aircraft.CFG").string()),
              models.end());
    EXPECT_NE(std::find(models.begin(), models.end(),
                        "B78X             in " + (planes / "B78X" / "aircraft.cfg").string()),
              models.end());
    const std::vector<std::string> fixes = codeFixes.lines();
    EXPECT_NE(std::find(fixes.begin(), fixes.end(),
                        "Fix: A350 found in " + (planes / "A35K" / "aircraft.cfg").string() +
                            " changed into A35K"),
              fixes.end());
}

// Copies each cfg file into a temporary tree and creates the items its sections name, found by
// a plain key=value split of our own.
void mirrorWithItems(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        if (!lf_isLiveryCfgFile(entry)) {
            continue;
        }
        const fs::path target = to / fs::relative(entry.path(), from);
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target);
        std::istringstream in(readBytes(entry.path()));
        std::string line;
        while (std::getline(in, line)) {
            // Drops the carriage return of CRLF lines.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            // Trims spaces and tabs at both ends; an all-blank text becomes empty.
            const auto trim = [](std::string& text) {
                text.erase(0, text.find_first_not_of(" \t"));
                text.erase(text.find_last_not_of(" \t") + 1);
            };
            trim(key);
            trim(value);
            // Only the key is lowercased; the value keeps its case because it names a folder.
            for (char& c : key) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            // Errors are ignored so that a value which cannot name a folder does not stop the
            // mirroring of the rest.
            std::error_code ignored;
            if (key == "model") {
                // An empty value names the plain "model" folder, otherwise "model." plus the
                // value; texture follows the same rule.
                fs::create_directories(
                    target.parent_path() / (value.empty() ? "model" : "model." + value), ignored);
            } else if (key == "texture") {
                fs::create_directories(target.parent_path() /
                                           (value.empty() ? "texture" : "texture." + value),
                                       ignored);
            } else if (key == "sim") {
                // The sim value names a file with the .air extension.
                writeBytes(target.parent_path() / (value + ".air"), "air");
            }
        }
    }
}

TEST_F(RealFilesScanTest, MirroredWithTheirItems) {
    KSBY_REQUIRE_REALDATA();
    TempFolder mirror;
    mirrorWithItems(realdataDir() / "bavmm" / "Simobjects" / "Airplanes" / "A320", mirror / "A320");
    mirrorWithItems(realdataDir() / "bavmm" / "Simobjects" / "Airplanes" / "A332", mirror / "A332");
    gf_scanAircraftCfgFiles(1, mirror.path().string());
    std::size_t a320 = 0;
    for (const LiveryRecord& record : scannedLiveries) {
        // Every record kept must be BAW, since the other airline's section is expected among the
        // invalid codes.
        EXPECT_TRUE(record.airline == "BAW") << record.title;
        a320 += record.type == "A320" ? 1 : 0;
    }
    // Four BAW sections and one of an airline the database does not know.
    EXPECT_EQ(4U, a320);
    const std::vector<std::string> airlines = invalidAirlineCodes.lines();
    // The unknown code is padded to 12 characters and is followed by the file and section 4.
    EXPECT_NE(std::find(airlines.begin(), airlines.end(),
                        fmt::format("{:12} in {} [fltsim.", "AUH",
                                    (mirror / "A320" / "aircraft.cfg").string()) +
                            std::to_string(4) + "]"),
              airlines.end());
}

} // namespace
