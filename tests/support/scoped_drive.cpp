/*
 * Maps a drive letter to a folder: Windows uses the folder's native path as root; elsewhere a
 * scoped KSBY_DRIVE_<letter> names the folder and the root is "<letter>:".
 */
#include "support/scoped_drive.h"

#include "support/on_windows.h"

#include "platform/utf8_path.h"

namespace ksb::test {

ScopedDrive::ScopedDrive(char letter, const std::filesystem::path& folder) {
    if (kWindows) {
        root_ = platform::utf8FromPath(std::filesystem::path(folder).make_preferred());
        return;
    }
    env_.emplace(std::string("KSBY_DRIVE_") + letter, platform::utf8FromPath(folder));
    root_ = std::string(1, letter) + ":";
}

} // namespace ksb::test
