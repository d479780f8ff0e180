#include "platform/processor_count.h"

#include "platform/win32/windows_api.h"

#include <bit>
#include <thread>

namespace platform {

unsigned processorCount() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0) {
        const int count = std::popcount(static_cast<unsigned long long>(process));
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    // A process spread over several processor groups has no single mask (the call gives 0):
    // the machine's count is then the better guess.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

} // namespace platform
