/*
 * Returns true only when glibc's malloc_trim released memory; other C libraries report false.
 */
#include "platform/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

bool releaseFreeHeap() noexcept {
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

} // namespace platform
