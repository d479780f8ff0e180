// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

#include "platform/socket_system.h"
#include "platform/utf_conversion.h"
#include "platform/win32/windows_api.h"

#include <algorithm>

namespace platform {

namespace {

using detail::SocketStep;

// Maps Winsock codes onto the portable kinds. Refused, unreachable and name-lookup failures all
// count as notFound, and any unlisted code counts as other.
SocketErrorKind lf_kindOfSocketError(int error) {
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

// The same kinds for named-pipe transports, from Win32 codes: a closing or closed pipe is
// brokenPipe, and a disconnected one is reset.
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

// The fd holds either a SOCKET or a pipe HANDLE; these two helpers only reinterpret the value and
// never check which it is.
SOCKET lf_socket(std::intptr_t fd) {
    return static_cast<SOCKET>(fd);
}

HANDLE lf_handle(std::intptr_t fd) {
    return reinterpret_cast<HANDLE>(fd);
}

// Winsock 2.2 once per process, kept to its end: sockets live in threads that outlast main.
int lf_startWinsock() {
    // The function-local static runs WSAStartup once even with concurrent first callers. A failure
    // code is cached too, so later calls return it without retrying.
    static const int started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    return started;
}

bool lf_setBlocking(SOCKET socket, bool blocking) {
    // FIONBIO takes nonzero for non-blocking, so the flag is inverted.
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// send, recv, ReadFile and WriteFile take 32-bit sizes: large buffers go in pieces.
DWORD lf_piece(std::size_t size) {
    // Caps each call at 1 GiB, which fits both DWORD and int. A 3 GiB buffer therefore moves at
    // most 1 GiB per call, and the step's bytes can be fewer than asked.
    return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// One blocking ReadFile or WriteFile on a pipe opened for overlapped I/O, through an event of
// its own.
SocketStep lf_pipeTransfer(HANDLE pipe, bool write, void* data, std::size_t size) {
    SocketStep step;
    OVERLAPPED overlapped{};
    // A manual-reset, initially unsignaled event of its own keeps concurrent reads and writes on
    // the same pipe from waking on each other's completion.
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        step.error = static_cast<int>(::GetLastError());
        return step;
    }
    const BOOL started = write ? ::WriteFile(pipe, data, lf_piece(size), nullptr, &overlapped)
                               : ::ReadFile(pipe, data, lf_piece(size), nullptr, &overlapped);
    // An overlapped call either succeeds at once or reports ERROR_IO_PENDING. Both cases then wait
    // in GetOverlappedResult (bWait TRUE) for the byte count. Any other error skips the wait and
    // returns with zero bytes.
    DWORD error = started ? ERROR_SUCCESS : ::GetLastError();
    DWORD done = 0;
    if (started || error == ERROR_IO_PENDING) {
        error = ::GetOverlappedResult(pipe, &overlapped, &done, TRUE) ? ERROR_SUCCESS
                                                                       : ::GetLastError();
    }
    ::CloseHandle(overlapped.hEvent);
    // A message longer than the buffer is still data for a byte stream.
    if (error == ERROR_MORE_DATA) {
        // A message-mode read that filled the buffer reports ERROR_MORE_DATA; the rest is read by
        // the next call.
        error = ERROR_SUCCESS;
    }
    if (error == ERROR_BROKEN_PIPE && !write) {
        // The server closed its end: the stream ended as a socket's would.
        step.endOfStream = true;
        // step.error still carries ERROR_BROKEN_PIPE alongside endOfStream.
        done = 0;
    }
    step.bytes = done;
    step.error = static_cast<int>(error);
    return step;
}

// The Winsock error of a failed send or recv.
SocketStep lf_socketFailure() {
    SocketStep step;
    step.error = ::WSAGetLastError();
    // WSAEINTR marks a blocking call that was interrupted rather than a failed connection.
    step.interrupted = step.error == WSAEINTR;
    return step;
}

} // namespace

namespace detail {

// pipe tells which code space the error belongs to: Win32 codes for pipes, Winsock codes for
// sockets.
SocketErrorKind kindOfError(int error, bool pipe) {
    return pipe ? lf_kindOfPipeError(static_cast<DWORD>(error)) : lf_kindOfSocketError(error);
}

SocketStep sendSome(std::intptr_t fd, bool pipe, std::span<const std::uint8_t> bytes) {
    if (pipe) {
        // The const is cast away only to share the transfer routine; the write path does not
        // modify the bytes.
        return lf_pipeTransfer(lf_handle(fd), true, const_cast<std::uint8_t*>(bytes.data()),
                               bytes.size());
    }
    // One piece per call, so sent may be less than bytes.size().
    const int sent = ::send(lf_socket(fd), reinterpret_cast<const char*>(bytes.data()),
                            static_cast<int>(lf_piece(bytes.size())), 0);
    if (sent == SOCKET_ERROR) {
        return lf_socketFailure();
    }
    SocketStep step;
    step.bytes = static_cast<std::size_t>(sent);
    return step;
}

SocketStep receiveSome(std::intptr_t fd, bool pipe, std::span<std::uint8_t> buffer) {
    if (pipe) {
        return lf_pipeTransfer(lf_handle(fd), false, buffer.data(), buffer.size());
    }
    // A peer's orderly close shows here as a step of zero bytes with no error, not as endOfStream
    // as on the pipe path.
    const int got = ::recv(lf_socket(fd), reinterpret_cast<char*>(buffer.data()),
                           static_cast<int>(lf_piece(buffer.size())), 0);
    if (got == SOCKET_ERROR) {
        return lf_socketFailure();
    }
    SocketStep step;
    step.bytes = static_cast<std::size_t>(got);
    return step;
}

int connectTimedOutError() {
    return WSAETIMEDOUT;
}

// Waits up to left for a non-blocking connect. Returns nullopt on timeout, otherwise a Winsock
// code where 0 means connected. Winsock ignores select's first argument.
std::optional<int> waitConnectStep(std::intptr_t fd, std::chrono::milliseconds left) {
    const SOCKET socket = lf_socket(fd);
    // A refused connect shows as an exception, not as writable.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval timeout{};
    timeout.tv_sec = static_cast<long>(left.count() / 1000);
    // For example, 1500 ms gives tv_sec 1 and tv_usec 500000.
    timeout.tv_usec = static_cast<long>((left.count() % 1000) * 1000);
    const int ready = ::select(0, nullptr, &writable, &failed, &timeout);
    if (ready == SOCKET_ERROR) {
        return ::WSAGetLastError();
    }
    if (ready == 0) {
        return std::nullopt;
    }
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
        0) {
        return ::WSAGetLastError();
    }
    // SO_ERROR can read 0 while select put the socket in the exception set, so that case is
    // reported as refused.
    if (error == 0 && FD_ISSET(socket, &failed)) {
        return WSAECONNREFUSED;
    }
    return error;
}

} // namespace detail

using detail::connectFailure;

// Marks the socket shut down and wakes threads blocked on it. A pipe only has its pending I/O
// cancelled. A socket is shut down in both directions first, and then its I/O is cancelled.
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
        // A pipe has no TCP options, so setting one fails as not a socket.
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
        // A failed query reads as off.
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
        // -1 marks a closed Socket, so later close and shutdownBoth calls do nothing.
        fd_ = -1;
    }
}

// Resolves host and port for one address family and tries only the first address returned. It
// connects non-blocking so the wait can be bounded, then switches back to blocking on success. An
// empty host is passed as nullptr, which without AI_PASSIVE resolves to loopback.
ConnectResult connectTcp(const std::string& host, const std::string& port, AddressFamily family,
                         std::chrono::milliseconds bound) {
    if (const int started = lf_startWinsock(); started != 0) {
        return connectFailure(SocketErrorKind::other, started);
    }
    std::wstring wideHost;
    std::wstring widePort;
    try {
        wideHost = detail::wideFromUtf8(host);
        widePort = detail::wideFromUtf8(port);
    } catch (const win32::Utf8ConversionException& error) {
        return connectFailure(SocketErrorKind::other, static_cast<int>(error.errorCode()));
    }
    ADDRINFOW hints{};
    hints.ai_family = family == AddressFamily::ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const int resolved = ::GetAddrInfoW(host.empty() ? nullptr : wideHost.c_str(),
                                        widePort.c_str(), &hints, &found);
    if (resolved != 0 || found == nullptr) {
        return connectFailure(SocketErrorKind::notFound, resolved);
    }
    // Overlapped, and not inherited by child processes.
    const SOCKET socket =
        ::WSASocketW(found->ai_family, found->ai_socktype, found->ai_protocol, nullptr, 0,
                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        ::FreeAddrInfoW(found);
        return connectFailure(error, false);
    }
    ConnectResult out;
    // From here the socket is held by out; only the success path returns out.
    out.socket = Socket(static_cast<std::intptr_t>(socket));
    // Each later step runs only while error is still 0, so the first failure is the one reported.
    int error = lf_setBlocking(socket, false) ? 0 : ::WSAGetLastError();
    if (error == 0 && ::connect(socket, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0) {
        error = ::WSAGetLastError();
        // WSAEWOULDBLOCK is the normal start of a non-blocking connect; the rest of the wait, up
        // to bound, is handed to waitConnected.
        if (error == WSAEWOULDBLOCK) {
            error = detail::waitConnected(static_cast<std::intptr_t>(socket), bound);
        }
    }
    ::FreeAddrInfoW(found);
    // Back to blocking, so later sends and receives wait as usual.
    if (error == 0 && !lf_setBlocking(socket, true)) {
        error = ::WSAGetLastError();
    }
    if (error != 0) {
        return connectFailure(error, false);
    }
    return out;
}

// Builds \\server\pipe\name, with "." standing for the local machine when server is empty. While
// every pipe instance is busy, it retries for up to 5 seconds in all.
ConnectResult connectPipe(std::string_view server, std::string_view pipeName) {
    std::wstring path;
    try {
        path = detail::wideFromUtf8(std::string("\\\\") +
                                    std::string(server.empty() ? "." : server) + "\\pipe\\" +
                                    std::string(pipeName));
    } catch (const win32::Utf8ConversionException& error) {
        return connectFailure(SocketErrorKind::other, static_cast<int>(error.errorCode()));
    }
    constexpr DWORD kBusyWaitMs = 5000;
    // GetTickCount64 does not wrap, so the deadline comparison stays valid.
    const ULONGLONG deadline = ::GetTickCount64() + kBusyWaitMs;
    while (true) {
        // Unshared, and overlapped: the transport completes its I/O on the thread pool.
        const HANDLE pipe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            ConnectResult out;
            // The pipe flag makes the Socket take the pipe paths for I/O, shutdown and close.
            out.socket = Socket(reinterpret_cast<std::intptr_t>(pipe), /*pipe=*/true);
            return out;
        }
        const DWORD error = ::GetLastError();
        const ULONGLONG now = ::GetTickCount64();
        // Any error but busy, or a deadline already reached, ends the attempt with the pipe's
        // error.
        if (error != ERROR_PIPE_BUSY || now >= deadline) {
            return connectFailure(static_cast<int>(error), true);
        }
        // Another client took the free instance; the server makes the next one.
        if (!::WaitNamedPipeW(path.c_str(), static_cast<DWORD>(deadline - now)) &&
            ::GetLastError() == ERROR_SEM_TIMEOUT) {
            // Only a timeout ends here. A success or any other WaitNamedPipeW failure loops back
            // to CreateFileW, which races again for the instance or reports its own error.
            return connectFailure(SocketErrorKind::busy, ERROR_PIPE_BUSY);
        }
    }
}

} // namespace platform
