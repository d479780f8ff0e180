/*
 * Turns one root folder text into a ScanRoot holding either a native path to an existing folder or
 * an empty path with the line that tells why the root is skipped.
 */
#include "core/scan_root.h"

#include "platform/native_path.h"

#include <fmt/format.h>

#include <stdexcept>

namespace fs = std::filesystem;

ScanRoot gf_scanRoot(const std::string& folderText) {
    ScanRoot root;
    fs::file_status status;
    try {
        root.folder = platform::toNativePath(folderText);
        // Throws for anything but a missing folder.
        status = fs::status(root.folder);
    } catch (const std::runtime_error& e) {
        // fs::filesystem_error derives from std::runtime_error, so a failing status lands here as
        // well as a failing conversion.
        return {{}, gf_unreadableFolderLine(folderText, e)};
    }
    if (status.type() == fs::file_type::not_found) {
        return {{}, folderText + " does not exist, skipped!"};
    }
    if (status.type() != fs::file_type::directory) {
        return {{}, folderText + " is not a folder name, skipped!"};
    }
    // A real folder: skipLine stays empty.
    return root;
}

std::string gf_unreadableFolderLine(std::string_view folderText, const std::exception& error) {
    return fmt::format("{} cannot be read ({}), skipped!", folderText, error.what());
}
