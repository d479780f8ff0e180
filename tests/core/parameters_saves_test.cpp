// Single saves of parameters.xml and the removal of an entry: what the file holds afterwards,
// what is logged, and that a file the program cannot read or write keeps its bytes.
#include "core/globals.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "platform/utf8_path.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/parameters_fixture.h"
#include "support/scoped_env.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ksb::test::readBytes;
using ksb::test::writeBytes;

namespace {

// Every file the save writes starts with this XML declaration and a newline.
constexpr const char* kHead = "<?xml version=\"1.0\"?>\n";

// Each parameter is one tab-indented, self-closing element on its own line, the layout the save is
// expected to produce byte for byte.
std::string entry(const std::string& name, const std::string& value) {
    return fmt::format("\t<parameter name=\"{}\" value=\"{}\" />\n", name, value);
}

// Wraps the entries in the parameters root after kHead, with every part ending in a newline, so
// the expected text can be compared as exact bytes.
std::string parametersXml(const std::string& entries) {
    return std::string(kHead) + "<parameters>\n" + entries + "</parameters>\n";
}

// before, when present, is written to the file first. change makes the edit, after is the exact
// expected file content, and valueLine is the name=value line logged ahead of the saved line.
struct SaveCase {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    std::function<void()> change;
    std::string after;
    std::string valueLine;
};

// Covers a number, a check box and a text set, each against an existing element, an element
// without a value attribute, a missing element and a missing file. An existing element is updated
// in place, a missing one is appended at the end of the parameters element, and a missing file is
// created holding only the saved entry.
TEST(ParameterSaves, StoreTheValueInTheFile) {
    const std::string others = entry("LOG", "true") + entry("WEEK", "false");
    const SaveCase cases[] = {
        {"number, existing element", parametersXml(others + entry("MAX_LIVE", "100")),
         [] {
             // Numbers and check boxes change in memory with setRaw and reach the file only
             // through save. Text sets write from setValue itself, as the cases below show.
             MAX_LIVE.setRaw(120);
             MAX_LIVE.save();
         },
         parametersXml(others + entry("MAX_LIVE", "120")), "MAX_LIVE=120"},
        {"number, element without value",
         parametersXml(entry("LOG", "true") + "\t<parameter name=\"MAIN_WINDOW_X\" />\n" +
                       entry("WEEK", "false")),
         [] {
             MAIN_WINDOW_X.setRaw(-250);
             MAIN_WINDOW_X.save();
         },
         parametersXml(entry("LOG", "true") + entry("MAIN_WINDOW_X", "-250") +
                       entry("WEEK", "false")),
         "MAIN_WINDOW_X=-250"},
        {"number, missing element", parametersXml(others),
         [] {
             // The largest signed 32-bit value must be written out in full.
             LAST_EPOCH_TIME.setRaw(2147483647);
             LAST_EPOCH_TIME.save();
         },
         parametersXml(others + entry("LAST_EPOCH_TIME", "2147483647")),
         "LAST_EPOCH_TIME=2147483647"},
        {"number, missing file", std::nullopt,
         [] {
             MAIN_WINDOW_Y.setRaw(33);
             MAIN_WINDOW_Y.save();
         },
         parametersXml(entry("MAIN_WINDOW_Y", "33")), "MAIN_WINDOW_Y=33"},
        {"check box, existing element", parametersXml(others),
         [] {
             LOG.setRaw(false);
             LOG.save();
         },
         parametersXml(entry("LOG", "false") + entry("WEEK", "false")), "LOG=false"},
        {"check box, element without value", parametersXml("\t<parameter name=\"WEEK\" />\n"),
         [] {
             WEEK.setRaw(true);
             WEEK.save();
         },
         parametersXml(entry("WEEK", "true")), "WEEK=true"},
        {"check box, missing element", parametersXml(others),
         [] {
             PARK_FAKE.setRaw(true);
             PARK_FAKE.save();
         },
         parametersXml(others + entry("PARK_FAKE", "true")), "PARK_FAKE=true"},
        {"check box, missing file", std::nullopt,
         [] {
             SIM_TIME.setRaw(false);
             SIM_TIME.save();
         },
         parametersXml(entry("SIM_TIME", "false")), "SIM_TIME=false"},
        {"text set, existing element", parametersXml(others + entry("BLOCK_CALLSIGN", "OLD")),
         [] { BLOCK_CALLSIGN.setValue("A&B \"C\""); },
         parametersXml(others + entry("BLOCK_CALLSIGN", "A&amp;B &quot;C&quot;")),
         "BLOCK_CALLSIGN=A&B \"C\""},
        {"text set, missing element", parametersXml(others),
         [] { PROGRAM_VERSION.setValue("9.3.0"); },
         parametersXml(others + entry("PROGRAM_VERSION", "9.3.0")), "PROGRAM_VERSION=9.3.0"},
        {"text set, missing file", std::nullopt, [] { DBASE_VERSION.setValue(""); },
         parametersXml(entry("DBASE_VERSION", "")), "DBASE_VERSION="},
        {"well-formed file without a parameters element", std::string(kHead) + "<settings />\n",
         [] {
             // A well-formed file with no parameters element keeps its existing root, and a
             // parameters element is appended after it holding the saved entry.
             LOG.setRaw(true);
             LOG.save();
         },
         std::string(kHead) + "<settings />\n<parameters>\n" + entry("LOG", "true") +
             "</parameters>\n",
         "LOG=true"},
    };
    // Each case gets a fresh fixture and log capture, so no case sees another's file or log lines.
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ksb::test::ParametersFixture fixture;
        ksb::test::LogCapture log;
        if (c.before) {
            writeBytes(fixture.parametersFile(), *c.before);
        }

        c.change();

        EXPECT_EQ(readBytes(fixture.parametersFile()), c.after);
        EXPECT_EQ(log.body(),
                  (std::vector<std::string>{c.valueLine, "\"" + fixture.parametersFile().string() +
                                                             "\" saved"}));
        // The save writes through a ".tmp" file beside parameters.xml, and that file must be gone
        // afterwards.
        EXPECT_FALSE(fs::exists(fixture.parametersFile().string() + ".tmp"));
    }
}

// A file that is not well-formed, is empty, or is a folder keeps its bytes. The value still
// changes in memory, and the log reports the failure after the name=value line.
TEST(ParameterSaves, AFileTheProgramCannotReadIsLeftUntouched) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes; // nullopt: a folder holds the name
    };
    const Case cases[] = {
        {"not well-formed", "<parameters>\n\t<parameter name=\"LOG\" value=\"true\">\n"},
        {"empty", ""},
        {"a folder", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ksb::test::ParametersFixture fixture;
        ksb::test::LogCapture log;
        if (c.bytes) {
            writeBytes(fixture.parametersFile(), *c.bytes);
        } else {
            // A folder takes the file's name here, and it must still be empty after the save.
            fs::create_directory(fixture.parametersFile());
        }

        MAX_LIVE.setRaw(120);
        MAX_LIVE.save();

        if (c.bytes) {
            EXPECT_EQ(readBytes(fixture.parametersFile()), *c.bytes);
        } else {
            EXPECT_TRUE(fs::is_empty(fixture.parametersFile()));
        }
        EXPECT_EQ(log.body(),
                  (std::vector<std::string>{"MAX_LIVE=120", "saving xml did not work?"}));
        EXPECT_EQ(MAX_LIVE.value(), 120);
        EXPECT_FALSE(fs::exists(fixture.parametersFile().string() + ".tmp"));
    }
}

TEST(ParameterSaves, AFailedWriteKeepsTheOldBytesAndTheValue) {
    ksb::test::ParametersFixture fixture;
    ksb::test::LogCapture log;
    const std::string before = parametersXml(entry("BLOCK_CALLSIGN", "OLD"));
    writeBytes(fixture.parametersFile(), before);
    // A folder holding the ".tmp" name makes the write fail before parameters.xml is touched. The
    // old bytes survive, the new value stays in memory, and both failure lines are logged.
    fs::create_directory(fixture.parametersFile().string() + ".tmp");

    BLOCK_CALLSIGN.setValue("NEW");

    EXPECT_EQ(readBytes(fixture.parametersFile()), before);
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "NEW");
    EXPECT_EQ(log.body(), (std::vector<std::string>{"BLOCK_CALLSIGN=NEW",
                                                    "could not save to \"" +
                                                        fixture.parametersFile().string() + "\"",
                                                    "saving xml did not work?"}));
}

// A user profile such as "C:\users\Jürgen Müller": the file is saved in the folder the name
// means and read back from it, letters outside the ANSI code page included.
TEST(ParameterSaves, AnApplicationDataFolderOfAnyNameKeepsTheSettings) {
    // Each name is given as escaped UTF-8 bytes. The path is built with pathFromUtf8 and the
    // variable is set with utf8FromPath, so the conversion is exercised in both directions.
    const char* const names[] = {"J\xC3\xBCrgen M\xC3\xBCller", "\xC3\x89l\xC3\xA8ve Fl\xC3\xB8y",
                                 "\xCE\xA9 \xE6\xBC\xA2"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ksb::test::ParametersFixture fixture;
        const fs::path appData = fixture.appData() / platform::pathFromUtf8(name);
        const fs::path file = appData / "KSBY_P3D" / "parameters.xml";
        ksb::test::ScopedEnv env("KSBY_APPDATA", platform::utf8FromPath(appData));
        // Resetting makes the cached data folder follow this case's KSBY_APPDATA.
        gf_resetCoreGlobals();
        fs::create_directories(file.parent_path());
        ksb::test::LogCapture log;

        MAX_LIVE.setRaw(123);
        MAX_LIVE.save();
        MAIN_WINDOW_X.setRaw(-250);
        MAIN_WINDOW_X.save();
        // Setting the value to 0 in memory before gf_readWindowPosition proves that -250 is read
        // back from the file.
        MAIN_WINDOW_X.setRaw(0);

        EXPECT_EQ(ksb::test::storedParameter(file, "MAX_LIVE"), "123");
        EXPECT_TRUE(gf_readWindowPosition());
        EXPECT_EQ(MAIN_WINDOW_X.value(), -250);
        const std::vector<std::string> lines = log.body();
        // Two saves must log two saved lines, each naming the file's path in UTF-8.
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "\"" + platform::utf8FromPath(file) + "\" saved"),
                  2);
    }
}

// A fixture built with false leaves the data folder absent. The save must not create it, yet the
// new value is kept in memory and the failure is logged.
TEST(ParameterSaves, WithoutTheDataFolderNothingIsCreated) {
    ksb::test::ParametersFixture fixture(false);
    ksb::test::LogCapture log;

    AUTO_RANGE.setRaw(false);
    AUTO_RANGE.save();

    EXPECT_FALSE(fs::exists(fixture.dataFolder()));
    EXPECT_FALSE(AUTO_RANGE.value());
    EXPECT_EQ(log.body(), (std::vector<std::string>{"AUTO_RANGE=false",
                                                    "could not save to \"" +
                                                        fixture.parametersFile().string() + "\"",
                                                    "saving xml did not work?"}));
}

// With two lfolder1 elements, only the first is removed. The file is rewritten and logged only
// when an element was removed; a missing element, a file that is not well-formed, or a missing
// file leaves everything untouched and logs nothing.
TEST(ParameterRemoval, RewritesOnlyWhenAnElementWasRemoved) {
    const std::string withFolder =
        parametersXml(entry("LOG", "true") + entry("lfolder1", "") + entry("lfolder1", "x"));
    struct Case {
        const char* name;
        std::optional<std::string> before; // nullopt: no file
        bool tmpFolder;                    // a folder holds "parameters.xml.tmp"
        std::optional<std::string> after;  // nullopt: no file
        std::vector<std::string> log;      // "{saved}" and "{failed}" stand for those lines
    };
    const Case cases[] = {
        {"element present",
         withFolder,
         false,
         parametersXml(entry("LOG", "true") + entry("lfolder1", "x")),
         {"Parameter lfolder1 removed", "{saved}"}},
        {"element missing",
         parametersXml(entry("LOG", "true")),
         false,
         parametersXml(entry("LOG", "true")),
         {}},
        {"not well-formed",
         "<parameters><parameter name=\"lfolder1\" value=\"\" />",
         false,
         "<parameters><parameter name=\"lfolder1\" value=\"\" />",
         {}},
        {"missing file", std::nullopt, false, std::nullopt, {}},
        {"failed write",
         withFolder,
         true,
         withFolder,
         {"Parameter lfolder1 removed", "{failed}", "saving xml did not work?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ksb::test::ParametersFixture fixture;
        ksb::test::LogCapture log;
        const std::string path = fixture.parametersFile().string();
        if (c.before) {
            writeBytes(path, *c.before);
        }
        // A folder in the ".tmp" place makes the rewrite fail, as in the failed-write test, so the
        // file keeps both elements.
        if (c.tmpFolder) {
            fs::create_directory(path + ".tmp");
        }

        gf_removeParameter(lfolder1);

        if (c.after) {
            EXPECT_EQ(readBytes(path), *c.after);
        } else {
            EXPECT_FALSE(fs::exists(path));
        }
        std::vector<std::string> expected;
        // Replaces the placeholders with lines built from this fixture's file path, which differs
        // from case to case.
        for (const std::string& line : c.log) {
            expected.push_back(line == "{saved}"    ? "\"" + path + "\" saved"
                               : line == "{failed}" ? "could not save to \"" + path + "\""
                                                    : line);
        }
        EXPECT_EQ(log.body(), expected);
    }
}

} // namespace
