/*
 * Raises the system timer resolution for the object's lifetime. held_ is set only when
 * timeBeginPeriod accepts the period, so the destructor ends exactly that request.
 */
#include "platform/timer_resolution.h"

#include "platform/win32/windows_api.h"

#include <mmsystem.h>

namespace platform {

TimerResolutionScope::TimerResolutionScope(int milliseconds) noexcept {
    if (milliseconds > 0 && ::timeBeginPeriod(static_cast<UINT>(milliseconds)) == TIMERR_NOERROR) {
        held_ = milliseconds;
    }
}

TimerResolutionScope::~TimerResolutionScope() {
    if (held_ > 0) {
        ::timeEndPeriod(static_cast<UINT>(held_));
    }
}

} // namespace platform
