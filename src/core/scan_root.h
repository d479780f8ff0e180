#pragma once
// The first step of the livery scan and the airport scan for each root folder text of the user's
// or the simulator's configuration. No single root may end a scan: a text that names no path, or
// whose status cannot be read, is skipped like a missing folder, and the other roots are scanned.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

struct ScanRoot {
    // Empty when the root is skipped.
    std::filesystem::path folder;
    // Why it is skipped: "... does not exist, skipped!" and the like; empty for a folder.
    std::string skipLine;
};

ScanRoot gf_scanRoot(const std::string& folderText);

// The line of a root folder text that cannot be made a path, or whose status cannot be read.
std::string gf_unreadableFolderLine(std::string_view folderText, const std::exception& error);
