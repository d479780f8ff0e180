// The shared list through which the folder walk hands BGL files to its own workers: results in
// listing order, a stop, a walk that runs far ahead, and the walk with its own workers over a
// tree with broken files.
#include "addon_scan_fixture.h"
#include "airports/bgl_path_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <utility>

namespace ksb::test {
namespace {

namespace fs = std::filesystem;

// One failure the list handed back, paired with the pending count that came with it; the defaulted
// equality lets whole vectors be compared in a single EXPECT_EQ.
struct Reported {
    std::string failure;
    std::size_t pending = 0;
    bool operator==(const Reported&) const = default;
};

// Fails the files named "bad...", counting how many run at once.
struct CountingTask {
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> ran{0};

    // Returns an empty string for a good file, so only names starting with "bad" come back from
    // the collect calls as failures.
    std::string operator()(const fs::path& path) {
        const int now = ++running;
        int most = mostRunning.load();
        // Raises the peak only while this call's count is above it; on a lost race
        // compare_exchange_weak reloads most, so the loop ends once the peak is at least now.
        while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
        }
        ++ran;
        --running;
        --runningWorkers;
        return path.string().starts_with("bad") ? "broken " + path.string() : std::string();
    }
};

class BglPathListTest : public AddonScanTest {};

// Expected pending is five minus the failing file's listing position: bad1 is at position 1 and
// gives 4, and bad2 is at position 3 and gives 2.
TEST_F(BglPathListTest, FailuresComeBackInListingOrderWithWhatWasPending) {
    BglPathList list;
    CountingTask task;
    for (const char* name : {"a", "bad1", "b", "bad2", "c"}) {
        list.add(name);
    }
    // One worker, run to the end first: every file is finished before the walk collects.
    list.close();
    // After close, work drains the list on the calling thread and returns, so collectAll finds
    // everything finished.
    list.work([&task](const fs::path& path) { return task(path); });
    std::vector<Reported> reported;
    list.collectAll([&](const std::string& failure, std::size_t pending) {
        reported.push_back({failure, pending});
    });
    EXPECT_EQ(reported, (std::vector<Reported>{{"broken bad1", 4}, {"broken bad2", 2}}));
    EXPECT_EQ(task.ran.load(), 5);
    EXPECT_EQ(runningWorkers.load(), 0);
}

TEST_F(BglPathListTest, FilesTakenAfterAStopAreNotRunAndDroppedFilesAreFinished) {
    struct Case {
        const char* name;
        bool stop;
        bool drop;
        int ran;
    };
    // A stop, or a drop before any worker takes a file, must leave all three files unrun.
    const Case cases[] = {
        {"a stop", true, false, 0},
        {"dropped before any worker", false, true, 0},
        {"neither", false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stop flag is shared across tests, so it is set per case and cleared after the loop.
        stopRequested = c.stop ? 1 : 0;
        BglPathList list;
        CountingTask task;
        for (const char* name : {"bad1", "b", "bad2"}) {
            list.add(name);
        }
        if (c.drop) {
            // Dropping happens before close and before any work call, so nothing has been taken
            // yet; collectAll must still return, and it reports no failures.
            list.dropUntaken();
        }
        list.close();
        list.work([&task](const fs::path& path) { return task(path); });
        std::size_t failures = 0;
        list.collectAll([&](const std::string&, std::size_t) { ++failures; });
        EXPECT_EQ(task.ran.load(), c.ran);
        // Without a stop or a drop, all three files run and both "bad" names are reported.
        EXPECT_EQ(failures, c.ran == 0 ? 0u : 2u);
        EXPECT_EQ(runningWorkers.load(), 0);
    }
    stopRequested = 0;
}

TEST_F(BglPathListTest, AWalkFarAheadWaitsForTheWorkersAndEveryFileIsCollected) {
    BglPathList list;
    CountingTask task;
    // Workers start before any file is added, so they block on the empty list until the walk feeds
    // it.
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&] { list.work([&task](const fs::path& p) { return task(p); }); });
    }
    // Three times kAhead files forces the adding loop to run well past how far the list lets it
    // get ahead.
    const std::size_t files = BglPathList::kAhead * 3;
    std::vector<Reported> reported;
    const auto report = [&](const std::string& failure, std::size_t pending) {
        reported.push_back({failure, pending});
    };
    for (std::size_t i = 0; i < files; ++i) {
        // Every thousandth index, starting at 0, is a failing file, which gives the four expected
        // failures bad0 to bad3000.
        list.add(i % 1000 == 0 ? "bad" + std::to_string(i) : std::to_string(i));
        // Collecting after each add keeps finished results draining while the walk keeps adding.
        list.collectFinished(report);
    }
    list.close();
    list.collectAll(report);
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(task.ran.load(), static_cast<int>(files));
    // Two worker threads bound the peak, whatever order they take files in.
    EXPECT_LE(task.mostRunning.load(), 2);
    ASSERT_EQ(reported.size(), 4u);
    for (std::size_t i = 0; i < reported.size(); ++i) {
        EXPECT_EQ(reported[i].failure, "broken bad" + std::to_string(i * 1000));
        // Each failure is reported while at least its own file still counts as pending.
        EXPECT_GE(reported[i].pending, 1u);
    }
    EXPECT_EQ(runningWorkers.load(), 0);
}

TEST_F(BglPathListTest, TheWalksOwnWorkersDecodeEveryFileAndReportEachBrokenOneOnce) {
    gf_setAirportWalkSeams({});
    workerLimit = 2;
    const fs::path root = fs::current_path() / "tree";
    const BglTreeCounts counts = makeBglTree(root, 40, 7);
    std::set<std::string> broken;
    for (const char* ident : {"EDDF", "EDDS", "EDDM"}) {
        Bytes bytes =
            BglBuilder().airport(BglAirport(ident).parking(BglAirport::kParking, {{}, {}})).bytes();
        // Cutting the last 8 bytes leaves the parking record short, so decoding these files fails.
        bytes.resize(bytes.size() - 8);
        const fs::path path = root / (std::string("broken") + ident + ".bgl");
        writeBytes(path, std::string(bytes.begin(), bytes.end()));
        broken.insert(path.string());
    }
    CountingAirportScanSink sink;
    AirportWalkContext context = gf_scanWalkContext();
    context.sink = &sink;
    lf_scanFolderForAirports(root, context);
    // Only the intact airport files reach the counting sink; the three broken ones add nothing.
    EXPECT_EQ(sink.airports.load(), static_cast<std::int64_t>(counts.airportFiles));
    EXPECT_EQ(runningWorkers.load(), 0);

    RecordingAirportScanSink recording;
    context.sink = &recording;
    lf_scanFolderForAirports(root, context);
    const std::string failure = "read past end: 36 bytes at offset 44 of 72";
    std::size_t exceptions = 0;
    std::size_t futs = 0;
    for (const std::string& line : recording.lines()) {
        if (line.starts_with("===> !? Exception in lf_toParkingPositions: ")) {
            EXPECT_TRUE(broken.contains(line.substr(line.find(": ") + 2))) << line;
            ++exceptions;
        } else if (line.find(" aborted, futs ") != std::string::npos) {
            // A broken file's failure is accepted in either of two forms, as an outer error for
            // the root or as an inner error carrying the decoder message.
            EXPECT_TRUE(
                line == "===>  airports search in " + root.string() +
                            " aborted, futs outer error: " + failure ||
                line.starts_with("===>  airports search aborted, futs inner, \n" + failure + "\n"))
                << line;
            ++futs;
        }
    }
    EXPECT_EQ(exceptions, broken.size());
    // Each broken file must produce exactly one exception line and one abort line, never a
    // duplicate.
    EXPECT_EQ(futs, broken.size());
    EXPECT_EQ(runningWorkers.load(), 0);
}

} // namespace
} // namespace ksb::test
