/*
 * Maps a pipe name onto the filesystem path of the Unix socket that stands in for the named pipe.
 * gf_pipeDir picks the folder from the argument, then the environment, then a fixed fallback.
 * gf_pipeNameOr supplies the default name when none is given. gf_pipePath joins folder and name.
 * gf_pipePathOfWin32Name first strips the server and "pipe" parts of a Win32 pipe path, then
 * applies the same rule.
 */
#include "support/simstub/socket_util.h"

#include <cstdlib>

namespace simstub {

std::string_view gf_pipeNameOr(std::string_view pipeName) {
    return pipeName.empty() ? std::string_view("Lockheed Martin Prepar3D v5\\SimConnect")
                            : pipeName;
}

std::filesystem::path gf_pipeDir(const std::filesystem::path& given) {
    if (!given.empty()) {
        return given;
    }
    if (const char* dir = std::getenv("KSBY_PIPE_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != '\0') {
        return std::filesystem::path(run) / "ksby-pipes";
    }
    return "/tmp/ksby-pipes";
}

std::filesystem::path gf_pipePath(const std::filesystem::path& dir, std::string_view pipeName) {
    std::string name(gf_pipeNameOr(pipeName));
    // Each backslash becomes '/', so every backslash-separated part of the name becomes a
    // subfolder under dir.
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    // Leading slashes are removed because joining an absolute path would replace dir entirely;
    // e.g. "\a\b" becomes "/a/b", then "a/b".
    while (!name.empty() && name.front() == '/') {
        name.erase(0, 1);
    }
    return dir / name;
}

std::filesystem::path gf_pipePathOfWin32Name(std::string_view win32Path,
                                             const std::filesystem::path& dir) {
    // "\\<server>\pipe\<name>": the name is what follows the third backslash-separated part.
    std::string_view rest = win32Path;
    // Trace: "\\.\pipe\x" becomes ".\pipe\x" here, "pipe\x" after the server part and "x" after
    // the pipe part. A missing separator leaves rest empty, so gf_pipePath falls back to the
    // default name.
    while (!rest.empty() && rest.front() == '\\') {
        rest.remove_prefix(1);
    }
    const std::size_t server = rest.find('\\');
    rest = server == std::string_view::npos ? std::string_view() : rest.substr(server + 1);
    const std::size_t pipe = rest.find('\\');
    rest = pipe == std::string_view::npos ? std::string_view() : rest.substr(pipe + 1);
    return gf_pipePath(dir, rest);
}

} // namespace simstub
