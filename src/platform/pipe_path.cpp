/*
 * Maps a pipe name to a socket path inside one folder. pipeDirectory takes the folder from the
 * environment, and pipePath appends the name's components to it one at a time. A name that could
 * leave the folder, or a path too long for a socket address, gets no path.
 */
#include "platform/pipe_path.h"

#include "platform/environment.h"
#include "platform/utf8_path.h"

#include <string>

namespace platform {

std::filesystem::path pipeDirectory() {
    if (const auto dir = environmentValue("KSBY_PIPE_DIR")) {
        return pathFromUtf8(*dir);
    }
    if (const auto runtime = environmentValue("XDG_RUNTIME_DIR")) {
        return pathFromUtf8(*runtime) / "ksby-pipes";
    }
    return "/tmp/ksby-pipes";
}

std::optional<std::filesystem::path> pipePath(std::string_view pipeName) {
    std::filesystem::path path = pipeDirectory();
    std::size_t start = 0;
    while (true) {
        // Both '\' and '/' split the name, so "a\b" becomes <folder>/a/b.
        const std::size_t end = pipeName.find_first_of("\\/", start);
        const std::string_view component = pipeName.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // An empty component (from a leading, doubled or trailing separator, or an empty name) or
        // ".." refuses the whole name; "a\..\b" gives nothing.
        if (component.empty() || component == "..") {
            return std::nullopt;
        }
        path /= pathFromUtf8(component);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (path.native().size() > kMaxUnixSocketPath) {
        return std::nullopt;
    }
    return path;
}

} // namespace platform
