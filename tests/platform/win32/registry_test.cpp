// What only the system's registry has: values of other types, and the machine's own keys.
#include "platform/reg_exception.h"
#include "platform/reg_key.h"
#include "registry_source.h"

#include <gtest/gtest.h>

namespace {

using ksb::test::RegistrySource;

// A DWORD value read as a string must throw RegException carrying the system error whose text ends
// the message.
TEST(RegistryOnWindows, AValueThatIsNoStringGivesTheTypeError) {
    RegistrySource source;
    source.setNumber("P3D", "SimConnect_Port_IPv4", 500);
    winreg::RegKey key;
    // open returns 0 when the key opened.
    ASSERT_EQ(key.open(winreg::HKEY_CURRENT_USER, std::u16string(RegistrySource::kRoot) + u"\\P3D"),
              0);
    try {
        (void)key.getStringValue(u"SimConnect_Port_IPv4");
        FAIL() << "no exception";
    } catch (const winreg::RegException& e) {
        EXPECT_STREQ(e.what(), "Cannot get size of string value: RegGetValueW failed.: Data of "
                               "this type is not supported.");
        EXPECT_EQ(e.code().value(), 1630);
    }
}

// open returns the Win32 status: 0 for a key that exists, 2 (file not found) for one that is
// missing.
TEST(RegistryOnWindows, OpensTheMachinesKeysForReading) {
    struct Case {
        const char* name;
        std::u16string_view subKey;
        std::int32_t status;
    };
    const Case cases[] = {
        {"a key every Windows has", u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0},
        {"a simulator that is not installed", u"SOFTWARE\\Lockheed Martin\\Prepar3D v3", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winreg::RegKey key;
        EXPECT_EQ(key.open(winreg::HKEY_LOCAL_MACHINE, c.subKey), c.status);
        // The key counts as open only when the status was 0.
        EXPECT_EQ(key.isOpen(), c.status == 0);
    }
}

} // namespace
