// Every test program runs its transfers under a guard that keeps them on this machine, and the
// harness refuses to start the program with a service address off it.
#include "core/transfer_guard.h"

#include "support/local_transfers.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Only http or https in any letter case counts, with host 127.x.x.x in exactly four parts,
// localhost or [::1], and an optional port from 0 to 65535. Anything before "@" is credentials, so
// the real host is the one after it.
TEST(TransferGuardTest, KnowsWhichAddressesAreOnThisMachine) {
    struct Case {
        const char* name;
        const char* url;
        bool loopback;
    };
    const Case cases[] = {
        {"IPv4 with port and path", "http://127.0.0.1:8123/v4/auth", true},
        {"another 127 address", "https://127.10.0.3", true},
        {"localhost in capitals", "HTTP://LocalHost:80/downloads/x", true},
        {"IPv6", "http://[::1]:9/x", true},
        {"the service's own host", "https://rtw.flyrealtraffic.com/v4/auth", false},
        {"credentials before a remote host", "http://127.0.0.1@example.com/", false},
        {"remote host after a loopback-like label", "http://127.0.0.1.example.com/", false},
        {"not 127", "http://128.0.0.1/", false},
        {"five parts", "http://127.0.0.1.1/", false},
        {"no scheme", "127.0.0.1:80", false},
        {"another scheme", "ftp://127.0.0.1/", false},
        {"bad port", "http://127.0.0.1:x/", false},
        {"port out of range", "http://127.0.0.1:70000/", false},
        {"unclosed IPv6", "http://[::1/", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ksb::test::isLoopbackUrl(c.url), c.loopback);
    }
}

// The guard of test_main stands: a URL off this machine fails the test that made it and is
// refused.
TEST(TransferGuardTest, ARemoteTransferFailsTheTestAndIsRefused) {
    // A loopback URL passes and raises no failure.
    EXPECT_TRUE(ksb::gf_transferAllowed("http://127.0.0.1:9/v4/auth"));
    bool allowed = true;
    // The remote call runs inside failuresOf. The list it returns must hold exactly one failure
    // that names the URL.
    const std::vector<std::string> failures = ksb::test::failuresOf(
        [&] { allowed = ksb::gf_transferAllowed("https://rtw.flyrealtraffic.com/v4/auth"); });
    EXPECT_FALSE(allowed);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("a test reached for https://rtw.flyrealtraffic.com/v4/auth, off "
                               "this machine"),
              std::string::npos)
        << failures[0];
}

TEST(TransferGuardTest, WithoutAGuardEveryTransferGoes) {
    ksb::gf_setTransferGuard(nullptr);
    const bool allowed = ksb::gf_transferAllowed("https://rtw.flyrealtraffic.com/v4/auth");
    // The guard goes back right after the call, so no later check runs unguarded.
    ksb::gf_setTransferGuard(&ksb::test::keepTransfersLocal);
    EXPECT_TRUE(allowed);
}

// KSBY_RT_API_BASE must be set and on this machine. KSBY_UPDATE_BASE may be absent, but when set
// it must be on this machine too; otherwise requireLocalServices throws runtime_error with the
// text shown.
TEST(TransferGuardTest, AProgramStartsOnlyWithItsServicesOnThisMachine) {
    using Environment = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Environment environment;
        std::string error; // "" when it may start
    };
    const Case cases[] = {
        {"both local",
         {{"KSBY_RT_API_BASE", "http://127.0.0.1:1"}, {"KSBY_UPDATE_BASE", "http://127.0.0.1:2"}},
         ""},
        {"update server at its default", {{"KSBY_RT_API_BASE", "http://127.0.0.1:1"}}, ""},
        {"web service unset",
         {{"KSBY_UPDATE_BASE", "http://127.0.0.1:2"}},
         "KSBY_RT_API_BASE is not set: the program would call the real web service"},
        {"web service remote",
         {{"KSBY_RT_API_BASE", "https://rtw.flyrealtraffic.com"}},
         "KSBY_RT_API_BASE is https://rtw.flyrealtraffic.com, not on this machine"},
        {"update server remote",
         {{"KSBY_RT_API_BASE", "http://127.0.0.1:1"}, {"KSBY_UPDATE_BASE", "https://example.com"}},
         "KSBY_UPDATE_BASE is https://example.com, not on this machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error stays empty when nothing is thrown, which matches the cases that may start.
        std::string error;
        try {
            ksb::test::requireLocalServices(c.environment);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
