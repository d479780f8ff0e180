#include "platform/event.h"
#include "platform/thread_name.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(ThreadNameThreads, AnotherThreadsNameIsReadFromOutside) {
    platform::Event named;
    platform::Event done;
    std::thread worker([&] {
        platform::setThreadName("ksby-reader");
        named.set();
        // Bounded: the test ends the wait at once, a failing one after 10 s.
        (void)done.wait(std::chrono::seconds(10));
    });
    const bool wasNamed = named.wait(std::chrono::seconds(10));
    if (wasNamed) {
        EXPECT_EQ(platform::threadName(worker), "ksby-reader");
    }
    done.set();
    worker.join();
    EXPECT_TRUE(wasNamed);
}

} // namespace
