// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

#include "platform/win32/windows_api.h"

#include <mutex>

namespace platform {

namespace {

SocketErrorKind lf_kindOfError(int error) {
    switch (error) {
    case WSAECONNRESET:
        return SocketErrorKind::reset;
    case WSAESHUTDOWN:
        return SocketErrorKind::brokenPipe;
    case WSAECONNABORTED:
        return SocketErrorKind::aborted;
    case WSAEWOULDBLOCK:
        return SocketErrorKind::busy;
    case WSAECONNREFUSED:
    case WSAEHOSTUNREACH:
    case WSAENETUNREACH:
    case WSAEADDRNOTAVAIL:
    case WSAHOST_NOT_FOUND:
    case WSANO_DATA:
        return SocketErrorKind::notFound;
    case WSAETIMEDOUT:
        return SocketErrorKind::timedOut;
    default:
        return SocketErrorKind::other;
    }
}

ConnectResult lf_failed(SocketErrorKind kind, int error) {
    ConnectResult out;
    out.result.kind = kind;
    out.result.error = error;
    return out;
}

SOCKET lf_socket(std::intptr_t fd) {
    return static_cast<SOCKET>(fd);
}

// Winsock 2.2 once per process, kept to its end: sockets live in threads that outlast main.
int lf_startWinsock() {
    static const int started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return started;
}

bool lf_setBlocking(SOCKET socket, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// Waits for a non-blocking connect to finish; 0 or the Winsock error of the failure.
int lf_waitConnected(SOCKET socket, std::chrono::milliseconds bound) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline = Steady::now() + bound;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        if (left.count() < 0) {
            return WSAETIMEDOUT;
        }
        // A refused connect shows as an exception, not as writable.
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(socket, &writable);
        FD_SET(socket, &failed);
        timeval timeout{};
        timeout.tv_sec = static_cast<long>(left.count() / 1000);
        timeout.tv_usec = static_cast<long>((left.count() % 1000) * 1000);
        const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
        if (ready == SOCKET_ERROR) {
            return ::WSAGetLastError();
        }
        if (ready == 0) {
            continue;
        }
        int error = 0;
        int length = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
            0) {
            return ::WSAGetLastError();
        }
        if (error == 0 && FD_ISSET(socket, &failed)) {
            return WSAECONNREFUSED;
        }
        return error;
    }
}

} // namespace

Socket::Socket(Socket&& other) noexcept : fd_(other.fd_), shutDown_(other.shutDown_.load()) {
    other.fd_ = -1;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        shutDown_ = other.shutDown_.load();
        other.fd_ = -1;
    }
    return *this;
}

SocketResult Socket::failure(int error) const {
    SocketResult out;
    out.error = error;
    out.kind = shutDown_ ? SocketErrorKind::shutDown : lf_kindOfError(error);
    return out;
}

SocketResult Socket::sendAll(std::span<const std::uint8_t> bytes) {
    SocketResult out;
    while (out.bytes < bytes.size()) {
        // send takes an int: large buffers go in pieces.
        const std::size_t piece = std::min<std::size_t>(bytes.size() - out.bytes, 1u << 30);
        const int sent =
            ::send(lf_socket(fd_), reinterpret_cast<const char*>(bytes.data()) + out.bytes,
                   static_cast<int>(piece), 0);
        if (sent == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error == WSAEINTR) {
                continue;
            }
            SocketResult failed = failure(error);
            failed.bytes = out.bytes;
            return failed;
        }
        out.bytes += static_cast<std::size_t>(sent);
    }
    return out;
}

SocketResult Socket::receive(std::span<std::uint8_t> buffer) {
    while (true) {
        const int want = static_cast<int>(std::min<std::size_t>(buffer.size(), 1u << 30));
        const int got = ::recv(lf_socket(fd_), reinterpret_cast<char*>(buffer.data()), want, 0);
        if (got == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error == WSAEINTR && !shutDown_) {
                continue;
            }
            return failure(error);
        }
        SocketResult out;
        out.bytes = static_cast<std::size_t>(got);
        if (got == 0 && !buffer.empty()) {
            out.kind = shutDown_ ? SocketErrorKind::shutDown : SocketErrorKind::peerClosed;
        }
        return out;
    }
}

void Socket::shutdownBoth() noexcept {
    if (fd_ != -1) {
        shutDown_ = true;
        ::shutdown(lf_socket(fd_), SD_BOTH);
        // A blocked receive on Windows does not always end at the shut-down; cancelling the
        // socket's pending I/O ends it.
        ::CancelIoEx(reinterpret_cast<HANDLE>(lf_socket(fd_)), nullptr);
    }
}

SocketResult Socket::setNoDelay(bool on) {
    const BOOL value = on ? TRUE : FALSE;
    if (::setsockopt(lf_socket(fd_), IPPROTO_TCP, TCP_NODELAY,
                     reinterpret_cast<const char*>(&value), sizeof value) != 0) {
        return failure(::WSAGetLastError());
    }
    return {};
}

bool Socket::noDelay() const {
    BOOL value = FALSE;
    int length = sizeof value;
    if (::getsockopt(lf_socket(fd_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&value),
                     &length) != 0) {
        return false;
    }
    return value != FALSE;
}

void Socket::close() noexcept {
    if (fd_ != -1) {
        ::closesocket(lf_socket(fd_));
        fd_ = -1;
    }
}

ConnectResult connectTcp(const std::string& host, const std::string& port, AddressFamily family,
                         std::chrono::milliseconds bound) {
    if (const int started = lf_startWinsock(); started != 0) {
        return lf_failed(SocketErrorKind::other, started);
    }
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int resolved =
        ::getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        return lf_failed(SocketErrorKind::notFound, resolved);
    }
    const SOCKET socket =
        ::WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol, nullptr, 0,
                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        ::freeaddrinfo(found);
        return lf_failed(lf_kindOfError(error), error);
    }
    ConnectResult out;
    out.socket = Socket(static_cast<std::intptr_t>(socket));
    int error = lf_setBlocking(socket, false) ? 0 : ::WSAGetLastError();
    if (error == 0 && ::connect(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
        error = ::WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            error = lf_waitConnected(socket, bound);
        }
    }
    ::freeaddrinfo(found);
    if (error == 0 && !lf_setBlocking(socket, true)) {
        error = ::WSAGetLastError();
    }
    if (error != 0) {
        return lf_failed(lf_kindOfError(error), error);
    }
    return out;
}

ConnectResult connectPipe(std::string_view server, std::string_view pipeName) {
    (void)server;
    (void)pipeName;
    return lf_failed(SocketErrorKind::notFound, ERROR_FILE_NOT_FOUND);
}

} // namespace platform
