#pragma once
// Runs a program of the test binary's own folder to its end (bounded: 10 s).
#include <string>
#include <vector>

namespace ksb::test {

// The exit code as the low byte both systems keep, signed (so -1 stays -1); -1000 when the
// program could not start or did not end in time.
int runSiblingProgram(const std::string& name, const std::vector<std::string>& args);

} // namespace ksb::test
