/*
 * Runs a program that sits beside the test binary, found via /proc/self/exe, and reports -1000
 * when that fails.
 */
#include "run_program.h"

#include "support/piped_program.h"

#include <filesystem>

namespace ksb::test {

int runSiblingProgram(const std::string& name, const std::vector<std::string>& args) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return -1000;
    }
    PipedProgram program((self.parent_path() / name).string(), args);
    const int code = program.exitCode();
    if (code < 0 || code > 255) {
        return -1000;
    }
    // The status is reinterpreted as signed, so 255 becomes -1, which is what a main returning -1
    // yields.
    return static_cast<signed char>(code);
}

} // namespace ksb::test
