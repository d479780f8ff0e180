#pragma once
// A folder that a test hands to the program as the root of a drive ("D:\addons"). Linux reaches
// it through the drive map (KSBY_DRIVE_<letter>); Windows has no map, and there the folder's own
// path stands where the drive letter would.
#include "support/scoped_env.h"

#include <filesystem>
#include <optional>
#include <string>

namespace ksb::test {

class ScopedDrive {
public:
    ScopedDrive(char letter, const std::filesystem::path& folder);
    ScopedDrive(const ScopedDrive&) = delete;
    ScopedDrive& operator=(const ScopedDrive&) = delete;

    // "D:" on Linux, the folder's native path on Windows; append "\\name" for a path below.
    [[nodiscard]] const std::string& root() const { return root_; }

private:
    std::optional<ScopedEnv> env_;
    std::string root_;
};

} // namespace ksb::test
