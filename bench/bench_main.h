#pragma once
// Work the benchmarks' main runs after the last benchmark and before the program's static
// objects are destroyed: a set-up kept across benchmarks must not reset state at exit time,
// when what it resets may already be gone.
#include <functional>

void lf_atBenchmarksEnd(std::function<void()> work);
