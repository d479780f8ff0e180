/*
 * Runs the byte server on Linux with loopback TCP or a Unix socket file, plus one thread that
 * polls an eventfd, the listener and the current connection. Callers change the shared state under
 * the mutex and then write the eventfd, so the thread's untimed poll returns and startTurn sees a
 * stop or reset request. Each accepted connection replaces the current one. A connection whose
 * client closed is no longer polled until the next accept.
 */
#include "support/raw_byte_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ksb::test {

namespace {

// Reads errno when it throws, so it must be called right after the failing call.
[[noreturn]] void lf_fail(std::string_view what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Ends the connection with an RST instead of a FIN.
void lf_closeHard(int fd) {
    // Lingering on with a zero timeout makes close() drop unsent data and send an RST.
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

} // namespace

struct RawByteServer::Native {};

// Binding a socket to ::1 on port 0 shows whether the loopback address is configured; the socket
// is closed without listening.
bool RawByteServer::ipv6Available() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

RawByteServer::RawByteServer(Endpoint endpoint, std::filesystem::path unixPath, bool accepting,
                             int backlog)
    : endpoint_(endpoint), path_(std::move(unixPath)) {
    if (endpoint == Endpoint::unixSocket) {
        std::filesystem::create_directories(path_.parent_path());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            lf_fail("socket");
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The length must stay below sun_path's size so that the zeroed struct still ends the path
        // with a terminating zero.
        if (path_.native().size() >= sizeof address.sun_path) {
            throw std::runtime_error("unix socket path too long: " + path_.string());
        }
        std::memcpy(address.sun_path, path_.c_str(), path_.native().size());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            lf_fail("bind " + path_.string());
        }
    } else {
        const bool v6 = endpoint == Endpoint::ipv6;
        listener_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            lf_fail("socket");
        }
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
            address->sin6_family = AF_INET6;
            address->sin6_addr = in6addr_loopback;
            length = sizeof *address;
        } else {
            auto* address = reinterpret_cast<sockaddr_in*>(&storage);
            address->sin_family = AF_INET;
            address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *address;
        }
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
            lf_fail("bind");
        }
        // The address was bound with port 0, so getsockname reads back the port the kernel chose.
        if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
            lf_fail("getsockname");
        }
        const std::uint16_t port = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        port_ = std::to_string(port);
    }
    if (::listen(listener_, backlog) != 0) {
        lf_fail("listen");
    }
    // A server that does not accept has neither eventfd nor thread, and its connections stay
    // queued for acceptWaiting.
    if (accepting) {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) {
            lf_fail("eventfd");
        }
        thread_ = std::thread(&RawByteServer::run, this);
    }
}

// The thread is stopped and joined before any descriptor is closed, so it never polls or reads one
// that is already closed.
RawByteServer::~RawByteServer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
    if (connection_ >= 0) {
        ::close(connection_);
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
    for (const int fd : taken_) {
        ::close(fd);
    }
    ::close(listener_);
    // The socket file stays on disk after close, so it is removed here; a failure is ignored.
    if (endpoint_ == Endpoint::unixSocket) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void RawByteServer::wake() {
    const std::uint64_t one = 1;
    // Adding to the eventfd counter makes it readable; the amount does not matter because the
    // thread only drains it.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void RawByteServer::run() {
    std::vector<std::uint8_t> chunk(65536);
    while (true) {
        int connection = -1;
        bool reading = false;
        if (!startTurn(lf_closeHard, connection, reading)) {
            return;
        }
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {listener_, POLLIN, 0}, {connection, POLLIN, 0}};
        // An untimed poll depends on wake() for stop and reset. When not reading, only the first
        // two entries count, so the -1 placeholder is never passed.
        const int ready = ::poll(fds, reading ? 3 : 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The counter is drained, and with EFD_NONBLOCK the read cannot block, so the next poll
        // does not return at once.
        if (fds[0].revents != 0) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &value, sizeof value);
        }
        if (fds[1].revents != 0) {
            const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                if (endpoint_ != Endpoint::unixSocket) {
                    const int on = 1;
                    ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                }
                if (const int replaced = adoptConnection(accepted); replaced >= 0) {
                    ::close(replaced);
                }
                // A new turn starts so the new connection is watched; fds[2] still names the
                // replaced descriptor, which is closed by now.
                continue;
            }
        }
        if (reading && fds[2].revents != 0) {
            // MSG_DONTWAIT keeps a spurious readiness from blocking the thread.
            const ssize_t got = ::recv(connection, chunk.data(), chunk.size(), MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            // A result of zero, or an error other than EAGAIN or EINTR (for example a reset by the
            // client), is recorded as an empty arrival and ends reading.
            recordArrived(std::span(chunk).first(got > 0 ? static_cast<std::size_t>(got) : 0));
        }
    }
}

bool RawByteServer::sendPiece(int connection, const std::uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, which ends with false, instead
        // of raising SIGPIPE.
        const ssize_t sent = ::send(connection, data + done, count - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

void RawByteServer::close() {
    if (const int fd = connection(); fd >= 0) {
        ::shutdown(fd, SHUT_WR);
    }
}

// The lock is held while waking, so the thread's startTurn blocks until wait_for releases the
// mutex. The wait is bounded by kBound, so the call returns even when no thread serves it.
void RawByteServer::reset() {
    std::unique_lock lock(mutex_);
    resetRequested_ = true;
    wake();
    cv_.wait_for(lock, kBound, [&] { return !resetRequested_; });
}

bool RawByteServer::acceptWaiting() {
    // SOCK_NONBLOCK on accept4 does not make the call itself non-blocking; that comes from the
    // listener's own flags.
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    std::lock_guard lock(mutex_);
    taken_.push_back(fd);
    return true;
}

void RawByteServer::shutdownRead() {
    if (const int fd = connection(); fd >= 0) {
        ::shutdown(fd, SHUT_RD);
    }
}

} // namespace ksb::test
