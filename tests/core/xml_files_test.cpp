/*
 * Tests gf_listXmlFiles, which returns the regular files directly in a folder whose extension is
 * .xml in any letter case. It skips subfolders and folders named like XML files, and it includes
 * symbolic links to files on Linux. An entry whose state cannot be read makes it throw the same
 * filesystem_error that fs::status gives.
 */
#include "core/xml_files.h"
#include "support/file_bytes.h"
#include "support/on_windows.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(XmlFilesTest, RegularXmlFilesDirectlyInTheFolder) {
    ksb::test::TempFolder folder;
    // "EDDF.xmlx" and "LFPG.xml.bak" have other extensions, and "xml" has none.
    for (const char* name : {"EHAM.xml", "EGLL.XML", "KSEA.Xml", "notes.txt", "EDDF.xmlx", "xml",
                             ".xml", "LFPG.xml.bak"}) {
        ksb::test::writeBytes(folder / name, "");
    }
    ksb::test::writeBytes(folder / "sub" / "LOWW.xml", "");
    // A directory with an .xml name must not be listed.
    fs::create_directory(folder / "folder.xml");
    // Windows lets no test make a symbolic link; on Linux a link to a file is listed as one.
    if (!ksb::test::kWindows) {
        fs::create_symlink("EHAM.xml", folder / "link.xml");
    }

    std::vector<fs::path> files = gf_listXmlFiles(folder.path());

    std::vector<std::string> names;
    for (const fs::path& file : files) {
        // Each result is the given folder joined with the entry's name.
        EXPECT_EQ(folder.path(), file.parent_path());
        names.push_back(file.filename().string());
    }
    std::sort(names.begin(), names.end());
    // ".xml" alone is a name without an extension.
    EXPECT_EQ(ksb::test::kWindows
                  ? (std::vector<std::string>{"EGLL.XML", "EHAM.xml", "KSEA.Xml"})
                  : (std::vector<std::string>{"EGLL.XML", "EHAM.xml", "KSEA.Xml", "link.xml"}),
              names);
    // Even with four entries, the capacity must be at least 512, so the list reserves room before
    // it is filled.
    EXPECT_GE(files.capacity(), 512u);
}

TEST(XmlFilesTest, AnEntryWhoseStateCannotBeReadThrows) {
    KSBY_NOT_ON_WINDOWS(ksb::test::kNoStateError);
    ksb::test::TempFolder folder;
    // A link to itself cannot be resolved, so reading its state fails. The expected text comes
    // from fs::status on the same path, so the comparison does not depend on the platform's
    // wording.
    fs::create_symlink("loop.xml", folder / "loop.xml");
    std::string expected;
    try {
        (void)fs::status(folder / "loop.xml");
    } catch (const fs::filesystem_error& e) {
        expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    try {
        (void)gf_listXmlFiles(folder.path());
        // This line is reached only if the listing did not throw.
        ADD_FAILURE() << "no exception";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(expected, e.what());
    }
}

} // namespace
