/*
 * Provides the Linux side of a socket layer. The detail functions map errno values to
 * SocketErrorKind and perform single send, receive and connect-wait steps that shared code
 * repeats. connectTcp and connectPipe create non-blocking sockets so the connect can be bounded,
 * then switch them to blocking for the reader and writer threads. Pipe names become Unix-domain
 * socket paths through pipePath, and only local servers are reached. Socket owns the descriptor;
 * shutdownBoth ends both directions while close releases the descriptor.
 */
#include "platform/socket.h"

#include "platform/pipe_path.h"
#include "platform/socket_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace detail {

// The pipe flag is ignored: Unix-domain and TCP sockets share one mapping.
SocketErrorKind kindOfError(int error, bool /*pipe*/) {
    switch (error) {
    case ECONNRESET:
        return SocketErrorKind::reset;
    case EPIPE:
        return SocketErrorKind::brokenPipe;
    case ECONNABORTED:
        return SocketErrorKind::aborted;
    case EAGAIN:
        return SocketErrorKind::busy;
    case ENOENT:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EADDRNOTAVAIL:
        return SocketErrorKind::notFound;
    case ETIMEDOUT:
        return SocketErrorKind::timedOut;
    default:
        return SocketErrorKind::other;
    }
}

SocketStep sendSome(std::intptr_t fd, bool /*pipe*/, std::span<const std::uint8_t> bytes) {
    SocketStep step;
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE.
    const ssize_t sent = ::send(static_cast<int>(fd), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        step.error = errno;
        // Interrupted calls are flagged so the caller can simply repeat the step.
        step.interrupted = step.error == EINTR;
    } else {
        step.bytes = static_cast<std::size_t>(sent);
    }
    return step;
}

SocketStep receiveSome(std::intptr_t fd, bool /*pipe*/, std::span<std::uint8_t> buffer) {
    SocketStep step;
    // A result of 0 bytes without error means the peer closed its side.
    const ssize_t got = ::recv(static_cast<int>(fd), buffer.data(), buffer.size(), 0);
    if (got < 0) {
        step.error = errno;
        step.interrupted = step.error == EINTR;
    } else {
        step.bytes = static_cast<std::size_t>(got);
    }
    return step;
}

int connectTimedOutError() {
    return ETIMEDOUT;
}

std::optional<int> waitConnectStep(std::intptr_t fd, std::chrono::milliseconds left) {
    pollfd entry{static_cast<int>(fd), POLLOUT, 0};
    // The remaining time is narrowed to int milliseconds. An interrupted poll returns nullopt so
    // the caller can retry with the time still left.
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0) {
        if (errno == EINTR) {
            return std::nullopt;
        }
        return errno;
    }
    if (ready == 0) {
        // A poll that runs out of time reports ETIMEDOUT, the same code a timed-out connect gives.
        return ETIMEDOUT;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the connect's outcome, with 0 meaning connected.
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return errno;
    }
    return error;
}

} // namespace detail

namespace {

using detail::connectFailure;

// The reader and writer threads block in their calls; only the connect is non-blocking.
bool lf_setBlocking(int fd) {
    // Clears only O_NONBLOCK and keeps the other status flags.
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

void Socket::shutdownBoth() noexcept {
    if (fd_ >= 0) {
        shutDown_ = true;
        ::shutdown(fd_, SHUT_RDWR);
    }
}

SocketResult Socket::setNoDelay(bool on) {
    const int value = on ? 1 : 0;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) {
        return failure(errno);
    }
    return {};
}

bool Socket::noDelay() const {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) {
        // A failed query reads as off.
        return false;
    }
    return value != 0;
}

void Socket::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

ConnectResult connectTcp(const std::string& host, const std::string& port, AddressFamily family,
                         std::chrono::milliseconds bound) {
    addrinfo hints{};
    // Only the family asked for is resolved, and only the first address returned is tried.
    hints.ai_family = family == AddressFamily::ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int resolved =
        ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        // Every resolution failure maps to notFound; errno is kept only for EAI_SYSTEM, where
        // getaddrinfo sets it.
        return connectFailure(SocketErrorKind::notFound, resolved == EAI_SYSTEM ? errno : 0);
    }
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            found->ai_protocol);
    if (fd < 0) {
        const int error = errno;
        ::freeaddrinfo(found);
        return connectFailure(error, false);
    }
    ConnectResult out;
    out.socket = Socket(fd);
    int error = 0;
    if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        // A non-blocking connect normally fails with EINPROGRESS. The result is then awaited for
        // up to bound through waitConnected.
        error = errno == EINPROGRESS || errno == EINTR ? detail::waitConnected(fd, bound) : errno;
    }
    ::freeaddrinfo(found);
    if (error == 0 && !lf_setBlocking(fd)) {
        error = errno;
    }
    if (error != 0) {
        return connectFailure(error, false);
    }
    return out;
}

ConnectResult connectPipe(std::string_view server, std::string_view pipeName) {
    // Only the local machine ("" or ".") has pipes here; any other server name is reported as not
    // found.
    if (!server.empty() && server != ".") {
        return connectFailure(SocketErrorKind::notFound, 0);
    }
    const auto path = pipePath(pipeName);
    if (!path) {
        return connectFailure(SocketErrorKind::other, EINVAL);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zero-initialized, so the byte after the copied path ends it.
    std::memcpy(address.sun_path, path->c_str(), path->native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        return connectFailure(error, true);
    }
    ConnectResult out;
    out.socket = Socket(fd, /*pipe=*/true);
    // A non-blocking Unix-domain connect fails with EAGAIN when the listener's backlog is full,
    // which maps to busy.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        return connectFailure(error, true);
    }
    if (!lf_setBlocking(fd)) {
        const int error = errno;
        return connectFailure(error, true);
    }
    return out;
}

} // namespace platform
