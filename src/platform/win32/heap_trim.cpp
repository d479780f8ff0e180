#include "platform/heap_trim.h"

namespace platform {

// The Windows heap decommits freed pages itself; there is nothing to ask for.
bool releaseFreeHeap() noexcept {
    return false;
}

} // namespace platform
