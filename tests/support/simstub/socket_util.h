#pragma once
// Layout-free endpoint plumbing of the stand-in: listening endpoints, the client connections
// they accept, and a wake-up for the loops that wait on them. Each system has its own file
// (socket_util_linux.cpp: sockets and a Unix socket standing in for the pipe;
// socket_util_win32.cpp: Winsock and a named pipe); the pipe-path rule below is shared.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace simstub {

// An endpoint that cannot be opened; the text names the endpoint and the reason.
class EndpointError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wakes a waiting loop; level-triggered until drained.
class Wake {
public:
    Wake();
    ~Wake();
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    void notify();
    void drain();
    // The descriptor (Linux) or event handle (Windows) the waits take.
    std::intptr_t native() const { return native_; }

private:
    std::intptr_t native_ = -1;
};

// What one wait for bytes brought: bytes, nothing yet (a wake or the time-out), or the end of
// the connection with its reason ("closed by the client", "reset by the client", ...).
// drained: at some moment after the call began the stream held nothing more than was read, so
// whatever a later call reads was written after this call began.
struct ReadResult {
    std::size_t count = 0;
    std::string end;
    bool drained = false;
};

// One client's connection. Its own thread reads it; producers write it under the connection's
// send mutex; close() is called once, by the reading thread, after which nothing is used.
class ClientStream {
public:
    virtual ~ClientStream() = default;
    // Waits at most timeout for bytes, a notify of wake or of stop.
    virtual ReadResult read(char* into, std::size_t size, const Wake& wake, const Wake& stop,
                            std::chrono::milliseconds timeout) = 0;
    // Writes everything within the time-out; "" or the failure ("send time-out",
    // "send failed: <reason>").
    virtual std::string sendAll(std::string_view bytes, std::chrono::milliseconds timeout) = 0;
    // Ends the connection: the client reads what was written, then the end; with reset a TCP
    // connection is reset instead.
    virtual void close(bool reset) = 0;
};

class ListenEndpoint {
public:
    // Closes the endpoint (and removes the pipe stand-in's socket file when it is still ours).
    virtual ~ListenEndpoint() = default;
    // Waits at most timeout for a client, or until stop is notified; null when none came.
    virtual std::unique_ptr<ClientStream> accept(const Wake& stop,
                                                 std::chrono::milliseconds timeout) = 0;
    std::uint16_t port = 0;     // TCP
    std::filesystem::path path; // the pipe
    bool pipe = false;
};

// 127.0.0.1:port (0 picks one). Throws EndpointError.
std::unique_ptr<ListenEndpoint> gf_listenIpv4(std::uint16_t port);
// [::1]:port; null when the machine has no IPv6. Throws EndpointError on other failures.
std::unique_ptr<ListenEndpoint> gf_listenIpv6(std::uint16_t port);
// The simulator's pipe. On Linux a Unix stream socket at gf_pipePath(gf_pipeDir(dir), name),
// folders created; a stale socket file is replaced. On Windows the named pipe
// "\\.\pipe\<name>" (dir unused). One that is served already makes the start fail with
// "pipe endpoint in use: <path>".
std::unique_ptr<ListenEndpoint> gf_listenPipe(const std::filesystem::path& dir,
                                              std::string_view pipeName);

// The given folder, else KSBY_PIPE_DIR, else $XDG_RUNTIME_DIR/ksby-pipes, else /tmp/ksby-pipes.
std::filesystem::path gf_pipeDir(const std::filesystem::path& given = {});
// <dir>/<name> with '\' as '/'; an empty name is "Lockheed Martin Prepar3D v5\SimConnect".
std::filesystem::path gf_pipePath(const std::filesystem::path& dir, std::string_view pipeName);
// A Win32 pipe path "\\<server>\pipe\<name>" mapped by the same rule.
std::filesystem::path gf_pipePathOfWin32Name(std::string_view win32Path,
                                             const std::filesystem::path& dir);
// The pipe name the stand-in serves: the given one, else the simulator's.
std::string_view gf_pipeNameOr(std::string_view pipeName);

} // namespace simstub
