#pragma once
// Stream sockets: TCP over IPv4 or IPv6 (Winsock 2 on Windows), and on Linux Unix-domain sockets
// standing for named pipes. The only code that sees errno or the Winsock errors; results carry a
// portable kind plus the system's code for the record.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class SocketErrorKind {
    none,
    peerClosed, // the peer ended the stream (a receive of 0 bytes)
    reset,      // ECONNRESET
    brokenPipe, // EPIPE
    aborted,    // ECONNABORTED
    shutDown,   // this side shut the socket down
    busy,       // a pipe's accept queue is full (EAGAIN on connect)
    notFound,   // nothing listens there (ENOENT, ECONNREFUSED, unknown host or server)
    timedOut,   // the bound passed
    other,
};

enum class AddressFamily { ipv4, ipv6 };

struct SocketResult {
    SocketErrorKind kind = SocketErrorKind::none;
    int error = 0; // errno (Winsock error on Windows); 0 when none applies
    std::size_t bytes = 0;

    bool ok() const { return kind == SocketErrorKind::none; }
};

// Owns one descriptor (a SOCKET on Windows, or a named pipe's HANDLE opened for overlapped I/O:
// then isPipe()). shutdownBoth() may be called from any thread while another blocks in sendAll
// or receive on the same socket: it wakes them. close() only when no thread can be in a call on
// it.
class Socket {
public:
    Socket() = default;
    explicit Socket(std::intptr_t fd, bool pipe = false) noexcept : fd_(fd), pipe_(pipe) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const noexcept { return fd_ != -1; }
    bool isPipe() const noexcept { return pipe_; }
    std::intptr_t fd() const noexcept { return fd_; }

    // Every byte, blocking; EINTR and partial sends are retried; never raises SIGPIPE.
    SocketResult sendAll(std::span<const std::uint8_t> bytes);
    // One blocking receive of at most buffer.size() bytes; 0 bytes ends with peerClosed (or
    // shutDown after shutdownBoth()).
    SocketResult receive(std::span<std::uint8_t> buffer);
    void shutdownBoth() noexcept;
    SocketResult setNoDelay(bool on);
    // TCP_NODELAY as the socket has it; false for a socket without TCP.
    bool noDelay() const;
    void close() noexcept;

private:
    SocketResult failure(int error) const;

    std::intptr_t fd_ = -1;
    bool pipe_ = false;
    std::atomic<bool> shutDown_{false};
};

struct ConnectResult {
    Socket socket;
    SocketResult result;
};

// Resolves host and port for the family (stream, TCP), takes the first address and connects
// without blocking longer than bound. An empty host is the loopback address.
ConnectResult connectTcp(const std::string& host, const std::string& port, AddressFamily family,
                         std::chrono::milliseconds bound);

// Connects to the pipe "\\<server>\pipe\<pipeName>". On Linux the pipe is a Unix socket
// (platform/pipe_path.h): only the local server ("." or empty) exists, another server is notFound,
// a name pipePath refuses is other (EINVAL), and a full accept queue gives busy at once: the
// caller decides how long to retry. On Windows the pipe is opened for overlapped I/O and a busy
// one is waited for up to 5 s before busy.
ConnectResult connectPipe(std::string_view server, std::string_view pipeName);

// "peerClosed", "reset", ... for test messages and logs.
std::string_view socketErrorKindName(SocketErrorKind kind);

} // namespace platform
