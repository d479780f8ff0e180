/*
 * Does nothing on Linux; the requested timer resolution is ignored.
 */
#include "platform/timer_resolution.h"

namespace platform {

TimerResolutionScope::TimerResolutionScope(int milliseconds) noexcept {
    (void)milliseconds;
}

TimerResolutionScope::~TimerResolutionScope() = default;

} // namespace platform
