#pragma once
// How many processors the process may run on: its affinity, not the machine's count (a process
// pinned to two of eight cores gets two). Sizes the scans' worker pools.

namespace platform {

// At least 1, also when the count cannot be read.
unsigned processorCount() noexcept;

} // namespace platform
