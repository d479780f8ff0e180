#pragma once
// How many descriptors (Linux) or kernel handles (Windows) the process holds: a test compares
// the count before and after to find what a close path left open.
#include <cstddef>

namespace ksb::test {

std::size_t openHandleCount();

} // namespace ksb::test
