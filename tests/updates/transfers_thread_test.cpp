// Transfers from the update server: every reply the stand-in can give, against real libcurl.
#include "core/run_values.h"
#include "support/local_transfers.h"
#include "support/rtstub/raw_sockets.h"
#include "update_fixture.h"

#include <fmt/format.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using rtstub::Reply;

// Fixture for the download tests on top of UpdateFixture: url builds addresses from whatever
// update base is currently set, fetch runs one download of version lines, and failureLines builds
// the exact log lines a failed download must add.
class TransfersTest : public ksb::test::UpdateFixture {
protected:
    std::string url(std::string_view path) const { return ksb::gf_updateUrl(path); }
    // Each call makes its own handle, which is released when fetch returns, so the two threads in
    // TwoFetchesNeverShareTheVersionFile never share a handle.
    VersionTriple fetch(const std::string& address) {
        const ksb::UpdateHandle handle = ksb::gf_newUpdateHandle();
        return gf_downloadLines(handle.get(), address);
    }
    // A failed download adds two lines, in this order: the error naming the address, the local
    // version.json under at() and the problem text, then the "downloading failed" line. The tests
    // compare these with lines() exactly, so any change to the download code's wording must be
    // made here too.
    std::vector<std::string> failureLines(const std::string& address, std::string_view problem) {
        const fs::path file = at("version.json");
        return {fmt::format("\"{}\" => \"{}\" download error: {}", address, file.string(), problem),
                fmt::format("===> downloading \"{}\" failed", address)};
    }
};

// Each case scripts one reply, fetches once, and checks only the log lines that fetch added, plus
// whether version.json was left behind. JSON spread over several lines and an empty body both give
// a default triple with no log line. Failed transfers, by HTTP status or truncation, leave the
// file; the others do not.
TEST_F(TransfersTest, EachReplyGivesItsVersionLinesAndLeftovers) {
    struct Case {
        const char* name;
        Reply reply;
        VersionTriple version;
        std::string problem; // "" for a transfer that succeeded
        // Whether version.json still exists after the fetch.
        bool fileLeft;
    };
    const Case cases[] = {
        {"text form", Reply::bytes("9.4.0\n"), {9, 4, 0}, "", false},
        {"JSON form", Reply::bytes(R"({"major":9,"minor":4,"patch":0})"), {9, 4, 0}, "", false},
        {"further lines ignored", Reply::bytes("9.4.1\r\n1.2.3\n"), {9, 4, 1}, "", false},
        {"JSON over several lines", Reply::bytes("{\n\"major\":9,\n\"minor\":4,\n\"patch\":0\n}\n"),
         {}, "", false},
        {"empty body", Reply::empty(), {}, "", false},
        {"not found", Reply::http(404, "9.9.9\n"), {}, "HTTP status 404", true},
        {"server error", Reply::http(500, "9.9.9\n"), {}, "HTTP status 500", true},
        {"redirect", Reply::redirect(301, "http://127.0.0.1:9/x"), {}, "HTTP status 301", true},
        {"truncated", Reply::truncated("9.4", 100), {}, curl_easy_strerror(CURLE_PARTIAL_FILE),
         true},
    };
    const std::string address = url("dbase/version.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub.script("update:dbase/version.json", c.reply);
        // Counting beforehand lets added hold just this case's lines, even though the log grows
        // across all cases.
        const std::size_t before = lines().size();
        EXPECT_EQ(c.version, fetch(address));
        const std::vector<std::string> all = lines();
        const std::vector<std::string> added(all.begin() + static_cast<long>(before), all.end());
        EXPECT_EQ(c.problem.empty() ? std::vector<std::string>{}
                                    : failureLines(address, c.problem),
                  added);
        EXPECT_EQ(c.fileLeft, fs::exists(at("version.json")));
        // Removing a failed case's leftover file keeps it from deciding the next case's check at
        // the line above.
        fs::remove(at("version.json"));
    }
    // Exactly one request reached the stub per case, so no reply, not even the redirect, made the
    // download ask the stub again.
    EXPECT_EQ(std::size(cases), stub.requests().size());
}

// A connection closed without a reply gives CURLE_GOT_NOTHING, and a port from UnusedPort gives
// CURLE_COULDNT_CONNECT. Both failures are logged in fetch order, four lines in all.
TEST_F(TransfersTest, ADroppedConnectionAndARefusedPortFail) {
    stub.script("update:aig/version.json", Reply::close());
    const std::string dropped = url("aig/version.json");
    EXPECT_EQ(VersionTriple{}, fetch(dropped));
    const rtstub::UnusedPort unused;
    const std::string refused = fmt::format("http://127.0.0.1:{}/downloads/aig/version.json",
                                            unused.port());
    EXPECT_EQ(VersionTriple{}, fetch(refused));
    std::vector<std::string> expected =
        failureLines(dropped, curl_easy_strerror(CURLE_GOT_NOTHING));
    const std::vector<std::string> second =
        failureLines(refused, curl_easy_strerror(CURLE_COULDNT_CONNECT));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, lines());
    // The partial file stays, closed.
    EXPECT_TRUE(fs::exists(at("version.json")));
}

TEST_F(TransfersTest, AStalledTransferIsGivenUp) {
    // The limits set here are shorter than the stall scripted on the next line, so the transfer
    // ends with CURLE_OPERATION_TIMEDOUT.
    ksb::gf_setUpdateTransferLimits(std::chrono::seconds(5), std::chrono::seconds(1));
    stub.script("update:archive/p3d/version.json", Reply::stall(10000));
    const std::string address = url("archive/p3d/version.json");
    EXPECT_EQ(VersionTriple{}, fetch(address));
    EXPECT_EQ(failureLines(address, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)), lines());
}

TEST_F(TransfersTest, ALocalFileThatCannotBeOpenedSendsNoRequest) {
    // A folder at the local file's path makes opening it fail before any request. The log then has
    // "could not open file" in place of the download-error line.
    fs::create_directory(at("version.json"));
    const std::string address = url("dbase/version.json");
    EXPECT_EQ(VersionTriple{}, fetch(address));
    EXPECT_EQ((std::vector<std::string>{
                  fmt::format("could not open file: {}", at("version.json").string()),
                  fmt::format("===> downloading \"{}\" failed", address)}),
              lines());
    EXPECT_TRUE(stub.requests().empty());
    // A null handle makes gf_downloadFile return false without creating the target file.
    EXPECT_FALSE(gf_downloadFile(nullptr, address, at("x"), false));
    EXPECT_FALSE(fs::exists(at("x")));
}

// An update server off this machine, as a test that set a wrong base would have: the guard
// every test runs under fails the test, and the file the download would have replaced stays.
TEST_F(TransfersTest, ARemoteServerFailsTheTestAndKeepsTheFile) {
    ksb::gf_setUpdateBase("https://example.com");
    const std::string address = url("dbase/dbase.xml");
    ksb::test::writeBytes(at("dbase.xml"), "kept");
    bool downloaded = true;
    // failuresOf collects the failures raised inside the lambda, so the guard's failure is counted
    // here instead of failing this test.
    const std::vector<std::string> failures = ksb::test::failuresOf([&] {
        const ksb::UpdateHandle handle = ksb::gf_newUpdateHandle();
        downloaded = gf_downloadFile(handle.get(), address, at("dbase.xml"), true);
    });
    EXPECT_FALSE(downloaded);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(ksb::test::readBytes(at("dbase.xml")), "kept");
    // Only the error line is logged, without the "downloading failed" line that failureLines adds.
    EXPECT_EQ((std::vector<std::string>{
                  fmt::format("\"{}\" => \"{}\" download error: refused to reach {}", address,
                              at("dbase.xml").string(), address)}),
              lines());
}

TEST_F(TransfersTest, AnExitAbortsTheTransfer) {
    stub.script("update:dbase/version.json", Reply::stall(30000));
    // The flag is set as soon as the stub sees the request, while the reply is stalled. The
    // transfer is then ended by its callback with CURLE_ABORTED_BY_CALLBACK.
    stub.onRequest([](const rtstub::RequestRecord&) { exitInProgress = 1; });
    const std::string address = url("dbase/version.json");
    EXPECT_EQ(VersionTriple{}, fetch(address));
    // Cleared before the checks so that an assertion failure cannot leave the exit flag set for
    // later tests.
    exitInProgress = 0;
    EXPECT_EQ(failureLines(address, curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK)), lines());
}

TEST_F(TransfersTest, TheRequestsGoToTheBaseAddress) {
    // With the base ending in "/", url still gives baseUrl + "/downloads/" + path, as checked on
    // the next line.
    ksb::gf_setUpdateBase(stub.baseUrl() + "/");
    EXPECT_EQ(stub.baseUrl() + "/downloads/release/version_P3D.json",
              url("release/version_P3D.json"));
    EXPECT_EQ((VersionTriple{9, 3, 0}), lf_fetchProgramVersionInfo());
    EXPECT_EQ((VersionTriple{1, 0, 0}), lf_fetchComponentVersionInfo("dbase"));
    EXPECT_EQ((VersionTriple{1, 0, 0}), lf_fetchComponentVersionInfo("aig"));
    EXPECT_EQ((VersionTriple{1, 0, 0}), lf_fetchArchiveVersionInfo());
    // Routes in call order: program, dbase, aig, archive. No script is set, so the versions
    // expected above are those the stub gives for these routes.
    EXPECT_EQ((std::vector<std::string>{"update:release/version_P3D.json",
                                        "update:dbase/version.json", "update:aig/version.json",
                                        "update:archive/p3d/version.json"}),
              routes());
    for (const rtstub::RequestRecord& record : stub.requests()) {
        EXPECT_EQ("GET", record.method);
    }
    // The reset must restore kUpdateDefaultBase, so that this test's base does not carry over.
    ksb::gf_resetUpdateSettings();
    EXPECT_EQ(std::string(ksb::kUpdateDefaultBase), ksb::gf_updateBase());
}

TEST_F(TransfersTest, TwoFetchesNeverShareTheVersionFile) {
    // The first answer waits until a second request came, or a while passes; with the fetches
    // serialised no second request can come while the first is under way.
    std::atomic<bool> overlapped{false};
    std::atomic<int> seen{0};
    stub.onRequest([&](const rtstub::RequestRecord&) {
        // Only the first request's callback waits. overlapped is true only if a second request
        // arrives within 300 ms, which would mean the fetches ran at the same time.
        if (++seen == 1) {
            overlapped = stub.waitForRequests(2, std::chrono::milliseconds(300));
        }
    });
    stub.script("update:dbase/version.json", {Reply::bytes("1.0.1\n"), Reply::bytes("1.0.2\n")});
    const std::string address = url("dbase/version.json");
    VersionTriple first;
    VersionTriple second;
    std::thread other([&] { second = fetch(address); });
    first = fetch(address);
    other.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ((std::set<VersionTriple>{{1, 0, 1}, {1, 0, 2}}), (std::set<VersionTriple>{first, second}));
    // After both fetches the version file is gone and nothing was logged.
    EXPECT_FALSE(fs::exists(at("version.json")));
    EXPECT_TRUE(lines().empty());
}

} // namespace
