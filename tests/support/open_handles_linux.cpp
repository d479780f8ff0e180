#include "support/open_handles.h"

#include <filesystem>
#include <iterator>

namespace ksb::test {

std::size_t openHandleCount() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/self/fd", error);
    // One of them is the iterator's own descriptor.
    return error ? 0 : static_cast<std::size_t>(std::distance(entries, {})) - 1;
}

} // namespace ksb::test
