#include "platform/per_thread.h"
#include "support/start_gate.h"

#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <vector>

namespace {

std::atomic<int> made{0};
std::atomic<int> destroyed{0};
std::atomic<long> sumAtDestruction{0};

// Holds heap memory, as the scan's per-thread buffers do: its destructor reads it.
struct Counted {
    Counted() { ++made; }
    ~Counted() {
        sumAtDestruction += std::accumulate(values.begin(), values.end(), 0L);
        ++destroyed;
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    std::vector<long> values;
};

TEST(PerThreadTest, EachThreadHasItsOwnObjectDestroyedWhenTheThreadEnds) {
    made = 0;
    destroyed = 0;
    sumAtDestruction = 0;
    std::vector<const Counted*> seen(4);
    // All four hold their objects at once, so that no address is reused.
    ksb::test::StartGate allHold(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([i, &seen, &allHold] {
            Counted& first = platform::perThread<Counted>();
            first.values.assign(1000, i + 1);
            EXPECT_EQ(&first, &platform::perThread<Counted>());
            seen[static_cast<std::size_t>(i)] = &first;
            EXPECT_TRUE(allHold.arriveAndWait());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(4, made.load());
    EXPECT_EQ(4, destroyed.load());
    // Each object still held what its thread wrote when it was destroyed: 1000 * (1+2+3+4).
    EXPECT_EQ(10000L, sumAtDestruction.load());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        for (std::size_t j = i + 1; j < seen.size(); ++j) {
            EXPECT_NE(seen[i], seen[j]);
        }
    }
}

TEST(PerThreadTest, AThreadThatNeverAsksMakesNothing) {
    made = 0;
    destroyed = 0;
    std::thread([] {}).join();
    EXPECT_EQ(0, made.load());
    EXPECT_EQ(0, destroyed.load());
}

} // namespace
