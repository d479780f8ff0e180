// Finding an airport's file, following link files, the learned file's path and the airport
// codes of a folder.
#include "airports_test_fixture.h"
#include "core/xml_files.h"
#include "support/native_path_text.h"
#include "support/on_windows.h"

#include <algorithm>
#include <system_error>

namespace {

using namespace ksb::test;
namespace fs = std::filesystem;

// One fixture file: its path and the exact bytes written there, which for a link file is the text
// of the target path.
struct FixtureFile {
    fs::path path;
    std::string bytes;
};

// The cases fix the candidate order: the third-party link before the third-party file before the
// ORBX link, and the ORBX file before the stock file. A link counts only when its target exists.
TEST_F(AirportsTest, TheAirportFileIsFoundInTheOrderOfItsCandidates) {
    struct Case {
        const char* name;
        std::vector<FixtureFile> files;
        fs::path expected;
        bool exists;
    };
    // One valid airport file's text, used as the content of every candidate that is not a link.
    const std::string airportFile = AirportFileBuilder().text();
    // Only the first line of a link file is read, and it is cut after its last l, which drops "\r
    // " and "; junk". A line with no l is not followed, and the next candidate is taken. A link
    // whose target is missing makes gf_findApfPath empty, yet gf_apfExists still true; only when
    // no candidate file exists at all is it false.
    const Case cases[] = {
        {"the third-party link comes first",
         {{kThirdPartyLink, kArchivedThirdParty.string() + "\n"},
          {kArchivedThirdParty, airportFile},
          {kThirdPartyFile, airportFile},
          {kOrbxFile, airportFile},
          {kStockFile, airportFile}},
         kArchivedThirdParty,
         true},
        {"a link whose target is missing is passed over",
         {{kThirdPartyLink, kArchivedThirdParty.string() + "\n"}, {kOrbxFile, airportFile}},
         kOrbxFile,
         true},
        {"the third-party file before the ORBX link",
         {{kThirdPartyFile, airportFile},
          {kOrbxLink, kArchivedOrbx.string()},
          {kArchivedOrbx, airportFile}},
         kThirdPartyFile,
         true},
        {"a link line ending in a carriage return and blanks",
         {{kOrbxLink, kArchivedOrbx.string() + "\r   \nsecond line\n"},
          {kArchivedOrbx, airportFile},
          {kStockFile, airportFile}},
         kArchivedOrbx,
         true},
        {"anything after the name's last l is cut",
         {{kOrbxLink, kArchivedOrbx.string() + "; junk\n"}, {kArchivedOrbx, airportFile}},
         kArchivedOrbx,
         true},
        {"a link line without any l",
         {{kOrbxLink, "airports/archive/ORBX/EHAM.xm\n"},
          {"airports/archive/ORBX/EHAM.xm", airportFile},
          {kStockFile, airportFile}},
         kStockFile,
         true},
        {"an empty link file",
         {{kThirdPartyLink, ""}, {kOrbxLink, "\n"}, {kStockFile, airportFile}},
         kStockFile,
         true},
        {"the ORBX file before the stock file",
         {{kOrbxFile, airportFile}, {kStockFile, airportFile}},
         kOrbxFile,
         true},
        {"the stock file alone", {{kStockFile, airportFile}}, kStockFile, true},
        {"a link alone, its target missing",
         {{kOrbxLink, kArchivedOrbx.string()}},
         fs::path(),
         true},
        {"nothing at all", {}, fs::path(), false},
        {"another airport's files only",
         {{"airports/archive/stock/EHAMX.xml", airportFile}},
         fs::path(),
         false},
        // Windows finds a file whatever the case of its name.
        {kWindows ? "windows: a lower-case name is the airport's file"
                  : "linux: a lower-case name is another airport's file",
         {{"airports/my_ORBX/eham.xml", airportFile}},
         kWindows ? kOrbxFile : fs::path(),
         kWindows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the whole airports tree so each case sees only its own files.
        fs::remove_all("airports");
        for (const FixtureFile& file : c.files) {
            writeBytes(file.path, file.bytes);
        }
        // For a followed link, the result is the target path, not the link file.
        EXPECT_EQ(gf_findApfPath("EHAM"), c.expected);
        EXPECT_EQ(gf_apfExists("EHAM"), c.exists);
    }
}

TEST_F(AirportsTest, ALinkIsFollowedOnlyToAnExistingFile) {
    // The target holds just "x". The follow succeeds on it anyway, because only the target's
    // existence is checked, as the missing-target case shows.
    writeBytes(kArchivedOrbx, "x");
    struct Case {
        const char* name;
        std::optional<std::string> link; // nullopt: no link file
        std::optional<fs::path> target;
    };
    const Case cases[] = {
        {"plain line", kArchivedOrbx.string() + "\n", kArchivedOrbx},
        {"no line end", kArchivedOrbx.string(), kArchivedOrbx},
        {"missing target", "airports/archive/ORBX/EDDF.xml\n", std::nullopt},
        {"empty file", "", std::nullopt},
        {"no link file", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's link; removing a missing file does nothing.
        fs::remove(kOrbxLink);
        if (c.link) {
            writeBytes(kOrbxLink, *c.link);
        }
        // A sentinel that stays "untouched" whenever the follow fails, showing the out parameter
        // is written only on success.
        fs::path target = "untouched";
        EXPECT_EQ(lf_followApfLink(kOrbxLink, target), c.target.has_value());
        EXPECT_EQ(target, c.target.value_or("untouched"));
    }
}

TEST_F(AirportsTest, TheLearnedFileLiesInTheLearnedFolderOfItsKind) {
    struct Case {
        const char* name;
        fs::path airportFile;
        std::optional<std::string> publisher; // written into the airport file when given
        fs::path expected;
        std::vector<std::string> lines;
        // false keeps the loop from writing any airport file, for the case where the learned path
        // is worked out for an absent file.
        bool fileExists = true;
    };
    // Stock and ORBX archives map to their own learned folders, and my_ORBX maps to learned/ORBX
    // whatever publisher it names. The archived third-party file lands under thirdparty/Aerosoft
    // with no publisher parameter written. A my_thirdparty file uses its publisher parameter as a
    // subfolder only when it is a single plain folder name; otherwise a warning is logged and the
    // parameter ignored. A path outside these folders comes back exactly as given, "./" and "//"
    // included.
    const Case cases[] = {
        {"stock archive",
         kStockFile,
         std::nullopt,
         nativePath("airports/learned/stock/EHAM.xml"),
         {}},
        {"ORBX archive",
         kArchivedOrbx,
         std::nullopt,
         nativePath("airports/learned/ORBX/EHAM.xml"),
         {}},
        {"third-party archive",
         kArchivedThirdParty,
         std::nullopt,
         nativePath("airports/learned/thirdparty/Aerosoft/EHAM.xml"),
         {}},
        {"my_ORBX",
         kOrbxFile,
         std::string("ORBX"),
         nativePath("airports/learned/ORBX/EHAM.xml"),
         {}},
        {"my_thirdparty with a publisher",
         kThirdPartyFile,
         std::string("FlyTampa"),
         nativePath("airports/learned/thirdparty/FlyTampa/EHAM.xml"),
         {}},
        {"my_thirdparty without a publisher",
         kThirdPartyFile,
         std::nullopt,
         nativePath("airports/learned/thirdparty/EHAM.xml"),
         {}},
        {"my_thirdparty file missing",
         "airports/my_thirdparty/EDDF.xml",
         std::nullopt,
         nativePath("airports/learned/thirdparty/EDDF.xml"),
         {},
         false},
        {"publisher leading out of the folder",
         kThirdPartyFile,
         std::string("../../../etc"),
         nativePath("airports/learned/thirdparty/EHAM.xml"),
         {"===> publisher \"../../../etc\" of airports/my_thirdparty/EHAM.xml is not a folder "
          "name, ignored"}},
        {"publisher with a backslash",
         kThirdPartyFile,
         std::string("a\\b"),
         nativePath("airports/learned/thirdparty/EHAM.xml"),
         {"===> publisher \"a\\b\" of airports/my_thirdparty/EHAM.xml is not a folder name, "
          "ignored"}},
        {"publisher with a drive colon",
         kThirdPartyFile,
         std::string("C:"),
         nativePath("airports/learned/thirdparty/EHAM.xml"),
         {"===> publisher \"C:\" of airports/my_thirdparty/EHAM.xml is not a folder name, "
          "ignored"}},
        {"publisher naming the parent folder",
         kThirdPartyFile,
         std::string(".."),
         nativePath("airports/learned/thirdparty/EHAM.xml"),
         {"===> publisher \"..\" of airports/my_thirdparty/EHAM.xml is not a folder name, "
          "ignored"}},
        {"publisher naming the folder itself",
         kThirdPartyFile,
         std::string("."),
         nativePath("airports/learned/thirdparty/EHAM.xml"),
         {"===> publisher \".\" of airports/my_thirdparty/EHAM.xml is not a folder name, "
          "ignored"}},
        {"outside the three folders",
         "./elsewhere//EHAM.xml",
         std::nullopt,
         "./elsewhere//EHAM.xml",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("airports");
        // A new log per case, so logLines holds only this case's warning, if any.
        freshLog();
        if (c.publisher) {
            AirportFileBuilder().parameter("publisher", *c.publisher).write(c.airportFile);
        } else if (c.fileExists) {
            // Without a publisher, the file written holds only airport_name, so the my_thirdparty
            // case without a publisher reads a real file that lacks the parameter.
            AirportFileBuilder().parameter("airport_name", "Schiphol").write(c.airportFile);
        }
        const fs::path learned = lf_learnedPathFor(c.airportFile);
        // Compared as strings, so the separators nativePath produced must match exactly.
        EXPECT_EQ(learned.string(), c.expected.string());
        EXPECT_EQ(logLines(), c.lines);
    }
}

TEST_F(AirportsTest, AirportCodesAreTheFourCharacterStemsOfTheXmlFiles) {
    const fs::path folder = "airports/my_ORBX";
    // Only EHAM, LFPG and KJFK qualify: four-character stems with an xml extension in any letter
    // case. Three- or five-character stems, .txt, .xmlx and a name with no extension do not.
    for (const char* name : {"EHAM.xml", "LFPG.XML", "KJFK.Xml", "ABC.xml", "ABCDE.xml", "EDDF.txt",
                             "EGLL.xmlx", "EDDM"}) {
        writeBytes(folder / name, "x");
    }
    // A directory named like an XML file, which must not yield LOWW.
    fs::create_directories(folder / "LOWW.xml");
    const std::vector<std::string> codes = gf_listAirportCodes(folder);
    // In the order of the folder listing.
    std::vector<std::string> listed;
    // The codes must come in the order gf_listXmlFiles gives, keeping four-character stems; the
    // sorted comparison below then fixes which ones.
    for (const fs::path& file : gf_listXmlFiles(folder)) {
        if (file.stem().string().size() == 4) {
            listed.push_back(file.stem().string());
        }
    }
    EXPECT_EQ(codes, listed);
    std::vector<std::string> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"EHAM", "KJFK", "LFPG"}));
}

TEST_F(AirportsTest, TheFolderListingsFailuresPassThroughAsTheyAre) {
    struct Case {
        const char* name;
        fs::path folder;
        fs::filesystem_error expected;
    };
    // Each expected error is built like the real one, so what() and code() can be compared
    // exactly.
    std::vector<Case> cases = {
        {"a folder that cannot be opened", "airports/missing",
         fs::filesystem_error("directory iterator cannot open directory",
                              fs::path("airports/missing"),
                              std::make_error_code(std::errc::no_such_file_or_directory))},
    };
    // Windows reports a state that cannot be read as not found, and tests make no links there.
    if (!kWindows) {
        fs::create_directories("airports/looped");
        // A symbolic link that points to itself: reading its status fails with too many levels of
        // links, and that error must reach the caller unchanged.
        fs::create_symlink("loop.xml", "airports/looped/loop.xml");
        cases.push_back(
            {"linux: an entry whose state cannot be read", "airports/looped",
             fs::filesystem_error("status", fs::path("airports/looped/loop.xml"),
                                  std::make_error_code(std::errc::too_many_symbolic_link_levels))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)gf_listAirportCodes(c.folder);
            ADD_FAILURE() << "no exception";
        } catch (const fs::filesystem_error& e) {
            // An exception of another type is not caught here and fails the test through gtest.
            EXPECT_STREQ(e.what(), c.expected.what());
            EXPECT_EQ(e.code(), c.expected.code());
        }
    }
}

} // namespace
