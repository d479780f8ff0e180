// The stand-in's endpoints on Linux: TCP sockets, and a Unix stream socket standing in for the
// simulator's named pipe; poll() waits on them and on eventfd wake-ups.
#include "support/simstub/socket_util.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace simstub {

namespace {

// Turns an errno value into the system's message text; every error string in this file uses it.
std::string lf_errnoText(int error) {
    return std::system_category().message(error);
}

int lf_fd(const Wake& wake) {
    return static_cast<int>(wake.native());
}

// Waits until fd (may be -1) or one of the others is readable, at most timeout. Returns a bit
// mask: bit 0 for fd, bit 1 for a, bit 2 for b.
int lf_pollReadable(int fd, int a, int b, std::chrono::milliseconds timeout) {
    // poll ignores entries with a negative fd, which is how a caller passes -1 for an unused slot,
    // as accept does for b.
    pollfd fds[3] = {{fd, POLLIN, 0}, {a, POLLIN, 0}, {b, POLLIN, 0}};
    const int rc = ::poll(fds, 3, static_cast<int>(timeout.count()));
    // A failed poll, including one interrupted by a signal, reports nothing ready, the same as a
    // time-out.
    if (rc <= 0) {
        return 0;
    }
    int mask = 0;
    for (int i = 0; i < 3; ++i) {
        // Hang-up and error count as readable, so the following recv reports the end or the
        // failure instead of waiting again.
        if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            mask |= 1 << i;
        }
    }
    return mask;
}

class SocketStream final : public ClientStream {
public:
    SocketStream(int fd, bool tcp) : fd_(fd), tcp_(tcp) {}
    ~SocketStream() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    ReadResult read(char* into, std::size_t size, const Wake& wake, const Wake& stop,
                    std::chrono::milliseconds timeout) override {
        const int mask = lf_pollReadable(fd_, lf_fd(wake), lf_fd(stop), timeout);
        // The socket had nothing when poll returned, so the stream is drained whether a wake, a
        // stop or the time-out ended the wait.
        if ((mask & 1) == 0) {
            return {0, {}, true};
        }
        // MSG_DONTWAIT keeps recv from blocking when poll woke only for a hang-up or an error.
        const ssize_t n = ::recv(fd_, into, size, MSG_DONTWAIT);
        if (n == 0) {
            return {0, "closed by the client"};
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return {0, {}, true};
            }
            // An interrupted recv returns an empty, undrained result, so the caller simply reads
            // again.
            if (errno == EINTR) {
                return {};
            }
            return {0, errno == ECONNRESET
                           ? std::string("reset by the client")
                           : fmt::format("receive failed: {}", lf_errnoText(errno))};
        }
        // A short read emptied the socket buffer, so it counts as drained. With size 4096, n = 100
        // gives drained true, while n = 4096 may leave bytes behind and gives false.
        return {static_cast<std::size_t>(n), {}, static_cast<std::size_t>(n) < size};
    }

    std::string sendAll(std::string_view bytes, std::chrono::milliseconds timeout) override {
        // One bound for the whole message, however the socket drains.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a closed peer into an EPIPE "send failed" instead of a SIGPIPE. A
            // partial send just advances the view and loops.
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return fmt::format("send failed: {}", lf_errnoText(errno));
            }
            // The remaining time rounds down. At zero, or when poll times out with the socket
            // still full, the send gives up. Readiness or a poll error only retries the send.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLOUT, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
                return "send time-out";
            }
        }
        return {};
    }

    void close(bool reset) override {
        // A zero-second linger makes close send a TCP reset and discard unsent data. Otherwise
        // shutdown(SHUT_WR) queues end-of-stream after the written bytes, so the client reads
        // them, then the end.
        if (reset && tcp_) {
            linger l{1, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        } else {
            ::shutdown(fd_, SHUT_WR);
        }
        ::close(fd_);
        // Prevents the destructor from closing the descriptor a second time.
        fd_ = -1;
    }

private:
    int fd_;
    bool tcp_;
};

class SocketListener final : public ListenEndpoint {
public:
    ~SocketListener() override {
        if (fd >= 0) {
            ::close(fd);
        }
        // Unlinks only when the file at path still has the device and inode recorded at bind, so a
        // socket file that has since replaced it is left alone.
        if (!path.empty()) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
                ::unlink(path.c_str());
            }
        }
    }

    std::unique_ptr<ClientStream> accept(const Wake& stop,
                                         std::chrono::milliseconds timeout) override {
        // Slot a is the stop wake. Only readiness of the listening socket leads to accept; a stop
        // or the time-out returns null.
        if ((lf_pollReadable(fd, lf_fd(stop), -1, timeout) & 1) == 0) {
            return nullptr;
        }
        // The accepted socket is non-blocking for SocketStream's poll-driven reads and writes. A
        // failed accept returns null, as if no client came.
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            return nullptr;
        }
        // TCP_NODELAY sends small messages at once. It applies only to TCP, and the stream's reset
        // mode follows the same flag.
        if (!pipe) {
            int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return std::make_unique<SocketStream>(client, !pipe);
    }

    int fd = -1;
    dev_t device = 0; // the socket file we bound, so that we remove only ours
    ino_t inode = 0;
};

// Null with the errno in error when the socket cannot be made, bound or listened on.
std::unique_ptr<SocketListener> lf_listenTcp(int family, std::uint16_t port, int& error) {
    // On any failure below, returning null destroys l, whose destructor closes the socket.
    auto l = std::make_unique<SocketListener>();
    l->fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l->fd < 0) {
        error = errno;
        return nullptr;
    }
    // SO_REUSEADDR lets a fixed port be bound again while earlier connections linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(l->fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int rc = 0;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::bind(l->fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        ::setsockopt(l->fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
        rc = ::bind(l->fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || ::listen(l->fd, 16) != 0) {
        error = errno;
        return nullptr;
    }
    // Reading back the bound address is how port 0 yields the port the system picked.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(l->fd, reinterpret_cast<sockaddr*>(&bound), &len);
    l->port = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return l;
}

bool lf_fillUnixAddress(const std::filesystem::path& path, sockaddr_un& a) {
    const std::string text = path.string();
    // sun_path needs room for the terminating NUL, which the memcpy copies as text.size() + 1
    // bytes.
    if (text.size() >= sizeof a.sun_path) {
        return false;
    }
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// The eventfd counter starts at 0. notify adds 1, which keeps it readable until drain resets it.
// EFD_NONBLOCK makes a drain with nothing pending return at once.
Wake::Wake() : native_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Wake::~Wake() {
    if (native_ >= 0) {
        ::close(lf_fd(*this));
    }
}

void Wake::notify() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(lf_fd(*this), &one, sizeof one);
}

void Wake::drain() {
    std::uint64_t value = 0;
    // One read returns and zeroes the whole counter, so a single drain absorbs any number of
    // notifies.
    [[maybe_unused]] const ssize_t n = ::read(lf_fd(*this), &value, sizeof value);
}

std::unique_ptr<ListenEndpoint> gf_listenIpv4(std::uint16_t port) {
    int error = 0;
    std::unique_ptr<SocketListener> l = lf_listenTcp(AF_INET, port, error);
    if (!l) {
        throw EndpointError(
            fmt::format("ipv4 endpoint 127.0.0.1:{}: {}", port, lf_errnoText(error)));
    }
    return l;
}

std::unique_ptr<ListenEndpoint> gf_listenIpv6(std::uint16_t port) {
    int error = 0;
    std::unique_ptr<SocketListener> l = lf_listenTcp(AF_INET6, port, error);
    // No IPv6, or no ::1 on this machine, is not an error of ours.
    if (!l && error != EAFNOSUPPORT && error != EADDRNOTAVAIL && error != EPROTONOSUPPORT) {
        throw EndpointError(fmt::format("ipv6 endpoint [::1]:{}: {}", port, lf_errnoText(error)));
    }
    return l;
}

std::unique_ptr<ListenEndpoint> gf_listenPipe(const std::filesystem::path& dir,
                                              std::string_view pipeName) {
    const std::filesystem::path path = gf_pipePath(gf_pipeDir(dir), pipeName);
    const std::string what = fmt::format("pipe endpoint {}", path.string());
    sockaddr_un address{};
    if (!lf_fillUnixAddress(path, address)) {
        throw EndpointError(fmt::format("{}: path too long ({} bytes, at most {})", what,
                                        path.string().size(), sizeof address.sun_path - 1));
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        throw EndpointError(fmt::format("{}: cannot create the folder: {}", what, ec.message()));
    }
    struct stat st {};
    // An existing file at path is probed before being replaced.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            throw EndpointError(fmt::format("{}: a file that is not a socket is in the way", what));
        }
        // A successful connect means a live server. ECONNREFUSED means a stale socket file, which
        // is unlinked. Any other error is thrown.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int rc = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int error = errno;
        ::close(probe);
        if (rc == 0) {
            throw EndpointError(fmt::format("pipe endpoint in use: {}", path.string()));
        }
        if (error != ECONNREFUSED) {
            throw EndpointError(fmt::format("{}: {}", what, lf_errnoText(error)));
        }
        ::unlink(path.c_str());
    }
    auto l = std::make_unique<SocketListener>();
    l->pipe = true;
    l->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (l->fd < 0) {
        throw EndpointError(fmt::format("{}: {}", what, lf_errnoText(errno)));
    }
    // If bind or listen fails, l's destructor closes the socket. Its path is still empty, so
    // nothing is unlinked.
    if (::bind(l->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(l->fd, 16) != 0) {
        throw EndpointError(fmt::format("{}: {}", what, lf_errnoText(errno)));
    }
    // Only now is the file ours to remove at the close.
    l->path = path;
    // Records the identity of the bound file for the destructor's ownership check. If lstat fails,
    // both stay 0.
    if (::lstat(path.c_str(), &st) == 0) {
        l->device = st.st_dev;
        l->inode = st.st_ino;
    }
    return l;
}

} // namespace simstub
