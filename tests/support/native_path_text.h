#pragma once
// A relative path as the program writes it into texts: path::string() of the path it built,
// with the platform's separator ("output\LiveriesScanned.xml" on Windows).
#include "platform/utf8_path.h"

#include <string>
#include <string_view>

namespace ksb::test {

inline std::string nativePath(std::string_view generic) {
    return platform::utf8FromPath(platform::pathFromUtf8(generic).make_preferred());
}

} // namespace ksb::test
