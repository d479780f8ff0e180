/*
 * Helpers here search a run's captured log lines and the web requests recorded by the stub, and
 * the checks built on them judge a normal start, one login session and a close from the logged-in
 * loop. Each line search returns the index of the line it finds or the line count when nothing
 * matches, so callers can chain one search from the last hit to demand an order. Most failures are
 * reported with EXPECT, so one run reports every broken point rather than stopping at the first.
 */
#include "row_checks.h"

#include "core/clock.h"
#include "support/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ksb::e2e {

// Counts only lines equal to the whole text; a line that merely contains it does not count.
std::size_t gf_exact(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// Substring search from index from onward; returning lines.size() means not found, which is also
// the result when from is already at or past the end.
std::size_t gf_index(const std::vector<std::string>& lines, const std::string& text,
                     std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return i;
        }
    }
    return lines.size();
}

// regex_match needs the whole line to match kHeader, so a header embedded in a longer line is not
// counted.
std::size_t gf_headers(const std::vector<std::string>& lines) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [](const auto& l) { return std::regex_match(l, kHeader); }));
}

// Returns the value of the first field with that key; a missing field gives an empty string, the
// same as a field present with an empty value.
std::string gf_field(const rtstub::RequestRecord& r, const std::string& name) {
    for (const auto& [key, value] : r.fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

std::size_t gf_routeCount(const std::vector<rtstub::RequestRecord>& requests,
                          const std::string& route) {
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                  [&](const auto& r) { return r.route == route; }));
}

// From the start to the logged-in main loop: window, connection, login, both readers.
bool gf_toLoop(E2eRun& run, std::size_t run2) {
    // Waits up to the login bound plus the flush bound for the traffic reader's connected line.
    return run.awaitLog(kTrafficConnected, kLoginBound + kFlushBound, run2);
}

// The lines of a normal start, each once, in the worker's order.
void gf_expectNormalStart(E2eRun& run) {
    const std::vector<std::string> lines = run.log();
    EXPECT_EQ(gf_headers(lines), 1u);
    EXPECT_TRUE(!lines.empty() && std::regex_match(lines.front(), kHeader))
        << run.diagnostics("the header first");
    EXPECT_EQ(gf_exact(lines, kBanner), 1u);
    // Order only within one thread, or where one line causes the next: the worker's start-up
    // lines; the session thread's connection and user aircraft.
    const std::vector<std::vector<std::string>> chains{
        {"Your RealTraffic license was taken from \"", " dbase records from \"",
         "No scan done, 3 liveries read from ", "Waiting for Prepar3Dv5 ...", kConnected,
         kAuthenticated},
        {kConnected, "          SimConnect: User aircraft title: Demo B77W",
         "          SimConnect: User aircraft model: B77W, half wing span: 32.4 meter, category: "
         "Heavy"},
    };
    // Each text is searched after the previous hit, so the texts must appear in the listed order;
    // after a miss at stays put, so one missing line does not make the rest of its chain fail too.
    for (const auto& ordered : chains) {
        std::size_t at = 0;
        for (const std::string& text : ordered) {
            const std::size_t found = gf_index(lines, text, at);
            EXPECT_LT(found, lines.size()) << "in order: " << text;
            if (found < lines.size()) {
                at = found + 1;
            }
        }
    }
    // kConnected starts the second chain and ends the first, so a single occurrence means both
    // chains were checked against the same line.
    EXPECT_EQ(gf_exact(lines, kConnected), 1u);
    // The probe's two lines, written by the main loop on second ticks, each once.
    const std::regex notRunning(R"(^\d\d:\d\d:\d\d Flight not running$)");
    const std::regex resumed(R"(^\d\d:\d\d:\d\d Flight resumed$)");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& l) { return std::regex_match(l, notRunning); }),
              1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& l) { return std::regex_match(l, resumed); }),
              1);
    EXPECT_EQ(gf_exact(lines, "          Weather Reader connected"), 1u);
    EXPECT_EQ(gf_exact(lines, kTrafficConnected), 1u);
    // Any line containing one of these fragments anywhere fails the check.
    for (const std::string& bad :
         {std::string("===> "), std::string("Error "), std::string("No traffic in this region?")}) {
        EXPECT_EQ(gf_index(lines, bad), lines.size()) << run.diagnostics("no line with " + bad);
    }
}

// Requests of one login: auth first with the licence intact, one buffered traffic request
// before the first poll, every data request with the GUID.
void gf_expectOneSession(E2eRun& run, const std::string& guid) {
    const auto requests = run.rt->requests();
    ASSERT_FALSE(requests.empty()) << run.diagnostics("web requests");
    EXPECT_EQ(requests.front().route, "auth");
    EXPECT_EQ(gf_field(requests.front(), "license"), scene::kLicence);
    EXPECT_EQ(gf_routeCount(requests, "traffic-buffered"), 1u);
    const auto buffered = std::find_if(requests.begin(), requests.end(),
                                       [](const auto& r) { return r.route == "traffic-buffered"; });
    const auto poll = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& r) { return r.route == "traffic"; });
    // With no plain traffic poll recorded, poll is end(), so this holds whenever the buffered
    // request exists.
    EXPECT_TRUE(buffered < poll);
    for (const auto& r : requests) {
        // Requests with an empty route skip the GUID check and are reported by the next
        // expectation with their path.
        if (r.route != "auth" && !r.route.empty()) {
            EXPECT_EQ(gf_field(r, "GUID"), guid) << r.route << " #" << r.seq;
        }
        EXPECT_FALSE(r.route.empty()) << "unknown request " << r.path;
    }
}

// The close button in the logged-in loop, and what the exit leaves.
void gf_closeInLoop(E2eRun& run) {
    // The two clock readings bracket the close, giving the range the stored epoch must fall in.
    const double closedAt = ksb::gf_utcSecondsNow();
    run.closeFromTheLoop();
    const double exitedAt = ksb::gf_utcSecondsNow();
    const std::vector<std::string> lines = run.log();
    const std::size_t exiting = gf_index(lines, "Exiting: USER CLOSED SIM");
    // Searching from exiting means a missing exit line also makes this search start at the end and
    // fail.
    const std::size_t deauth = gf_index(lines, kDeauthLine, exiting);
    const std::size_t closed = gf_index(lines, "User closed KSBY_P3D", deauth);
    EXPECT_LT(exiting, lines.size());
    EXPECT_LT(deauth, lines.size());
    EXPECT_LT(closed, lines.size());
    const std::string parameters = gf_fileText(run.folder.parametersFile());
    EXPECT_NE(parameters.find(R"(name="BLOCK_CALLSIGN" value="")"), std::string::npos);
    EXPECT_NE(parameters.find(R"(name="SIM_TIME" value="false")"), std::string::npos);
    EXPECT_NE(parameters.find(R"(name="MAIN_WINDOW_X" value="400")"), std::string::npos);
    EXPECT_NE(parameters.find(R"(name="MAIN_WINDOW_Y" value="20")"), std::string::npos);
    std::smatch epoch;
    const std::string text = parameters;
    if (std::regex_search(text, epoch, std::regex(R"re(name="LAST_EPOCH_TIME" value="(\d+)")re"))) {
        const double stored = std::stod(epoch[1].str());
        // The stored value is whole seconds, so the lower bound is floored: closing at 100.7 s
        // allows a stored 100.
        EXPECT_GE(stored, std::floor(closedAt));
        EXPECT_LE(stored, exitedAt);
    } else {
        ADD_FAILURE() << "no LAST_EPOCH_TIME";
    }
}

} // namespace ksb::e2e
