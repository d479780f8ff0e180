// The add-on scan's workers on threads: the throttle, the wait for every worker after an
// iterator failure, two workers writing one ident, and the real leab package.
#include "addon_scan_fixture.h"
#include "airports/bgl_decode.h"
#include "support/realdata.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

namespace ksb::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound on every wait in this file, so a scan that stops handing out work fails the test
// after 30 seconds instead of hanging it.
constexpr auto kBound = 30s;

// Starts each task on a thread that waits until the test releases it, in start order.
class GatedStarter {
public:
    // Called by the scan in place of starting a worker. It numbers the task in call order and
    // records the peak of runningWorkers seen at that moment. The task then goes on a new thread
    // that blocks until releaseNext has been called more times than its index. The thread runs the
    // task even if the bound expires, so a stuck test still ends.
    void start(AirportScanTask task) {
        std::unique_lock lock(mutex_);
        const std::size_t index = started_++;
        // Never more than the limit running, and every task older than two awaited.
        maxRunning_ = std::max(maxRunning_, runningWorkers.load());
        // The order check: index may start only once released_ is at least index - 1. For example,
        // index 2 needs task 0 released, and index 5 needs four releases.
        if (index >= 2 && released_ < index - 1) {
            orderBroken_ = true;
        }
        threads_.emplace_back([this, index, task = std::move(task)]() mutable {
            {
                std::unique_lock gate(mutex_);
                // The predicate covers spurious wakeups and a release that came before this thread
                // reached the wait; a timeout falls through to task() all the same.
                changed_.wait_for(gate, kBound, [&] { return released_ > index; });
            }
            task();
        });
        // Wakes releaseNext, which waits for started_ to pass released_.
        changed_.notify_all();
    }
    // Releases the next started task; false when none was started within the bound.
    bool releaseNext() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kBound, [&] { return started_ > released_; })) {
            return false;
        }
        ++released_;
        changed_.notify_all();
        return true;
    }
    // Takes the thread list out under the lock and joins outside it. The threads lock mutex_ at
    // their gate, and a join made while holding it could wait forever.
    void joinAll() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    // The tests read these two only after scan.join and joinAll, when no thread writes them any
    // more.
    std::int32_t maxRunning() const { return maxRunning_; }
    bool orderBroken() const { return orderBroken_; }
    std::size_t started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    // mutable so that the const started() can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
    // started_ is also each new task's index; task i may run once released_ exceeds i.
    std::size_t started_ = 0;
    std::size_t released_ = 0;
    std::int32_t maxRunning_ = 0;
    bool orderBroken_ = false;
};

class AddonScanThreadTest : public AddonScanTest {
protected:
    void SetUp() override {
        AddonScanTest::SetUp();
        clock.setAutoAdvance(true);
    }
};

TEST_F(AddonScanThreadTest, AtMostTheLimitRunsAndOlderWorkersAreAwaited) {
    const BglTreeCounts counts = makeBglTree(fs::current_path() / "tree", 12, 5);
    CountingAirportScanSink sink;
    GatedStarter starter;
    // The second member sends each task to the starter instead of to a thread of the scan's own,
    // and the third steps the directory iterator with a plain ++it.
    AirportWalkContext context{&sink, [&](AirportScanTask task) { starter.start(std::move(task)); },
                               [](fs::recursive_directory_iterator& it) { ++it; }};
    // The walk runs on its own thread because it may wait on workers that only this thread's
    // releaseNext calls let run.
    std::thread scan([&] { lf_scanFolderForAirports(fs::current_path() / "tree", context); });
    // One worker per BGL file: the worker makes the quick check on the bytes it read.
    for (std::size_t i = 0; i < counts.files; ++i) {
        // A false here means fewer tasks than files were started within the bound.
        ASSERT_TRUE(starter.releaseNext()) << i;
    }
    scan.join();
    starter.joinAll();
    EXPECT_EQ(starter.started(), counts.files);
    // No more than two workers were seen running at any start, and no task started before the one
    // two places earlier was released.
    EXPECT_LE(starter.maxRunning(), 2);
    EXPECT_FALSE(starter.orderBroken());
    EXPECT_EQ(sink.airports.load(), static_cast<std::int64_t>(counts.airportFiles));
    // Every worker restored the shared counter on leaving.
    EXPECT_EQ(runningWorkers.load(), 0);
}

TEST_F(AddonScanThreadTest, AfterAnIteratorFailureEveryWorkerIsAwaited) {
    // A limit of 8, above the four files, so no start waits on the throttle and the workers are
    // still unrun when the walk meets the failing step.
    workerLimit = 8;
    for (const char* ident : {"EDDF", "EDDS", "EDDM", "EDDH"}) {
        writeAirportBgl(fs::path("tree") / (std::string(ident) + ".bgl"), ident, 1);
    }
    RecordingAirportScanSink sink;
    std::mutex mutex;
    std::deque<AirportScanTask> held;
    int steps = 0;
    AirportWalkContext context{
        &sink,
        [&](AirportScanTask task) {
            std::lock_guard lock(mutex);
            held.push_back(std::move(task));
        },
        [&](fs::recursive_directory_iterator& it) {
            // The first step advances normally and the second throws. The walk therefore reaches
            // two of the four files before it fails, whatever order the folder lists them in.
            if (++steps == 2) {
                throw std::runtime_error("step failed");
            }
            ++it;
        }};
    // Runs the held tasks only once the walk has reported the failure.
    std::thread runner([&] {
        // Polls the sink's log for the abort line, giving up after the bound so that the held
        // tasks run even if the line never comes.
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        for (;;) {
            const std::vector<std::string> lines = sink.lines();
            if (std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                    return line.find("iterator problem") != std::string::npos;
                }) ||
                std::chrono::steady_clock::now() > deadline) {
                break;
            }
            std::this_thread::yield();
        }
        // Runs the held tasks on this thread, under the same lock the starter lambda takes.
        std::lock_guard lock(mutex);
        for (AirportScanTask& task : held) {
            task();
        }
    });
    // The call can return only after both held workers have run, and that happens only after the
    // runner saw the abort line. So the failure is logged before the wait for the workers, not
    // after it.
    lf_scanFolderForAirports("tree", context);
    // Every worker has ended when the walk returns.
    EXPECT_EQ(runningWorkers.load(), 0);
    // One generated airport per file reached before the throwing step.
    EXPECT_EQ(sink.generated().size(), 2u);
    runner.join();
    const std::vector<std::string> lines = sink.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "===>  airports search in folder tree aborted because of iterator "
                        "problem: step failed"),
              lines.end());
}

TEST_F(AddonScanThreadTest, TwoFilesOfOneIdentLeaveOneWholeFile) {
    gf_setAirportWalkSeams({});
    // Up to four workers at once, so several of the eight EHAM files are decoded and written at
    // the same time.
    workerLimit = 4;
    for (int i = 0; i < 8; ++i) {
        // Every file carries the ident EHAM, each with a different last argument from 3 to 10, so
        // the writes for the same output file differ.
        writeAirportBgl(fs::path("tree") / ("EHAM" + std::to_string(i) + ".bgl"), "EHAM",
                        static_cast<std::uint32_t>(3 + i));
    }
    std::vector<std::string> folders{(fs::current_path() / "tree").string()};
    EXPECT_TRUE(gf_scanAddonAirports(false, folders));
    EXPECT_EQ(runningWorkers.load(), 0);
    // Each of the eight files was either linked or generated exactly once.
    EXPECT_EQ(linkedOrGeneratedCount.load(), 8);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file("airports/my_thirdparty/EHAM.xml"));
    const std::optional<std::int32_t> count = gf_readIntParameter(doc, "num_parkpos");
    ASSERT_TRUE(count.has_value());
    // A file mixed from two writes could hold a num_parkpos from one and parkpos elements from
    // another. Equal numbers show that one whole write was kept.
    EXPECT_EQ(static_cast<std::int32_t>(doc.select_nodes("//parkpos").size()), *count);
}

TEST_F(AddonScanThreadTest, TheLeabPackageScansToOneGeneratedFile) {
    KSBY_REQUIRE_REALDATA();
    gf_setAirportWalkSeams({});
    workerLimit = 4;
    // Maps drive letter R to the real data folder, so the scan is given a drive path while the
    // report shows the native folder name.
    const ScopedDrive driveR('R', realdataDir());
    std::vector<std::string> folders{driveR.root() + "\\leab"};
    EXPECT_TRUE(gf_scanAddonAirports(false, folders));
    EXPECT_TRUE(log->contains("Airports scan successful"));
    EXPECT_EQ(runningWorkers.load(), 0);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file("airports/my_thirdparty/LEAB.xml"));
    EXPECT_EQ(gf_readIntParameter(doc, "num_parkpos"), 69);
    EXPECT_EQ(gf_readStringParameter(doc, "airport_name"), "Albacete");
    EXPECT_EQ(gf_readIntParameter(doc, "altitude"), 2300);
    std::vector<ParkPosition> stands;
    lf_readParkPositions(doc, stands);
    ASSERT_EQ(stands.size(), 69u);
    // The generated file lists its stands sorted by name.
    EXPECT_TRUE(std::is_sorted(stands.begin(), stands.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    // Moves the stands into a map keyed by name to look two of them up; the vector is not used
    // again after this.
    std::map<std::string, ParkPosition> byName;
    for (ParkPosition& stand : stands) {
        byName.emplace(stand.name, std::move(stand));
    }
    ASSERT_TRUE(byName.contains("r4") && byName.contains("helipad1"));
    EXPECT_EQ(gf_coordinatesText({byName.at("r4").latitude, byName.at("r4").longitude}),
              "38.946192,-1.879639");
    EXPECT_TRUE(byName.at("helipad1").heli);
    const std::vector<std::string> report = fileLines("output/info/AirportsScanLog.txt");
    const std::string native = (realdataDir() / "leab").string();
    for (const std::string& line :
         {"Scanning for addon airports in " + native,
          std::string("===> LEAB has 69 parkpos while archived one has 0"),
          std::string("Generated LEAB.xml: 69 positions, of which 1 helipad")}) {
        EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
    }
    // Exactly these three lines and nothing else: the folder line, the stand comparison and the
    // generated file.
    EXPECT_EQ(report.size(), 3u);
}

} // namespace
} // namespace ksb::test
