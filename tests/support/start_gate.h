#pragma once
// Lets threads start together. Not std::latch or std::atomic::wait: where the standard library
// has no futex to build them on (the libstdc++ 12 of the Windows cross compiler), a waiter can
// miss its wake-up and sleep for ever. Every wait here is bounded: only a failing test reaches
// the bound.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ksb::test {

class StartGate {
public:
    // Opens once `parties` threads arrived. (One thread letting others go: platform::Event.)
    explicit StartGate(int parties) : missing_(parties) {}

    // Counts this thread in and waits until the gate opens; false when the bound ran out.
    bool arriveAndWait(std::chrono::steady_clock::duration bound = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        if (--missing_ <= 0) {
            opened_.notify_all();
        }
        return opened_.wait_for(lock, bound, [this] { return missing_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int missing_;
};

} // namespace ksb::test
