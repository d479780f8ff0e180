// The registry as the program reads it, the same on both platforms; the keys come from
// RegistrySource (a store file on Linux, the system's registry on Windows).
#include "platform/reg_exception.h"
#include "platform/reg_key.h"
#include "platform/utf_conversion.h"
#include "registry_source.h"
#include "support/recording_warning_sink.h"

#include <gtest/gtest.h>

namespace {

using ksb::test::RegistrySource;
using winreg::RegException;
using winreg::RegKey;

// Expected exception text for reading a value that is absent from an open key: the call's context
// followed by the Win32 message for error 2.
constexpr const char* kAbsentValue =
    "Cannot get size of string value: RegGetValueW failed.: The system cannot find the file "
    "specified.";
// Text for reading from a key that is not open, paired with code 6.
constexpr const char* kNotOpen =
    "Cannot get size of string value: RegGetValueW failed.: The handle is invalid.";

// Builds a path below kRoot, so every test key lives in the subtree that RegistrySource manages.
std::u16string lf_key(std::u16string_view below) {
    return std::u16string(RegistrySource::kRoot) + u"\\" + std::u16string(below);
}

// The value's text, or the exception's text and code when reading it throws.
std::string lf_readValue(const RegKey& key, std::u16string_view name) {
    // Folding success and failure into one string lets each case compare against a single expected
    // value.
    try {
        return win32::Utf16ToUtf8(key.getStringValue(name));
    } catch (const RegException& e) {
        // Same shape that lf_failure builds, so the two compare directly.
        return "<error " + std::to_string(e.code().value()) + " " + e.what() + ">";
    }
}

std::string lf_failure(int code, const char* what) {
    return "<error " + std::to_string(code) + " " + what + ">";
}

TEST(RegistryTest, OpensKeysAndReadsStringValues) {
    RegistrySource source;
    source.setString("P3D", "SetupPath", "C:\\P3D\\");
    source.setString("P3D", "Empty", "");
    // Non-ASCII text must survive the trip through UTF-16 and back unchanged.
    source.setString("P3D", "Wide", "D:\\Spiele\\Prepar3D v5 Größe – 飛行 \xF0\x9F\x9B\xA9\\");
    source.setString("Deep\\Below", "Name", "deep");
    // P3D0 shares the P3D prefix, which checks that key matching needs the whole name.
    source.setString("P3D0", "Name", "other");
    // Records warnings during the cases; the final check requires that none were emitted.
    ksb::test::RecordingWarningSink warnings;
    struct Case {
        const char* name;
        std::u16string subKey;
        std::int32_t status;
        std::u16string_view valueName;
        std::string expected;
    };
    // The status is what open returns: 0 when the key opens, 2 when it is not found. Only opened
    // keys are read.
    const Case cases[] = {
        {"exact names", lf_key(u"P3D"), 0, u"SetupPath", "C:\\P3D\\"},
        {"key path and value name in another case", u"SOFTWARE\\ksby_p3d-TESTS\\PLATFORM\\p3d", 0,
         u"SETUPPATH", "C:\\P3D\\"},
        {"empty value", lf_key(u"P3D"), 0, u"Empty", ""},
        {"non-ASCII text unchanged", lf_key(u"P3D"), 0, u"Wide",
         "D:\\Spiele\\Prepar3D v5 Größe – 飛行 \xF0\x9F\x9B\xA9\\"},
        {"absent value", lf_key(u"P3D"), 0, u"InstallPath", lf_failure(2, kAbsentValue)},
        {"values of other keys stay there", lf_key(u"P3D0"), 0, u"SetupPath",
         lf_failure(2, kAbsentValue)},
        {"a parent of a stored key exists", lf_key(u"Deep"), 0, u"Name",
         lf_failure(2, kAbsentValue)},
        {"a deeper key", lf_key(u"Deep\\Below"), 0, u"Name", "deep"},
        {"a longer name is not a child", lf_key(u"P3"), 2, u"", ""},
        {"absent key", lf_key(u"Nobody"), 2, u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegKey key;
        ASSERT_EQ(key.open(winreg::HKEY_CURRENT_USER, c.subKey), c.status);
        EXPECT_EQ(key.isOpen(), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(lf_readValue(key, c.valueName), c.expected);
        }
    }
    EXPECT_EQ(warnings.lines(), std::vector<std::string>{});
}

TEST(RegistryTest, ClosedMovedAndReopenedKeys) {
    RegistrySource source;
    source.setString("P3D", "SetupPath", "C:\\P3D");
    source.setString("Other", "SetupPath", "C:\\Other");
    RegKey key;
    // A default-constructed key is not open, so reading fails with code 6.
    EXPECT_EQ(lf_readValue(key, u"SetupPath"), lf_failure(6, kNotOpen));
    ASSERT_EQ(key.open(winreg::HKEY_CURRENT_USER, lf_key(u"P3D")), 0);
    // Moving transfers the open key and leaves the source reading as not open.
    RegKey moved = std::move(key);
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(lf_readValue(key, u"SetupPath"), lf_failure(6, kNotOpen));
    EXPECT_EQ(lf_readValue(moved, u"SetupPath"), "C:\\P3D");
    // Opening again closes the first key.
    ASSERT_EQ(moved.open(winreg::HKEY_CURRENT_USER, lf_key(u"Other")), 0);
    EXPECT_EQ(lf_readValue(moved, u"SetupPath"), "C:\\Other");
    // A failed open still closes the key it held.
    EXPECT_EQ(moved.open(winreg::HKEY_CURRENT_USER, lf_key(u"Nobody")), 2);
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(lf_readValue(moved, u"SetupPath"), lf_failure(6, kNotOpen));
    ASSERT_EQ(moved.open(winreg::HKEY_CURRENT_USER, lf_key(u"P3D")), 0);
    // close ends the same way as a failed open: the key reads as not open afterwards.
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(lf_readValue(moved, u"SetupPath"), lf_failure(6, kNotOpen));
}

TEST(RegExceptionTest, IsASystemErrorOfTheWin32Category) {
    // what() joins the given context and the Win32 message with ": ", the format the expected
    // texts above use.
    const winreg::RegException error(2, "RegOpenKeyExW failed.");
    const std::system_error& base = error;
    EXPECT_STREQ(base.what(), "RegOpenKeyExW failed.: The system cannot find the file specified.");
    EXPECT_EQ(base.code().value(), 2);
    EXPECT_STREQ(base.code().category().name(), "win32");
}

} // namespace
