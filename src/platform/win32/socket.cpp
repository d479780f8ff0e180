// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

#include "platform/utf_conversion.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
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

HANDLE lf_handle(std::intptr_t fd) {
    return reinterpret_cast<HANDLE>(fd);
}

SocketErrorKind lf_kindOfPipeError(DWORD error) {
    switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return SocketErrorKind::brokenPipe;
    case ERROR_PIPE_NOT_CONNECTED:
        return SocketErrorKind::reset;
    case ERROR_OPERATION_ABORTED:
        return SocketErrorKind::aborted;
    case ERROR_PIPE_BUSY:
        return SocketErrorKind::busy;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return SocketErrorKind::notFound;
    case ERROR_SEM_TIMEOUT:
        return SocketErrorKind::timedOut;
    default:
        return SocketErrorKind::other;
    }
}

// One blocking ReadFile or WriteFile on a pipe opened for overlapped I/O, through an event of
// its own; bytes or the Win32 error.
DWORD lf_pipeTransfer(HANDLE pipe, bool write, void* data, DWORD size, DWORD& done) {
    done = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        return ::GetLastError();
    }
    const BOOL started = write ? ::WriteFile(pipe, data, size, nullptr, &overlapped)
                               : ::ReadFile(pipe, data, size, nullptr, &overlapped);
    DWORD error = started ? ERROR_SUCCESS : ::GetLastError();
    if (started || error == ERROR_IO_PENDING) {
        error = ::GetOverlappedResult(pipe, &overlapped, &done, TRUE) ? ERROR_SUCCESS
                                                                       : ::GetLastError();
    }
    // A message longer than the buffer is still data for a byte stream.
    if (error == ERROR_MORE_DATA) {
        error = ERROR_SUCCESS;
    }
    ::CloseHandle(overlapped.hEvent);
    return error;
}

} // namespace

SocketResult Socket::failure(int error) const {
    SocketResult out;
    out.error = error;
    out.kind = shutDown_ ? SocketErrorKind::shutDown
               : pipe_   ? lf_kindOfPipeError(static_cast<DWORD>(error))
                         : lf_kindOfError(error);
    return out;
}

SocketResult Socket::sendAll(std::span<const std::uint8_t> bytes) {
    SocketResult out;
    if (pipe_) {
        while (out.bytes < bytes.size()) {
            const DWORD piece =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - out.bytes, 1u << 30));
            DWORD done = 0;
            const DWORD error = lf_pipeTransfer(
                lf_handle(fd_), true, const_cast<std::uint8_t*>(bytes.data()) + out.bytes, piece,
                done);
            out.bytes += done;
            if (error != ERROR_SUCCESS) {
                const std::size_t sent = out.bytes;
                out = failure(static_cast<int>(error));
                out.bytes = sent;
                return out;
            }
        }
        return out;
    }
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
    if (pipe_) {
        DWORD done = 0;
        const DWORD error = lf_pipeTransfer(
            lf_handle(fd_), false, buffer.data(),
            static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30)), done);
        if (error == ERROR_BROKEN_PIPE && !shutDown_) {
            // The server closed its end: the stream ended as a socket's would.
            SocketResult out;
            out.kind = SocketErrorKind::peerClosed;
            out.error = static_cast<int>(error);
            return out;
        }
        if (error != ERROR_SUCCESS) {
            return failure(static_cast<int>(error));
        }
        SocketResult out;
        out.bytes = done;
        if (done == 0 && !buffer.empty()) {
            out.kind = shutDown_ ? SocketErrorKind::shutDown : SocketErrorKind::peerClosed;
        }
        return out;
    }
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
    if (fd_ != -1 && pipe_) {
        shutDown_ = true;
        ::CancelIoEx(lf_handle(fd_), nullptr);
    } else if (fd_ != -1) {
        shutDown_ = true;
        ::shutdown(lf_socket(fd_), SD_BOTH);
        // A blocked receive on Windows does not always end at the shut-down; cancelling the
        // socket's pending I/O ends it.
        ::CancelIoEx(reinterpret_cast<HANDLE>(lf_socket(fd_)), nullptr);
    }
}

SocketResult Socket::setNoDelay(bool on) {
    if (pipe_) {
        return failure(WSAENOTSOCK);
    }
    const BOOL value = on ? TRUE : FALSE;
    if (::setsockopt(lf_socket(fd_), IPPROTO_TCP, TCP_NODELAY,
                     reinterpret_cast<const char*>(&value), sizeof value) != 0) {
        return failure(::WSAGetLastError());
    }
    return {};
}

bool Socket::noDelay() const {
    if (pipe_) {
        return false;
    }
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
        if (pipe_) {
            ::CloseHandle(lf_handle(fd_));
        } else {
            ::closesocket(lf_socket(fd_));
        }
        fd_ = -1;
    }
}

ConnectResult connectTcp(const std::string& host, const std::string& port, AddressFamily family,
                         std::chrono::milliseconds bound) {
    if (const int started = lf_startWinsock(); started != 0) {
        return lf_failed(SocketErrorKind::other, started);
    }
    std::wstring wideHost;
    std::wstring widePort;
    try {
        wideHost = detail::toWide(win32::Utf8ToUtf16(host));
        widePort = detail::toWide(win32::Utf8ToUtf16(port));
    } catch (const win32::Utf8ConversionException& error) {
        return lf_failed(SocketErrorKind::other, static_cast<int>(error.errorCode()));
    }
    ADDRINFOW hints{};
    hints.ai_family = family == AddressFamily::ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const int resolved = ::GetAddrInfoW(host.empty() ? nullptr : wideHost.c_str(),
                                        widePort.c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        return lf_failed(SocketErrorKind::notFound, resolved);
    }
    const SOCKET socket =
        ::WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol, nullptr, 0,
                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        ::FreeAddrInfoW(found);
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
    ::FreeAddrInfoW(found);
    if (error == 0 && !lf_setBlocking(socket, true)) {
        error = ::WSAGetLastError();
    }
    if (error != 0) {
        return lf_failed(lf_kindOfError(error), error);
    }
    return out;
}

ConnectResult connectPipe(std::string_view server, std::string_view pipeName) {
    std::wstring path;
    try {
        path = detail::toWide(win32::Utf8ToUtf16(std::string("\\\\") +
                                                 std::string(server.empty() ? "." : server) +
                                                 "\\pipe\\" + std::string(pipeName)));
    } catch (const win32::Utf8ConversionException& error) {
        return lf_failed(SocketErrorKind::other, static_cast<int>(error.errorCode()));
    }
    constexpr DWORD kBusyWaitMs = 5000;
    const ULONGLONG deadline = ::GetTickCount64() + kBusyWaitMs;
    while (true) {
        // Unshared, and overlapped: the transport completes its I/O on the thread pool.
        const HANDLE pipe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            ConnectResult out;
            out.socket = Socket(reinterpret_cast<std::intptr_t>(pipe), /*pipe=*/true);
            return out;
        }
        const DWORD error = ::GetLastError();
        const ULONGLONG now = ::GetTickCount64();
        if (error != ERROR_PIPE_BUSY || now >= deadline) {
            return lf_failed(lf_kindOfPipeError(error), static_cast<int>(error));
        }
        // Another client took the free instance; the server makes the next one.
        if (!::WaitNamedPipeW(path.c_str(), static_cast<DWORD>(deadline - now)) &&
            ::GetLastError() == ERROR_SEM_TIMEOUT) {
            return lf_failed(SocketErrorKind::busy, ERROR_PIPE_BUSY);
        }
    }
}

} // namespace platform
