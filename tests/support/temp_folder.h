#pragma once
#include "platform/utf8_path.h"

#include <filesystem>
#include <string_view>

namespace ksb::test {

// A fresh folder under the system's temporary folder, removed with its content at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // name is UTF-8, as every text of the tests.
    std::filesystem::path operator/(std::string_view name) const {
        return path_ / platform::pathFromUtf8(name);
    }

private:
    std::filesystem::path path_;
};

} // namespace ksb::test
