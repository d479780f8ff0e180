/*
 * Tests the handling of two text fields, the blocked callsign and the simulator install path, by
 * typing text through the fixture's enter helper and checking the field's value, the stored
 * parameter, the message line, the new log lines and the state of related controls. Each
 * table-driven test calls TearDown and then SetUp for every case, so stored values, messages and
 * flags from one case do not leak into the next. InstallPathTest maps a temporary folder to drive
 * D, so Windows-style paths reach real folders on any platform, and it checks lf_installPathExists
 * directly for paths whose existence cannot be told.
 */
#include "app/text_fields.h"
#include "commands_fixture.h"
#include "core/message_sink.h"
#include "platform/ascii.h"
#include "support/on_windows.h"
#include "support/recording_sinks.h"
#include "support/scoped_drive.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using ksb::test::CommandsFixture;
using ksb::test::RecordedExit;

class TextFieldsTest : public CommandsFixture {};

// The cases set the rules: a callsign of four to eight bytes of UTF-8 is accepted, counted in
// bytes and not in characters, and only ASCII a to z is upper-cased. Text that is rejected keeps
// the stored value and puts it back in the field. The same callsign again is reported but not
// saved. Empty text clears a stored callsign. Invalid UTF-8 changes nothing, is not reported, and
// stays in the field as typed.
TEST_F(TextFieldsTest, BlockingACallsign) {
    // saved is std::nullopt when nothing is written to the parameters; changed is the value
    // expected in blockCallsignChanged afterwards.
    struct Case {
        const char* name;
        std::string storedBefore;
        std::string typed;
        std::string value;
        std::optional<std::string> saved;
        std::string message;
        bool logged;
        std::string shown;
        bool unblockEnabled;
        bool changed;
    };
    const std::string e = "\xC3\xA9"; // é, two bytes
    const Case cases[] = {
        {"letters upper-cased", "", "ab12", "AB12", "AB12",
         "live aircraft with callsign \"AB12\" will be blocked", true, "AB12", true, true},
        {"eight bytes", "", "klm1234x", "KLM1234X", "KLM1234X",
         "live aircraft with callsign \"KLM1234X\" will be blocked", true, "KLM1234X", true, true},
        {"three bytes", "", "abc", "", std::nullopt, "callsign \"abc\" is not valid", true, "",
         false, false},
        {"nine bytes", "AB12", "abcdefghi", "AB12", std::nullopt,
         "callsign \"abcdefghi\" is not valid", true, "AB12", false, false},
        {"three characters in six bytes", "", e + e + e, e + e + e, e + e + e,
         "live aircraft with callsign \"" + e + e + e + "\" will be blocked", true, e + e + e, true,
         true},
        {"seven characters in nine bytes", "", "abcde" + e + e, "", std::nullopt,
         "callsign \"abcde" + e + e + "\" is not valid", true, "", false, false},
        {"only a to z change", "", e + "b_z{", e + "B_Z{", e + "B_Z{",
         "live aircraft with callsign \"" + e + "B_Z{\" will be blocked", true, e + "B_Z{", true,
         true},
        {"the same callsign again", "AB12", "ab12", "AB12", std::nullopt,
         "This callsign (AB12) was already set ...", true, "AB12", false, false},
        {"empty with a stored callsign", "AB12", "", "", "",
         "no more blocking of live aircraft \"AB12\"", true, "", false, true},
        {"empty without one", "", "", "", std::nullopt, "", false, "", false, false},
        {"no UTF-8 changes nothing", "AB12", "ab\xFF", "AB12", std::nullopt, "", false, "ab\xFF",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The earlier message shows that entering clears the message line even when nothing else
        // happens, as in both cases that expect an empty message.
        BLOCK_CALLSIGN.assign(c.storedBefore);
        // The button starts disabled, so unblockEnabled being true proves that the entry itself
        // enabled it.
        gf_enableControl(UNBLOCK_BUTTON.commandId(), false);
        gf_showMessage("earlier", false);

        enter(BLOCK_CALLSIGN, c.typed);

        EXPECT_EQ(c.value, BLOCK_CALLSIGN.value());
        EXPECT_EQ(c.saved, stored("BLOCK_CALLSIGN"));
        EXPECT_EQ(c.message, mainWindow.messageText());
        const auto lines = newLines();
        // The message must appear among the lines logged since the fixture's mark exactly when
        // logged is true; for the cases with an empty message, this checks that no empty line was
        // logged.
        EXPECT_EQ(c.logged, std::find(lines.begin(), lines.end(), c.message) != lines.end());
        // This is what the control shows, which can differ from value: it is reset to the stored
        // callsign after a rejection, while invalid UTF-8 is left as typed.
        EXPECT_EQ(c.shown, port.text(BLOCK_CALLSIGN.commandId()));
        EXPECT_EQ(c.unblockEnabled, enabled(UNBLOCK_BUTTON));
        EXPECT_EQ(c.changed, blockCallsignChanged.load());
    }
}

// Unblocking clears the value and the stored parameter, disables the button, sets the changed flag
// and names the callsign in its upper-cased form; a second call, with nothing stored, leaves the
// flag and the earlier message alone.
TEST_F(TextFieldsTest, UnblockForgetsTheCallsignOnce) {
    enter(BLOCK_CALLSIGN, "dlh4u");
    // The flag is cleared so that the check below proves the unblock set it, not the entry.
    blockCallsignChanged = false;
    lf_unblockCallsign();
    EXPECT_EQ("", BLOCK_CALLSIGN.value());
    EXPECT_EQ("", stored("BLOCK_CALLSIGN"));
    EXPECT_FALSE(enabled(UNBLOCK_BUTTON));
    EXPECT_TRUE(blockCallsignChanged.load());
    EXPECT_EQ("no more blocking of live aircraft \"DLH4U\"", mainWindow.messageText());

    // Nothing stored: nothing happens.
    blockCallsignChanged = false;
    gf_showMessage("earlier", false);
    lf_unblockCallsign();
    EXPECT_FALSE(blockCallsignChanged.load());
    EXPECT_EQ("earlier", mainWindow.messageText());
}

class InstallPathTest : public CommandsFixture {
protected:
    // Two real folders are made under the mapped drive, plus a link named loop that points to
    // itself by a relative name, so any path through it cannot be resolved.
    void SetUp() override {
        CommandsFixture::SetUp();
        drive.emplace('D', disk.path());
        std::filesystem::create_directories(disk / "Prepar3D v5");
        std::filesystem::create_directories(disk / "other");
        // Windows lets no test make a symbolic link.
        if (!ksb::test::kWindows) {
            std::filesystem::create_symlink("loop", disk / "loop");
        }
    }
    // The folders and the link are removed before the drive mapping is released, because each case
    // calls TearDown and SetUp again on the same temporary folder.
    void TearDown() override {
        std::filesystem::remove_all(disk / "Prepar3D v5");
        std::filesystem::remove_all(disk / "other");
        std::filesystem::remove(disk / "loop");
        drive.reset();
        CommandsFixture::TearDown();
    }

    ksb::test::TempFolder disk;
    // This is optional so the mapping can be dropped in TearDown and made again in SetUp.
    std::optional<ksb::test::ScopedDrive> drive;
};

TEST_F(InstallPathTest, OnlyAnExistingPathIsStoredAndRestarts) {
    struct Case {
        const char* name;
        std::string storedBefore;
        std::string typed;
        std::string value;
        std::optional<std::string> saved;
        std::string message;
        std::vector<RecordedExit> exits;
    };
    const std::string native = (disk / "other").string();
    const std::string& d = drive->root();
    std::string lowerD = d;
    // A lower-cased drive root, used with an upper-cased folder name to show that the existence
    // check ignores case while the stored text keeps exactly what was typed.
    std::transform(lowerD.begin(), lowerD.end(), lowerD.begin(), platform::asciiLower);
    // A 300-character name, which the check cannot test, so it counts as missing.
    const std::string tooLong = d + "\\" + std::string(300, 'a');
    // An accepted path is saved as typed and asks for the RESTART_IPP exit with code 3. A path
    // that is rejected keeps the old value, saves nothing and asks for no exit. Empty text clears
    // the stored path without a message.
    std::vector<Case> cases = {
        {"an existing folder",
         "",
         native,
         native,
         native,
         "Install path exists, KSBY_P3D will restart",
         {{ExitReason::RESTART_IPP, 3}}},
        {"a Windows text, stored as typed",
         d + "\\old",
         lowerD + "\\PREPAR3D V5\\",
         lowerD + "\\PREPAR3D V5\\",
         lowerD + "\\PREPAR3D V5\\",
         "Install path exists, KSBY_P3D will restart",
         {{ExitReason::RESTART_IPP, 3}}},
        {"a missing path",
         d + "\\old",
         d + "\\Prepar3D v6",
         d + "\\old",
         std::nullopt,
         "This install path does not exist: " + d + "\\Prepar3D v6",
         {}},
        {"missing below an existing folder",
         d + "\\old",
         d + "\\Prepar3D v5\\x\\y",
         d + "\\old",
         std::nullopt,
         "This install path does not exist: " + d + "\\Prepar3D v5\\x\\y",
         {}},
        {"a name too long",
         d + "\\old",
         tooLong,
         d + "\\old",
         std::nullopt,
         "This install path does not exist: " + tooLong,
         {}},
        {"empty forgets the stored path", d + "\\old", "", "", "", "", {}},
        {"empty without one", "", "", "", std::nullopt, "", {}},
    };
    // The loop case is added only where SetUp could make the link.
    if (!ksb::test::kWindows) {
        cases.push_back({"linux: a symbolic-link loop",
                         d + "\\old",
                         d + "\\loop\\sub",
                         d + "\\old",
                         std::nullopt,
                         "This install path does not exist: " + d + "\\loop\\sub",
                         {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SIM_INSTALL_PATH.assign(c.storedBefore);
        // A standing error is set first; every case expects it cleared after the entry, whatever
        // the outcome.
        gf_showError("41: start-up failed");
        gf_showMessage("earlier", false);

        enter(SIM_INSTALL_PATH, c.typed);

        EXPECT_EQ(c.value, SIM_INSTALL_PATH.value());
        EXPECT_EQ(c.saved, stored("SIM_INSTALL_PATH"));
        EXPECT_EQ("", mainWindow.errorText());
        EXPECT_EQ(c.message, mainWindow.messageText());
        const auto lines = newLines();
        // Every non-empty message is also logged.
        EXPECT_EQ(!c.message.empty(),
                  std::find(lines.begin(), lines.end(), c.message) != lines.end());
        EXPECT_EQ(c.exits, exits->all());
        if (c.saved) {
            EXPECT_EQ(c.value, text(SIM_INSTALL_PATH));
        }
    }
}

// A check that fails counts as a missing path rather than an error: a name too long, a path
// through the looping link, and a drive that is not mapped all give false, while a lower-cased,
// forward-slash path to the mapped folder is found.
TEST_F(InstallPathTest, ExistenceThatCannotBeToldCountsAsMissing) {
    const std::string tooLong = (disk / std::string(300, 'a')).string();
    EXPECT_FALSE(lf_installPathExists(tooLong));
    EXPECT_FALSE(lf_installPathExists((disk / "loop").string()));
    EXPECT_TRUE(lf_installPathExists(drive->root() + "/prepar3d v5"));
    EXPECT_FALSE(lf_installPathExists("E:\\nothing here"));
}

} // namespace
