// The pieces of every request that need no server: the bodies with their encoding, the base
// address, the readings of "status" and the poll intervals, and the service's texts.
#include "feed/rt_request.h"

#include "feed/feed_text.h"

#include "feed_fixture.h"

#include "support/local_transfers.h"
#include "support/scoped_env.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using ksb::QueryBox;
using nlohmann::json;

// Adds nothing to FeedFixture; the tests below read its log_.
class RtRequestValuesTest : public ksb::test::FeedFixture {};

// Percent-encoding keeps letters, digits and "-._~", and writes every other byte as "%" plus two
// upper-case hex digits. A space becomes "%20", and UTF-8 é (bytes C3 A9) becomes "%C3%A9". Points
// get four decimals (52.30861 → 52.3086) and box edges two; the double nearest -0.295 lies just
// above it, so it prints "-0.29".
TEST_F(RtRequestValuesTest, FormatsTheSevenBodies) {
    // The fields are in the order top, bottom, left, right, matching the body text.
    const QueryBox box{52.44, 52.17, 4.54, 4.98};
    const QueryBox west{51.5349, 51.40631, -0.6, -0.295};
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"login", ksb::gf_rtLoginBody("DEMO-LICENCE"),
         "license=DEMO-LICENCE&software=KSBY_P3D_9.3.0"},
        {"login, hostile credential", ksb::gf_rtLoginBody("a&b=c+d%e f/\xc3\xa9~_.-"),
         "license=a%26b%3Dc%2Bd%25e%20f%2F%C3%A9~_.-&software=KSBY_P3D_9.3.0"},
        {"logout", ksb::gf_rtLogoutBody("G-42"), "GUID=G-42"},
        {"logout, the missing-GUID text", ksb::gf_rtLogoutBody("empty GUID?"),
         "GUID=empty%20GUID%3F"},
        {"nearest station", ksb::gf_rtNearestMetarBody("G-42", 0, 52.30861, 4.76389),
         "GUID=G-42&toffset=0&lat=52.3086&lon=4.7639"},
        {"weather", ksb::gf_rtWeatherBody("G-42", 30, -33.94612, 151.17722, 1200, "EHAM"),
         "GUID=G-42&querytype=locwx&toffset=30&lat=-33.9461&lon=151.1772&alt=1200&airports=EHAM"},
        {"weather, hostile station", ksb::gf_rtWeatherBody("G&1", 0, 0.0, -0.00004, 0, "EH=AM&x=1"),
         "GUID=G%261&querytype=locwx&toffset=0&lat=0.0000&lon=-0.0000&alt=0&airports=EH%3DAM%"
         "26x%3D1"},
        {"buffered traffic", ksb::gf_rtBufferedTrafficBody("G-42", box, 0, 5, 6),
         "GUID=G-42&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&"
         "toffset=0&buffercount=5&buffertime=6"},
        {"traffic", ksb::gf_rtTrafficBody("G-42", west, 40320),
         "GUID=G-42&top=51.53&bottom=51.41&left=-0.60&right=-0.29&querytype=locationtraffic&"
         "toffset=40320"},
        {"parked traffic", ksb::gf_rtParkedTrafficBody("G-42", box, 7),
         "GUID=G-42&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=parkedtraffic&"
         "toffset=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body, c.expected);
    }
}

// The base address comes from the variable when it is set, or the service's host otherwise. It is
// read once, at the first use after a reset, and an explicit set overrides both. The three traffic
// requests share one path; their bodies tell them apart by querytype.
TEST_F(RtRequestValuesTest, TakesTheBaseAddressByPrecedence) {
    {
        // std::nullopt unsets the variable for the block.
        ksb::test::ScopedEnv unset("KSBY_RT_API_BASE", std::nullopt);
        ksb::gf_resetRtRequestSettings();
        EXPECT_EQ(ksb::gf_rtApiBase(), "https://rtw.flyrealtraffic.com");
    }
    ksb::test::ScopedEnv env("KSBY_RT_API_BASE", "http://127.0.0.1:8123");
    ksb::gf_resetRtRequestSettings();
    EXPECT_EQ(ksb::gf_rtApiBase(), "http://127.0.0.1:8123");
    {
        // Read once, at first use.
        ksb::test::ScopedEnv later("KSBY_RT_API_BASE", "http://127.0.0.1:8124");
        EXPECT_EQ(ksb::gf_rtApiBase(), "http://127.0.0.1:8123");
    }
    ksb::gf_rtSetApiBase("http://127.0.0.1:7000");
    EXPECT_EQ(ksb::gf_rtApiBase(), "http://127.0.0.1:7000");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::login), "/v4/auth");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::logout), "/v4/deauth");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::nearestStation), "/v4/nearestmetar");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::weather), "/v4/weather");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::bufferedTraffic), "/v4/traffic");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::traffic), "/v4/traffic");
    EXPECT_EQ(ksb::gf_rtPath(ksb::RtRequest::parkedTraffic), "/v4/traffic");
}

// A test that forgets the base address reaches the service's own host: the guard every test
// runs under fails it and the request ends as a transfer error, before any handle is made.
TEST_F(RtRequestValuesTest, WithoutABaseAddressARequestFailsTheTestAndLeavesNothing) {
    ksb::test::ScopedEnv unset("KSBY_RT_API_BASE", std::nullopt);
    ksb::gf_resetRtRequestSettings();
    // A factory that fails the test if it is ever asked for a handle.
    ksb::gf_rtSetHandleFactory([]() -> CURL* {
        ADD_FAILURE() << "a handle was made";
        return nullptr;
    });
    ksb::RtAnswer answer;
    // The single failure the guard raises is captured from the call, so the test can check its
    // text.
    const std::vector<std::string> failures = ksb::test::failuresOf(
        [&] { answer = ksb::gf_rtPost(ksb::RtRequest::login, ksb::gf_rtLoginBody("LIC-1"), {}); });
    // The factory is cleared before any ASSERT, because a failing ASSERT returns early and would
    // leave the failing factory installed.
    ksb::gf_rtSetHandleFactory(nullptr);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("a test reached for https://rtw.flyrealtraffic.com/v4/auth"),
              std::string::npos)
        << failures[0];
    EXPECT_EQ(answer.outcome, ksb::RtAnswer::Outcome::transferError);
    EXPECT_EQ(answer.text, "refused to reach https://rtw.flyrealtraffic.com/v4/auth");
    // The refused login still logs exactly one "Authentication code:" line, carrying the refusal
    // text.
    EXPECT_EQ(log_.linesWith("Authentication code:").size(), 1u);
    EXPECT_TRUE(log_.contains(
        "Authentication code: refused to reach https://rtw.flyrealtraffic.com/v4/auth"));
}

// Only a JSON integer named exactly "status" counts. 200.0, "200", null and true are refused. The
// unsigned maximum is clamped to the int64 maximum. gf_rtStatus gives 100 whenever no integer is
// found.
TEST_F(RtRequestValuesTest, ReadsStatusOnlyAsAJsonInteger) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> integer;
    };
    const Case cases[] = {
        {R"({"status":200})", 200},
        {R"({"status":-5})", -5},
        {R"({"status":18446744073709551615})", std::numeric_limits<std::int64_t>::max()},
        {R"({"status":200.0})", std::nullopt},
        {R"({"status":"200"})", std::nullopt},
        {R"({"status":null})", std::nullopt},
        {R"({"status":true})", std::nullopt},
        {R"({"Status":200})", std::nullopt},
        {R"([200])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const json answer = json::parse(c.text);
        EXPECT_EQ(ksb::gf_rtIntegerStatus(answer), c.integer);
        EXPECT_EQ(ksb::gf_rtStatus(answer), c.integer.value_or(100));
    }
}

// A number is truncated toward zero and kept if it lands between 1 and 2147483647: 1500.7 gives
// 1500 and 1.9 gives 1. Anything else falls back to 2000, for example 0.5 (which becomes 0),
// 2147483648, 1e12, strings, booleans, null or a missing key.
TEST_F(RtRequestValuesTest, TakesAPollIntervalOnlyWhenItIsUsable) {
    struct Case {
        const char* text;
        std::int32_t interval;
    };
    const Case cases[] = {
        {R"({"rrl":1500})", 1500},
        {R"({"rrl":1})", 1},
        {R"({"rrl":0})", 2000},
        {R"({"rrl":-5})", 2000},
        {R"({"rrl":"1500"})", 2000},
        {R"({"rrl":1500.7})", 1500},
        {R"({"rrl":1.9})", 1},
        {R"({"rrl":0.5})", 2000},
        {R"({"rrl":2147483647})", 2147483647},
        {R"({"rrl":2147483648})", 2000},
        {R"({"rrl":1e12})", 2000},
        {R"({"rrl":true})", 2000},
        {R"({"rrl":null})", 2000},
        {R"({})", 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ksb::gf_rtInterval(json::parse(c.text), "rrl"), c.interval);
    }
}

// A text of the service never carries a control byte into the log or the simulator.
TEST_F(RtRequestValuesTest, TakesTextsWithEveryControlByteMadeAQuestionMark) {
    struct Case {
        const char* name;
        json value;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"plain", "GUID not valid", "GUID not valid"},
        {"line breaks", "line 1\r\n===> forged", "line 1\?\?===> forged"},
        {"every control byte and DEL", std::string("\x00\x01\x1f\x7f", 4), "????"},
        {"a tab inside", "RYR\t1", "RYR?1"},
        {"bytes above DEL stay", "Z\xc3\xbcrich ~", "Z\xc3\xbcrich ~"},
        {"no text", 42, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ksb::gf_rtText(json{{"message", c.value}}, "message"), c.text);
        // gf_feedText takes a string, so only the string cases are checked against it.
        if (c.value.is_string()) {
            EXPECT_EQ(ksb::gf_feedText(c.value.get<std::string>()), c.text);
        }
    }
}

} // namespace
