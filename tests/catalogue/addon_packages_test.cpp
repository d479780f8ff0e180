// The AI add-on packages of add-ons.cfg (with their add-on.xml) and simobjects.cfg.
#include "catalogue/addon_packages.h"
#include "catalogue_test_fixture.h"
#include "platform/utf8_path.h"
#include "support/livery_tree.h"
#include "support/native_path_text.h"
#include "support/on_windows.h"
#include "support/realdata.h"
#include "support/scoped_env.h"

#include <filesystem>

namespace {

using namespace ksb::test;
namespace fs = std::filesystem;

class AddonPackagesTest : public CatalogueTest {
protected:
    // Setting SIM_INSTALL_PATH lets relative paths from simobjects.cfg join the tree's install
    // folder.
    void SetUp() override {
        CatalogueTest::SetUp();
        SIM_INSTALL_PATH.assign(tree.simInstallPath());
        freshLog();
    }
    std::string fx() const { return tree.root().string(); }
    // A path the program joins below the tree, written with the platform's separator; paths read
    // from a .cfg or add-on.xml stay as the file wrote them.
    std::string joined(std::string_view rest) const { return fx() + nativePath(rest); }

    StandardLiveryTree tree;
};

TEST_F(AddonPackagesTest, TheStandardTree) {
    std::vector<std::string> roots{"D:\\mine"};
    // Both readers append to the same vector, so the existing entry stays first and the call order
    // gives the order of the roots.
    lf_readAddOnsCfg(roots);
    lf_readSimObjectsCfg(roots);
    // The add-on.xml path keeps forward slashes as written. The MyAI path is joined by the program
    // and so uses native separators.
    EXPECT_EQ(
        (std::vector<std::string>{"D:\\mine", fx() + "/addons/AIPack/SimObjects/Airplanes",
                                  joined("/sim/Prepar3D v5/SimObjects/MyAI"), "D:\\external_ai"}),
        roots);
    EXPECT_EQ((std::vector<std::string>{
                  "",
                  "Reading " + joined("/appdata/Lockheed Martin/Prepar3D v5/add-ons.cfg") +
                      " for AI add-on packages...",
                  "path found:" + fx() + "/addons/AIPack",
                  "   exploring " + joined("/addons/AIPack/add-on.xml"),
                  "      Simobjects found:" + fx() + "/addons/AIPack/SimObjects/Airplanes",
                  "1 AI add-on packages found", "",
                  "Reading " + joined("/programdata/Lockheed Martin/Prepar3D v5/simobjects.cfg") +
                      " for AI add-on packages...",
                  "2 AI add-on packages found"}),
              logLines());
}

// Without any of the three files each reader only logs the missing file, and no root is added.
TEST_F(AddonPackagesTest, MissingFilesAddNothing) {
    fs::remove(tree / "appdata/Lockheed Martin/Prepar3D v5/add-ons.cfg");
    fs::remove(tree / "programdata/Lockheed Martin/Prepar3D v5/simobjects.cfg");
    fs::remove(tree / "addons/AIPack/add-on.xml");
    std::vector<std::string> roots;
    lf_readAddOnsCfg(roots);
    lf_readSimObjectsCfg(roots);
    EXPECT_TRUE(roots.empty());
    const std::string addOns = joined("/appdata/Lockheed Martin/Prepar3D v5/add-ons.cfg");
    const std::string simObjects =
        joined("/programdata/Lockheed Martin/Prepar3D v5/simobjects.cfg");
    EXPECT_EQ((std::vector<std::string>{"", "Reading " + addOns + " for AI add-on packages...",
                                        addOns + " not found!", "",
                                        "Reading " + simObjects + " for AI add-on packages...",
                                        simObjects + " not found!"}),
              logLines());
}

// A package whose add-on.xml is missing is logged and counts as zero packages.
TEST_F(AddonPackagesTest, AMissingAddOnXml) {
    fs::remove(tree / "addons/AIPack/add-on.xml");
    std::vector<std::string> roots;
    lf_readAddOnsCfg(roots);
    EXPECT_TRUE(roots.empty());
    EXPECT_TRUE(logHas(joined("/addons/AIPack/add-on.xml") + " not found!"));
    EXPECT_TRUE(logHas("0 AI add-on packages found"));
}

struct PackageSectionCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> handled;
};

// Header words inside a value are not headers. A discovery section, even indented, ends the
// package before it. A section needs a true active line. A line carrying a required key is dropped
// even if it also holds PATH. Lines before the first header are ignored. A section ending the
// input is still handled.
TEST(AddonSections, HeadersActiveKeysAndDroppedLines) {
    const PackageSectionCase cases[] = {
        {"a path holding the header word stays a path",
         {"[Package.0]", "PATH=D:\\AI Packages\\X", "ACTIVE=true"},
         {"PATH=D:\\AI Packages\\X", "ACTIVE=true"}},
        {"a discovery section is not read and ends the package",
         {"[Package.0]", "PATH=A", "ACTIVE=true", " [DiscoveryPath.0]", "PATH=B", "ACTIVE=TRUE"},
         {"PATH=A", "ACTIVE=true"}},
        {"without a true active line nothing", {"[Package.0]", "PATH=A", "ACTIVE=false"}, {}},
        {"a required line is never handled",
         {"[Package.0]", "REQUIRED=true PATH=A", "ACTIVE=true"},
         {"ACTIVE=true"}},
        {"lines before the first header are ignored",
         {"PATH=A", "ACTIVE=true", "[Package.1]", "PATH=B"},
         {}},
        {"the last section is finished",
         {"[Package.0]", "PATH=A", "[package.1]", "PATH=B", "Active=True"},
         {"PATH=B", "Active=True"}},
    };
    for (const PackageSectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> handled;
        // Header and required-key names are matched only in the spellings given here. The callback
        // receives each line of an accepted section.
        lf_readCfgSections(c.lines, {"Package", "PACKAGE", "package"}, {"Required", "REQUIRED"},
                           [&handled](const std::string& line) { handled.push_back(line); });
        EXPECT_EQ(c.handled, handled);
    }
}

// Each category line marks the path line after it, in any of these letter cases. A relative path
// joins the package folder with the platform separator, and an absolute one is kept as written.
// The unmarked Other, the empty path and the drive path add nothing.
TEST_F(AddonPackagesTest, ComponentPathsOfAnAddOnXml) {
    const std::vector<std::string> lines{"<Category>SimObjects</Category>",
                                         "<Path>SimObjects</Path>",
                                         "<Path>Other</Path>",
                                         "<Category>Simobjects</Category>",
                                         "<Path></Path>",
                                         "<Category>SIMOBJECTS</Category>",
                                         "<Path>D:\\Lights Reborn\\SimObjects</Path>",
                                         "<Category>simobjects</Category>",
                                         "<Path>/abs/AI</Path>"};
    std::vector<std::string> roots;
    lf_findSimObjectsInPackage(lines, fx() + "/pkg", roots);
    // The marked line is the path line only: "<Path>SimObjects</Path>" marks nothing.
    EXPECT_EQ((std::vector<std::string>{joined("/pkg/SimObjects"), "/abs/AI"}), roots);
}

TEST_F(AddonPackagesTest, RelativeSimObjectsPathsJoinTheInstallFolder) {
    // Three entries: a relative path, a bare Path line with no value, and SimObjects\Rotorcraft.
    // Only the first adds a root, joined to the install folder with native separators.
    writeBytes(tree / "programdata/Lockheed Martin/Prepar3D v5/simobjects.cfg",
               "[Entry.0]\nPath=MyFolder\\AI\nActive=True\n[Entry.1]\nPath\nActive=True\n"
               "[ENTRY.2]\nPath=SimObjects\\Rotorcraft\nACTIVE=TRUE\n");
    std::vector<std::string> roots;
    lf_readSimObjectsCfg(roots);
    EXPECT_EQ((std::vector<std::string>{joined("/sim/Prepar3D v5/MyFolder/AI")}), roots);
}

// add-ons.cfg as an 8-bit file gives it: a package folder named in Windows-1252 (the user's own
// Documents folder, say) is explored, and its relative component joins it.
TEST_F(AddonPackagesTest, AnEightBitPackageFolderIsExplored) {
    // The 1252 text names those bytes on Linux, the code page's letters on Windows.
    const fs::path package =
        tree / "addons" / platform::pathFromUtf8(kWindows ? "Fl\xC3\xB8y AI" : "Fl\xF8y AI");
    writeBytes(package / "add-on.xml",
               "<SimBase.Document>\n  <AddOn.Component>\n    <Category>SimObjects</Category>\n"
               "    <Path>SimObjects</Path>\n  </AddOn.Component>\n</SimBase.Document>\n");
    // The cfg holds the raw 8-bit byte in the folder name, and a second package follows to show
    // reading carries on past it.
    writeBytes(tree / "appdata/Lockheed Martin/Prepar3D v5/add-ons.cfg",
               "[Package.0]\nPATH=" + joined("/addons/Fl") + "\xF8y AI\nACTIVE=true\n" +
                   "[Package.1]\nPATH=" + fx() + "/addons/AIPack\nACTIVE=true\n");
    std::vector<std::string> roots;
    lf_readAddOnsCfg(roots);
    // The expected root is the folder's real path, given native separators and converted to UTF-8.
    EXPECT_EQ(
        (std::vector<std::string>{platform::utf8FromPath((package / "SimObjects").make_preferred()),
                                  fx() + "/addons/AIPack/SimObjects/Airplanes"}),
        roots);
    EXPECT_TRUE(logHas("2 AI add-on packages found"));
}

TEST_F(AddonPackagesTest, RealAddOnXmlFiles) {
    KSBY_REQUIRE_REALDATA();
    const fs::path data = realdataDir();
    struct Case {
        const char* name;
        fs::path package;
        std::vector<std::string> roots;
    };
    const Case cases[] = {
        // Linux looks the name up in the folder's own case; Windows ignores case itself and
        // keeps the add-on.xml's.
        {kWindows ? "windows: bavmm, relative, in the add-on.xml's case"
                  : "linux: bavmm, relative, found in its own case",
         data / "bavmm",
         {(data /
           nativePath(kWindows ? "bavmm/SimObjects/Airplanes" : "bavmm/Simobjects/Airplanes"))
              .string()}},
        {"leab AI package with a mark",
         data / "leab/SAF_ALA14_EF2000_FSX_P3D",
         {(data / nativePath("leab/SAF_ALA14_EF2000_FSX_P3D/SimObjects")).string()}},
        {"airport without SimObjects", data / "leab/LEAB ARV187", {}},
        {"another airport", data / "leab/LEAB_RFN", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites add-ons.cfg with that one package, so each case reads only its own
        // package.
        writeBytes(tree / "appdata/Lockheed Martin/Prepar3D v5/add-ons.cfg",
                   "[Package.0]\nPATH=" + c.package.string() + "\nACTIVE=true\n");
        std::vector<std::string> roots;
        lf_readAddOnsCfg(roots);
        // The airport packages give no roots at all.
        EXPECT_EQ(c.roots, roots);
    }
}

} // namespace
