// The add-on scan with its workers run inline: the folder step and walk, the link and generate
// steps, the off-line learning set-up, the report file and the result.
#include "addon_scan_fixture.h"
#include "airports/bgl_decode.h"
#include "platform/utf8_path.h"
#include "support/on_windows.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace ksb::test {
namespace {

namespace fs = std::filesystem;

// A walk context that runs each worker task at once on the calling thread and advances the
// directory iterator with a plain increment, so the walk is sequential and its lines come in a
// fixed order.
AirportWalkContext inlineContext(AirportScanSink& sink) {
    return {&sink, [](AirportScanTask task) { task(); },
            [](fs::recursive_directory_iterator& it) { ++it; }};
}

// Directory iteration order is not fixed, so ident lists are sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

TEST_F(AddonScanTest, TheFolderStepSkipsWhatItCannotScan) {
    const fs::path drive = fs::current_path() / "drive";
    writeAirportBgl(drive / "addons/EHAM.bgl", "EHAM", 1);
    writeAirportBgl(drive / "Prepar3D v5/Scenery/World/EDDF.bgl", "EDDF", 1);
    writeBytes(drive / "file.txt", "x");
    // Both drive letters map to the same folder, so the stock folder and the add-on folder are
    // reached through drive letters, as on a real installation.
    const ScopedDrive driveD('D', drive);
    const ScopedDrive driveS('S', drive);
    const std::string& d = driveD.root();
    // The install path and stock folder are set to the mapped S: drive, so the stock-folder case
    // below is recognised and links nothing.
    SIM_INSTALL_PATH.assign(driveS.root() + "\\Prepar3D v5");
    stockAirportsPath.set(driveS.root() + "\\Prepar3D v5\\Scenery");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
        std::vector<std::string> linked;
    };
    // Each case gives the text scanned, the messages it must add, and the idents it must link:
    // empty text adds nothing, a missing folder or unmapped drive is reported as not existing, a
    // file as not a folder, and only the add-on folder links EHAM.
    const Case cases[] = {
        {"empty text", "", {}, {}},
        {"missing folder", d + "\\missing", {d + "\\missing does not exist, skipped!"}, {}},
        {"unmapped drive", "Q:\\addons", {"Q:\\addons does not exist, skipped!"}, {}},
        {"a file", d + "\\file.txt", {d + "\\file.txt is not a folder name, skipped!"}, {}},
        {"a stock folder", driveS.root() + "\\Prepar3D v5\\Scenery\\World", {}, {}},
        {"a drive-mapped folder", d + "\\addons", {}, {"EHAM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink sink;
        // Messages pile up across cases, so only those added after this count belong to the case.
        const std::size_t before = messages.messages().size();
        lf_scanSceneryPath(c.text, inlineContext(sink));
        const std::vector<std::string> all = messages.messages();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                  c.messages);
        EXPECT_EQ(sink.linkedIdents(), c.linked);
        if (!c.linked.empty()) {
            ASSERT_FALSE(sink.lines().empty());
            // The first line names the mapped folder's real path, not the D: text, so the walk
            // works on the resolved path.
            EXPECT_EQ(sink.lines().front(),
                      "Scanning for addon airports in " + (drive / "addons").string());
        }
    }
    // Every message line is also logged.
    for (const RecordedMessage& message : messages.all()) {
        EXPECT_TRUE(message.log) << message.text;
    }
}

// scenery.cfg as an 8-bit file gives it: a folder named in Windows-1252 is scanned, one whose
// status cannot be read is skipped with its line, and the scan goes on.
TEST_F(AddonScanTest, AnEightBitSceneryCfgScansEveryFolderItCan) {
    const fs::path drive = fs::current_path() / "drive";
    // The 1252 text names those bytes on Linux, the code page's letters on Windows.
    writeAirportBgl(drive /
                        platform::pathFromUtf8(kWindows ? "EDDM Flughafen M\xC3\xBCnchen"
                                                        : "EDDM Flughafen M\xFCnchen") /
                        "EDDM.bgl",
                    "EDDM", 1);
    // EHAM's area comes after the unreadable one in scenery.cfg, so its generated file shows the
    // scan went past the failure.
    writeAirportBgl(drive / "EHAM" / "EHAM.bgl", "EHAM", 1);
    const ScopedDrive driveD('D', drive);
    const std::string& d = driveD.root();
    // Linux refuses a component of more than 255 bytes; Windows reports such a name missing.
    const std::string tooLong(300, 'x');
    const fs::path programData = fs::current_path() / "programdata";
    // The cfg holds the first folder's name as single bytes, so that folder is found only if the
    // scan converts the name rather than taking the bytes as UTF-8.
    writeBytes(programData / "Lockheed Martin/Prepar3D v5/scenery.cfg",
               "[Area.001]\nActive=TRUE\nLocal=" + d + "\\EDDM Flughafen M\xFCnchen\n" +
                   "[Area.002]\nActive=TRUE\nLocal=" + d + "\\" + tooLong + "\n" +
                   "[Area.003]\nActive=TRUE\nLocal=" + d + "\\EHAM\n");
    // The folder list passed below is empty, so both airports can only be reached through this
    // scenery.cfg.
    const ScopedEnv env("KSBY_PROGRAMDATA", programData.string());
    std::vector<std::string> folders;
    EXPECT_TRUE(gf_scanAddonAirports(true, folders));
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EDDM.xml"));
    EXPECT_TRUE(fs::exists("airports/my_thirdparty/EHAM.xml"));
    const std::string text = d + "\\" + tooLong;
    // Exactly one message: on Windows the too-long name counts as missing; on Linux the status
    // failure is reported with the standard library's own filesystem_error text, built here the
    // same way so the expectation follows its wording.
    EXPECT_EQ((std::vector<std::string>{
                  kWindows ? text + " does not exist, skipped!"
                           : fmt::format("{} cannot be read ({}), skipped!", text,
                                         fs::filesystem_error(
                                             "status", drive / tooLong,
                                             std::make_error_code(std::errc::filename_too_long))
                                             .what())}),
              messages.messages());
}

// Only KJFK and LEAB may link: the expected set leaves out the mixed-case .Bgl file, the files
// under the statics and x_heliports folders, the one under the stock folder, and the BGL built
// without an airport record, while the upper-case .BGL file and one two folders deep are read.
TEST_F(AddonScanTest, TheWalkDecodesOnlyBglFilesWithAnAirportSection) {
    const fs::path root = fs::current_path() / "tree";
    writeAirportBgl(root / "a/EHAM.Bgl", "EHAM", 1);
    writeAirportBgl(root / "statics/EDDF.bgl", "EDDF", 1);
    writeAirportBgl(root / "x_heliports/EDDS.bgl", "EDDS", 1);
    writeAirportBgl(root / "b/KJFK.BGL", "KJFK", 1);
    writeAirportBgl(root / "d/deeper/LEAB.bgl", "LEAB", 1);
    writeAirportBgl(root / "sim/Prepar3D v5/Scenery/EGLL.bgl", "EGLL", 1);
    BglBuilder().section(0x65, Bytes(64, 1)).writeTo(root / "c/terrain.bgl");
    const ScopedDrive driveS('S', root / "sim");
    SIM_INSTALL_PATH.assign(driveS.root() + "\\Prepar3D v5");
    stockAirportsPath.set(driveS.root() + "\\Prepar3D v5\\Scenery");
    RecordingAirportScanSink sink;
    lf_scanFolderForAirports(root, inlineContext(sink));
    EXPECT_EQ(sorted(sink.linkedIdents()), (std::vector<std::string>{"KJFK", "LEAB"}));
    // Each started worker must be counted down again, also when it links something.
    EXPECT_EQ(runningWorkers.load(), 0);
}

// The second of three worker starts throws; the other two files still link, and the abort line for
// the failed start appears exactly once. Which file fails depends on directory order, so only
// counts are checked.
TEST_F(AddonScanTest, FailuresOfStartsAndWorkersAreReportedAndTheWalkGoesOn) {
    const fs::path root = fs::current_path() / "tree";
    for (const char* ident : {"EDDF", "EDDS", "EDDM"}) {
        writeAirportBgl(root / (std::string(ident) + ".bgl"), ident, 1);
    }
    RecordingAirportScanSink sink;
    int starts = 0;
    AirportWalkContext context = inlineContext(sink);
    // Overrides only the start step of the inline context; starts counts every attempt, including
    // the one that throws.
    context.startWorker = [&starts](AirportScanTask task) {
        if (++starts == 2) {
            throw std::runtime_error("no thread");
        }
        task();
    };
    lf_scanFolderForAirports(root, context);
    EXPECT_EQ(sink.linkedIdents().size(), 2u);
    EXPECT_EQ(runningWorkers.load(), 0);
    const std::vector<std::string> lines = sink.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "===>  airports search in folder " + root.string() +
                             " aborted, cause: no thread"),
              1);
}

TEST_F(AddonScanTest, WorkerFailuresAreReportedInnerAndOuter) {
    // One worker at a time, so the failures below come in a fixed order.
    workerLimit = 1;
    const fs::path root = fs::current_path() / "tree";
    for (const char* ident : {"EDDF", "EDDS"}) {
        Bytes bytes = BglBuilder()
                          .airport(BglAirport(ident).parking(BglAirport::kParking, {{}, {}}))
                          .bytes();
        // Cutting 8 bytes off makes reading the parking list run past the end of the file; that
        // read failure is the text expected in the inner and outer abort lines.
        bytes.resize(bytes.size() - 8);
        writeBytes(root / (std::string(ident) + ".bgl"), std::string(bytes.begin(), bytes.end()));
    }
    RecordingAirportScanSink sink;
    lf_scanFolderForAirports(root, inlineContext(sink));
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        paths.push_back(entry.path().string());
    }
    const std::vector<std::string> lines = sink.lines();
    const std::string failure = "read past end: 36 bytes at offset 44 of 72";
    // Expected lines: the header, the exception caught in lf_toParkingPositions, one more line,
    // the inner abort with the failure, the 2 and the end of that line, and the outer abort naming
    // the folder.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Scanning for addon airports in " + root.string());
    EXPECT_TRUE(lines[1].starts_with("===> !? Exception in lf_toParkingPositions: "));
    EXPECT_EQ(lines[3], "===>  airports search aborted, futs inner, \n" + failure + "\n2\n" +
                            lines[2].substr(lines[2].find(": ") + 2));
    EXPECT_EQ(lines[4], "===>  airports search in " + root.string() +
                            " aborted, futs outer error: " + failure);
    EXPECT_EQ(runningWorkers.load(), 0);
}

TEST_F(AddonScanTest, AStopBeforeAStartEndsTheWalkAndTheReportIsStillWritten) {
    writeAirportBgl("tree/EHAM.bgl", "EHAM", 1);
    // Set before the scan starts: no airport file is written, the scan returns false, and the
    // report file still holds its header line.
    stopRequested = 1;
    std::vector<std::string> folders{(fs::current_path() / "tree").string()};
    EXPECT_FALSE(gf_scanAddonAirports(false, folders));
    EXPECT_FALSE(fs::exists("airports/my_thirdparty/EHAM.xml"));
    EXPECT_EQ(fileLines("output/info/AirportsScanLog.txt"),
              (std::vector<std::string>{"Scanning for addon airports in " + folders[0]}));
}

// The publisher comes from the path first: a folder named orbx or starting with ORBX_ gives ORBX
// and a report line; a folder name found in the database read by readDbase gives that publisher
// without a line; anything else is unknown.
TEST_F(AddonScanTest, ThePublisherComesFromThePathOrTheDatabase) {
    readDbase();
    struct Case {
        const char* path;
        const char* publisher;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"/addons/orbx/EHAM.bgl", "ORBX", {"from filename => publisher  ORBX"}},
        {"/addons/ORBX_EHAM/x.bgl", "ORBX", {"from filename => publisher  ORBX"}},
        {"/addons/Aerosoft EHAM/x.bgl", "Aerosoft", {}},
        {"/addons/other/x.bgl", "unknown", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The report is shared and read back whole by reportLines, so it is emptied before each
        // case.
        lf_resetScanGlobals();
        EXPECT_EQ(gf_publisherFromFilename(c.path), c.publisher);
        EXPECT_EQ(reportLines(), c.lines);
    }
}

TEST_F(AddonScanTest, TheLinkStepPointsAtTheArchivedFile) {
    readDbase();
    struct Case {
        const char* name;
        const char* bglPath;
        std::optional<std::string> archive; // the archived file written, if any
        bool folderToo;
        bool linked;
        std::vector<std::string> lines;
        const char* linkFile;
    };
    // Cases: ORBX archive folder missing, ORBX file missing, ORBX file present, third-party folder
    // missing, third-party file present, and an unknown publisher that links nothing and reports
    // nothing even with both folders in place.
    const Case cases[] = {
        {"ORBX folder missing",
         "/orbx/a.bgl",
         std::nullopt,
         false,
         false,
         {"from filename => publisher  ORBX",
          "\n" + nativePath("airports/archive/ORBX") + " folder does not exist\n"},
         nullptr},
        {"ORBX file missing",
         "/orbx/a.bgl",
         std::nullopt,
         true,
         false,
         {"from filename => publisher  ORBX",
          nativePath("airports/archive/ORBX/EHAM.xml") + " does not exist"},
         nullptr},
        {"ORBX file present",
         "/orbx/a.bgl",
         "airports/archive/ORBX/EHAM.xml",
         true,
         true,
         {"from filename => publisher  ORBX",
          "ORBX airport EHAM linked to " + nativePath("airports/archive/ORBX/EHAM.xml")},
         "airports/my_ORBX/EHAM.txt"},
        {"third-party folder missing",
         "/Aerosoft/a.bgl",
         std::nullopt,
         false,
         false,
         {"\n" + nativePath("airports/archive/thirdparty/Aerosoft") + " folder does not exist\n"},
         nullptr},
        {"third-party file present",
         "/Aerosoft/a.bgl",
         "airports/archive/thirdparty/Aerosoft/EHAM.xml",
         true,
         true,
         {"thirdparty EHAM linked to " +
          nativePath("airports/archive/thirdparty/Aerosoft/EHAM.xml")},
         "airports/my_thirdparty/EHAM.txt"},
        {"unknown publisher", "/other/a.bgl", std::nullopt, true, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no archive tree, so a folder or file from an earlier case cannot
        // satisfy it.
        fs::remove_all("airports/archive");
        lf_resetScanGlobals();
        if (c.folderToo) {
            fs::create_directories("airports/archive/ORBX");
            fs::create_directories("airports/archive/thirdparty/Aerosoft");
        }
        if (c.archive) {
            // A stand count of 42 lets the check below tell a linked airport (42) from one not
            // linked (0).
            writeArchive(*c.archive, 42);
        }
        ScannedAirport airport;
        airport.ident = "EHAM";
        // -1 shows that the link step writes the count on both paths, 0 when nothing is linked.
        int archived = -1;
        EXPECT_EQ(lf_linkArchivedAirport(airport, archived, c.bglPath), c.linked);
        EXPECT_EQ(archived, c.linked ? 42 : 0);
        EXPECT_EQ(airport.bglPath, c.bglPath);
        EXPECT_EQ(reportLines(), c.lines);
        EXPECT_EQ(linkedOrGeneratedCount.load(), c.linked ? 1 : 0);
        if (c.linkFile) {
            // The link file holds the archived path as given, with forward slashes, followed by a
            // newline, while the report line uses the native path.
            EXPECT_EQ(readBytes(c.linkFile), *c.archive + "\n");
        }
    }
}

TEST_F(AddonScanTest, ALinkFileThatCannotBeWrittenLinksNothing) {
    writeArchive("airports/archive/ORBX/EHAM.xml", 42);
    // A folder with contents at the link file's path makes writing it fail; the count stays 0 and
    // nothing is counted as linked.
    fs::create_directories("airports/my_ORBX/EHAM.txt/inside");
    ScannedAirport airport;
    airport.ident = "EHAM";
    int archived = -1;
    EXPECT_FALSE(lf_linkArchivedAirport(airport, archived, "/orbx/a.bgl"));
    EXPECT_EQ(archived, 0);
    EXPECT_EQ(reportLines(),
              (std::vector<std::string>{"from filename => publisher  ORBX",
                                        "===> " + nativePath("airports/my_ORBX/EHAM.txt") +
                                            " could not be written"}));
    EXPECT_EQ(linkedOrGeneratedCount.load(), 0);
}

// The archive states 3 stands; a BGL with 2 or 3 gates is only linked, one with 4 is also
// generated.
TEST_F(AddonScanTest, ArchivedStandCountsDecideWhetherTheAirportIsAlsoGenerated) {
    struct Case {
        const char* name;
        std::uint32_t gates;
        bool generated;
    };
    const Case cases[] = {{"fewer", 2, false}, {"equal", 3, false}, {"more", 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("tree");
        // The generated file from an earlier case would hide a case that generates nothing.
        fs::remove("airports/my_ORBX/EHAM.xml");
        writeArchive("airports/archive/ORBX/EHAM.xml", 3);
        writeAirportBgl("tree/orbx/EHAM.bgl", "EHAM", c.gates);
        std::vector<std::string> folders{(fs::current_path() / "tree").string()};
        EXPECT_TRUE(gf_scanAddonAirports(false, folders));
        // When the airport is generated the link file is not required either way.
        EXPECT_TRUE(fs::exists("airports/my_ORBX/EHAM.txt") || c.generated);
        EXPECT_EQ(fs::exists("airports/my_ORBX/EHAM.xml"), c.generated);
    }
}

TEST_F(AddonScanTest, TheGeneratedFileHoldsTheSortedStandsAndSaysSo) {
    struct Case {
        const char* name;
        std::uint32_t gates;
        int helipads;
        const char* line;
    };
    const Case cases[] = {
        {"one helipad", 0, 1, "Generated EHAM.xml: 1 position, of which 1 helipad"},
        {"one gate", 1, 0, "Generated EHAM.xml: 1 position"},
        {"gates and helipads", 10, 2, "Generated EHAM.xml: 12 positions, of which 2 helipads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lf_resetScanGlobals();
        fs::remove_all("tree");
        writeAirportBgl("tree/EHAM.bgl", "EHAM", c.gates, c.helipads);
        RecordingAirportScanSink ignored;
        ++runningWorkers;
        // The scan's own walk-context sink is used, so the lines land in the shared report that
        // reportLines reads.
        lf_toParkingPositions("tree/EHAM.bgl", *gf_scanWalkContext().sink);
        const std::vector<std::string> lines = reportLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        // The reset at the start of each case leaves the count at 1: one generated file per case.
        EXPECT_EQ(linkedOrGeneratedCount.load(), 1);
    }
    // The file checked is the one left by the last case: 10 gates and 2 helipads.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file("airports/my_thirdparty/EHAM.xml"));
    std::vector<std::string> names;
    for (const pugi::xpath_node node : doc.select_nodes("//parkpos")) {
        names.push_back(node.node().attribute("id").value());
    }
    // Ids are sorted as text, so g10 comes before g2, and the helipads come after the gates.
    EXPECT_EQ(names, (std::vector<std::string>{"g1", "g10", "g2", "g3", "g4", "g5", "g6", "g7",
                                               "g8", "g9", "helipad1", "helipad2"}));
    // The name was written as Airport padded with zero bytes to 10; it reads back without the
    // padding.
    EXPECT_EQ(gf_readStringParameter(doc, "airport_name"), "Airport");
    EXPECT_EQ(gf_readStringParameter(doc, "publisher"), "unknown");
    EXPECT_EQ(gf_readStringParameter(doc, "BGLpath"), "tree/EHAM.bgl");
    EXPECT_EQ(gf_readIntParameter(doc, "altitude"), 328);
    EXPECT_EQ(gf_readIntParameter(doc, "num_parkpos"), 12);
}

TEST_F(AddonScanTest, AGeneratedFileThatCannotBeWrittenIsReported) {
    // A folder with contents at the output path makes generating the file fail; the scan returns
    // false, counts nothing, and leaves the folder as it was.
    fs::create_directories("airports/my_thirdparty/EHAM.xml/inside");
    writeAirportBgl("tree/EHAM.bgl", "EHAM", 2);
    std::vector<std::string> folders{(fs::current_path() / "tree").string()};
    EXPECT_FALSE(gf_scanAddonAirports(false, folders));
    const std::vector<std::string> lines = fileLines("output/info/AirportsScanLog.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "===> Generating " + nativePath("airports/my_thirdparty/EHAM.xml") +
                            " did not succeed"),
              lines.end());
    EXPECT_EQ(linkedOrGeneratedCount.load(), 0);
    EXPECT_TRUE(fs::is_directory("airports/my_thirdparty/EHAM.xml/inside"));
}

TEST_F(AddonScanTest, GeneratedFilesOfAirportsWithQualityFactorsAreLearnedOffline) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> orbx; // ident, stock file has factors
        std::vector<std::pair<std::string, bool>> thirdParty;
        std::vector<std::string> copied;
        bool orbxMark;
        std::int32_t tblo;
        std::vector<std::string> logLines;
    };
    // Each case gives the ORBX and third-party airports with whether their stock archive has a
    // quality factor, the idents expected in TO_BE_LEARNED_OFFLINE, the ORBX mark, the count of
    // airports to learn, and log lines. Only airports whose stock file has factors are copied.
    const Case cases[] = {
        {"nothing generated", {}, {}, {}, true, 0, {}},
        {"ORBX with and without factors",
         {{"EHAM", true}, {"EDDF", false}},
         {},
         {"EHAM"},
         true,
         1,
         {"EHAM copied to " + nativePath("TO_BE_LEARNED_OFFLINE/EHAM.xml")}},
        {"ORBX without factors",
         {{"EDDF", false}},
         {},
         {},
         true,
         0,
         {"All your ORBX airports are done, no off line learning needed."}},
        {"ORBX copies kept when third party needs none",
         {{"EHAM", true}},
         {{"EDDS", false}},
         {"EHAM"},
         true,
         1,
         {"All your third party airports are done, no off line learning needed."}},
        {"both copied",
         {{"EHAM", true}},
         {{"EDDS", true}, {"EDDM", false}},
         {"EDDS", "EHAM"},
         true,
         2,
         {"EDDS copied to " + nativePath("TO_BE_LEARNED_OFFLINE/EDDS.xml")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"airports/my_ORBX", "airports/my_thirdparty",
                                   "airports/archive/stock"}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        // A stale file from before the scan; it is not in any expected list, and the folder must
        // not exist when nothing is copied.
        writeBytes("TO_BE_LEARNED_OFFLINE/OLD.xml", "old");
        const auto place = [&](const auto& idents, const char* folder) {
            for (const auto& [ident, factors] : idents) {
                // Each airport gets a generated file, its link file, and a stock archive with a
                // quality factor of 40 or none.
                writeArchive(fs::path(folder) / (ident + ".xml"), 5);
                writeBytes(fs::path(folder) / (ident + ".txt"), "link\n");
                writeArchive("airports/archive/stock/" + ident + ".xml", 5,
                             factors ? std::optional<int>(40) : std::nullopt);
            }
        };
        place(c.orbx, "airports/my_ORBX");
        place(c.thirdParty, "airports/my_thirdparty");
        // Invalidations from an earlier case must not satisfy the status-region check below.
        port.clearInvalidated();
        freshLog();
        std::vector<std::string> folders;
        // The folder list is empty, so nothing new is found and the scan returns false even when
        // files are copied.
        EXPECT_FALSE(gf_scanAddonAirports(false, folders));
        std::vector<std::string> copied;
        if (fs::exists("TO_BE_LEARNED_OFFLINE")) {
            for (const fs::directory_entry& entry : fs::directory_iterator("TO_BE_LEARNED_OFFLINE")) {
                copied.push_back(entry.path().stem().string());
            }
        }
        EXPECT_EQ(sorted(copied), c.copied);
        EXPECT_EQ(fs::exists("TO_BE_LEARNED_OFFLINE"), !c.copied.empty());
        // A copied airport loses its link file in both folders.
        for (const std::string& ident : c.copied) {
            EXPECT_FALSE(fs::exists("airports/my_ORBX/" + ident + ".txt"));
            EXPECT_FALSE(fs::exists("airports/my_thirdparty/" + ident + ".txt"));
        }
        EXPECT_EQ(mainWindow.orbxScanComplete.load(), c.orbxMark);
        // The count to learn equals the number of files copied: 0, 1 or 2 in these cases.
        EXPECT_EQ(mainWindow.tbloAirports.load(), c.tblo);
        const std::vector<ui::Rect> invalidated = port.invalidated();
        EXPECT_NE(std::find(invalidated.begin(), invalidated.end(), kStatusRegion),
                  invalidated.end());
        for (const std::string& line : c.logLines) {
            EXPECT_TRUE(log->contains(line)) << line;
        }
    }
}

// The first scan generates EHAM and succeeds; a second, finding nothing, returns false.
TEST_F(AddonScanTest, OnlyAScanThatFindsSomethingSucceeds) {
    writeAirportBgl("tree/EHAM.bgl", "EHAM", 2);
    std::vector<std::string> folders{(fs::current_path() / "tree").string()};
    EXPECT_TRUE(gf_scanAddonAirports(false, folders));
    EXPECT_TRUE(log->contains("Airports scan successful"));
    EXPECT_EQ(linkedOrGeneratedCount.load(), 1);
    // A second scan in the same process finds nothing new.
    fs::remove_all("tree");
    fs::create_directories("tree");
    freshLog();
    EXPECT_FALSE(gf_scanAddonAirports(false, folders));
    EXPECT_FALSE(log->contains("Airports scan successful"));
    // The count is not reset by the scan itself, so it stays at the first scan's 1.
    EXPECT_EQ(linkedOrGeneratedCount.load(), 1);
}

TEST_F(AddonScanTest, TheReportFileReplacesTheLastOneAndTheReportIsEmptied) {
    // The old report must be replaced, not appended to.
    writeBytes("output/info/AirportsScanLog.txt", "old report\n");
    writeAirportBgl("tree/EHAM.bgl", "EHAM", 1);
    std::vector<std::string> folders{(fs::current_path() / "tree").string()};
    EXPECT_TRUE(gf_scanAddonAirports(false, folders));
    // With no archived EHAM, the archive counts 0 stands, so the BGL's 1 stand is more and the
    // airport is generated.
    EXPECT_EQ(fileLines("output/info/AirportsScanLog.txt"),
              (std::vector<std::string>{"Scanning for addon airports in " + folders[0],
                                        "===> EHAM has 1 parkpos while archived one has 0",
                                        "Generated EHAM.xml: 1 position"}));
    EXPECT_TRUE(log->contains(nativePath("output/info/AirportsScanLog.txt") + " written"));
    EXPECT_TRUE(reportLines().empty());
    const std::vector<RecordedMessage> all = messages.all();
    ASSERT_FALSE(all.empty());
    // The report in memory is emptied after it is written, and the last message sent is a clear.
    EXPECT_EQ(all.back().kind, RecordedMessage::Kind::clear);
}

TEST_F(AddonScanTest, AReportFileThatCannotBeReplacedIsNotCalledWritten) {
    // A folder with a file in it at the report's path cannot be removed or replaced.
    writeBytes("output/info/AirportsScanLog.txt/inside.txt", "x");
    std::vector<std::string> folders;
    EXPECT_FALSE(gf_scanAddonAirports(false, folders));
    EXPECT_TRUE(log->contains("problems with removing previous files (maybe still open?)"));
    EXPECT_TRUE(log->contains("===> " + nativePath("output/info/AirportsScanLog.txt") +
                              " could not be written"));
    // Checked without the folder part, so the absence holds for either path separator.
    EXPECT_FALSE(log->contains("AirportsScanLog.txt written"));
}

} // namespace
} // namespace ksb::test
