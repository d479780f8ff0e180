#include "platform/processor_count.h"

#include <sched.h>

#include <thread>

namespace platform {

unsigned processorCount() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // A mask wider than cpu_set_t's 1,024 processors fails the call; the machine's count is
    // then the better guess.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

} // namespace platform
