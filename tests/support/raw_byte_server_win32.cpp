// The byte server on Windows: TCP on Winsock, and the pipe endpoint as a named pipe served with
// CreateNamedPipeW and overlapped ConnectNamedPipe, one instance per client.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "support/raw_byte_server.h"

#include "platform/pipe_path.h"
#include "platform/win32/windows_api.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace ksb::test {

namespace {

// The TCP thread looks for a stop or a reset this often while nothing arrives.
constexpr long kPollMicroseconds = 20000;

// Windows error codes from GetLastError or WSAGetLastError are put into the message as plain
// numbers.
[[noreturn]] void lf_fail(std::string_view what, unsigned long error) {
    throw std::runtime_error(std::string(what) + ": error " + std::to_string(error));
}

void lf_startWinsock() {
    // The function-local static runs WSAStartup once per process. Its result is kept, so after a
    // failed start every later call throws again with the same code.
    static const int started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) {
        lf_fail("WSAStartup", static_cast<unsigned long>(started));
    }
}

// Example: a path of pipeDirectory()/a/b gives the relative part a/b, and with every forward slash
// turned into a backslash the name is \\.\pipe\a\b.
std::wstring lf_pipeName(const std::filesystem::path& path) {
    std::wstring name = path.lexically_relative(platform::pipeDirectory()).wstring();
    std::replace(name.begin(), name.end(), L'/', L'\\');
    return L"\\\\.\\pipe\\" + name;
}

HANDLE lf_newInstance(const std::wstring& name) {
    // Overlapped, so both connect and read can be waited on through events; byte mode, refusing
    // remote clients, with unlimited instances so a fresh one can be made for each client, and 64
    // KiB buffers each way.
    const HANDLE pipe = ::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        lf_fail("CreateNamedPipeW", ::GetLastError());
    }
    return pipe;
}

// One blocking overlapped write on a pipe.
bool lf_writePipe(HANDLE pipe, const std::uint8_t* data, DWORD size) {
    OVERLAPPED record{};
    // A manual-reset event is made for this one write. WriteFile may finish at once or stay
    // pending, and GetOverlappedResult with TRUE blocks until it is done; the write only succeeds
    // if it sent all bytes.
    record.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    bool ok = ::WriteFile(pipe, data, size, nullptr, &record) != 0 ||
              ::GetLastError() == ERROR_IO_PENDING;
    ok = ok && ::GetOverlappedResult(pipe, &record, &done, TRUE) != 0 && done == size;
    ::CloseHandle(record.hEvent);
    return ok;
}

SOCKET lf_socket(int fd) {
    // TCP sockets are kept in the shared int members, so each use casts them back to SOCKET.
    return static_cast<SOCKET>(fd);
}

// Ends the connection with an RST instead of a FIN.
void lf_closeHard(int fd) {
    // As on Linux, a zero linger timeout makes closesocket send an RST.
    const linger hard{1, 0};
    ::setsockopt(lf_socket(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                 sizeof hard);
    ::closesocket(lf_socket(fd));
}

} // namespace

struct RawByteServer::Native {
    // Pipes: the instance waiting for a client, the connected one and the thread's events.
    HANDLE waiting = INVALID_HANDLE_VALUE;
    // Once a client connects, the waiting instance becomes this one and a new waiting instance is
    // created.
    HANDLE connected = INVALID_HANDLE_VALUE;
    // The wake event is auto-reset, so one SetEvent ends one wait; the accept and read events are
    // manual-reset and belong to the overlapped records.
    HANDLE wake = nullptr;
    HANDLE acceptEvent = nullptr;
    HANDLE readEvent = nullptr;
    std::wstring name;
    // The requested end of the pipe connection: after the client read everything, or at once.
    bool endRequested = false;
    // True asks for FlushFileBuffers before closing, so the client reads everything first.
    bool endFlush = false;
    // TCP: SOCKETs kept as the descriptors of the shared members.
};

bool RawByteServer::ipv6Available() {
    // Winsock is started first, since this can be called before any server exists.
    lf_startWinsock();
    const SOCKET fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd == INVALID_SOCKET) {
        return false;
    }
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::closesocket(fd);
    return ok;
}

RawByteServer::RawByteServer(Endpoint endpoint, std::filesystem::path unixPath, bool accepting,
                             int backlog)
    : endpoint_(endpoint), path_(std::move(unixPath)), native_(std::make_unique<Native>()) {
    if (endpoint == Endpoint::unixSocket) {
        if (!accepting) {
            // The pipe path needs its thread to connect clients, so a pipe server without
            // accepting is refused.
            throw std::logic_error("a pipe server always accepts");
        }
        native_->name = lf_pipeName(path_);
        // The first instance exists before the constructor returns, so a client may connect.
        native_->waiting = lf_newInstance(native_->name);
        native_->wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        native_->acceptEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        native_->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread(&RawByteServer::run, this);
        return;
    }
    lf_startWinsock();
    const bool v6 = endpoint == Endpoint::ipv6;
    const SOCKET listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        lf_fail("socket", static_cast<unsigned long>(::WSAGetLastError()));
    }
    // The SOCKET is stored in the int member that the shared code passes around.
    listener_ = static_cast<int>(listener);
    sockaddr_storage storage{};
    int length = 0;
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
    // Any failure of the three calls is reported as "bind", with the last Winsock error.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&storage), &length) != 0 ||
        ::listen(listener, backlog) != 0) {
        lf_fail("bind", static_cast<unsigned long>(::WSAGetLastError()));
    }
    const std::uint16_t port = v6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                                  : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    port_ = std::to_string(port);
    // A TCP server has no wake event, so wake() does nothing, and without accepting no thread
    // runs.
    if (accepting) {
        thread_ = std::thread(&RawByteServer::run, this);
    }
}

// stop_ is set before joining. The pipe thread is woken by its event, while the TCP thread sees
// the flag within one select timeout.
RawByteServer::~RawByteServer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    if (thread_.joinable()) {
        wake();
        thread_.join();
    }
    Native& n = *native_;
    for (HANDLE* handle : {&n.waiting, &n.connected}) {
        if (*handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(*handle);
        }
    }
    for (HANDLE event : {n.wake, n.acceptEvent, n.readEvent}) {
        if (event != nullptr) {
            ::CloseHandle(event);
        }
    }
    // On a pipe server connection_ only holds the 0 marker, so it is closed as a socket only for
    // TCP.
    if (connection_ >= 0 && endpoint_ != Endpoint::unixSocket) {
        ::closesocket(lf_socket(connection_));
    }
    for (const int fd : taken_) {
        ::closesocket(lf_socket(fd));
    }
    if (listener_ >= 0) {
        ::closesocket(lf_socket(listener_));
    }
}

// Only the pipe server has the event; the TCP thread notices requests through its select timeout
// instead.
void RawByteServer::wake() {
    if (native_->wake != nullptr) {
        ::SetEvent(native_->wake);
    }
}

void RawByteServer::run() {
    std::vector<std::uint8_t> chunk(65536);
    if (endpoint_ == Endpoint::unixSocket) {
        Native& n = *native_;
        OVERLAPPED acceptRecord{};
        OVERLAPPED readRecord{};
        bool acceptPending = false;
        bool readPending = false;
        // A pending read is cancelled and waited for before the handle closes, so readRecord and
        // chunk are no longer in use by the system.
        const auto endConnection = [&](bool flush) {
            if (flush) {
                // Returns once the client has read everything sent.
                ::FlushFileBuffers(n.connected);
            }
            if (readPending) {
                ::CancelIoEx(n.connected, &readRecord);
                DWORD ignored = 0;
                ::GetOverlappedResult(n.connected, &readRecord, &ignored, TRUE);
                readPending = false;
            }
            ::CloseHandle(n.connected);
            n.connected = INVALID_HANDLE_VALUE;
        };
        while (true) {
            bool connectedNow = false;
            bool end = false;
            bool flush = false;
            {
                std::lock_guard lock(mutex_);
                if (stop_) {
                    break;
                }
                end = n.endRequested;
                flush = n.endFlush;
            }
            // The request is cleared even with no connected client, so the caller's bounded wait
            // ends at once. connection_ goes to -1, so later sends return false.
            if (end) {
                if (n.connected != INVALID_HANDLE_VALUE) {
                    endConnection(flush);
                }
                std::lock_guard lock(mutex_);
                n.endRequested = false;
                connection_ = -1;
                cv_.notify_all();
            }
            // At most one ConnectNamedPipe is outstanding on the waiting instance.
            if (!acceptPending) {
                acceptRecord = OVERLAPPED{};
                acceptRecord.hEvent = n.acceptEvent;
                ::ResetEvent(n.acceptEvent);
                // ERROR_PIPE_CONNECTED means a client connected before this call; the event is not
                // signaled then, so connectedNow skips the wait.
                if (::ConnectNamedPipe(n.waiting, &acceptRecord) ||
                    ::GetLastError() == ERROR_PIPE_CONNECTED) {
                    connectedNow = true;
                } else if (::GetLastError() == ERROR_IO_PENDING) {
                    acceptPending = true;
                }
            }
            // The wake event is always waited on, then the accept and read events when their
            // operation is pending, so at most three.
            HANDLE waits[3] = {n.wake, nullptr, nullptr};
            DWORD count = 1;
            if (acceptPending) {
                waits[count++] = n.acceptEvent;
            }
            bool reading = false;
            {
                std::lock_guard lock(mutex_);
                // As in startTurn, there is nothing to read once the client closed.
                reading = n.connected != INVALID_HANDLE_VALUE && !peerClosed_;
            }
            if (reading && !readPending) {
                readRecord = OVERLAPPED{};
                readRecord.hEvent = n.readEvent;
                // A failing ReadFile other than a pending one, such as on a pipe whose client is
                // gone, is recorded at once as the end of the connection.
                if (::ReadFile(n.connected, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr,
                               &readRecord) ||
                    ::GetLastError() == ERROR_IO_PENDING) {
                    readPending = true;
                } else {
                    recordArrived({});
                }
            }
            if (readPending) {
                waits[count++] = n.readEvent;
            }
            // When the connect has already finished, the wait is skipped so the client is adopted
            // without blocking.
            if (!connectedNow) {
                ::WaitForMultipleObjects(count, waits, FALSE, INFINITE);
            }
            DWORD bytes = 0;
            // A check that does not block, because the wait may have ended through the wake or
            // read event instead.
            if (acceptPending &&
                ::GetOverlappedResult(n.waiting, &acceptRecord, &bytes, FALSE) != 0) {
                acceptPending = false;
                connectedNow = true;
            }
            // The new client replaces the current one, which is closed without a flush. The
            // waiting instance becomes the connected one, and a new instance waits for the next
            // client.
            if (connectedNow) {
                if (n.connected != INVALID_HANDLE_VALUE) {
                    endConnection(false);
                }
                n.connected = n.waiting;
                n.waiting = lf_newInstance(n.name);
                // A pipe's connection is its handle above; 0 only marks that there is one.
                adoptConnection(0);
                // The next turn starts a read on the new connection.
                continue;
            }
            if (readPending) {
                const BOOL done = ::GetOverlappedResult(n.connected, &readRecord, &bytes, FALSE);
                // ERROR_IO_INCOMPLETE means the read is still pending. Any other outcome ends it,
                // and a failed read is recorded as zero bytes, which marks the client closed.
                if (done || ::GetLastError() != ERROR_IO_INCOMPLETE) {
                    readPending = false;
                    recordArrived(std::span(chunk).first(done ? bytes : 0));
                }
            }
        }
        // The pending connect is cancelled and awaited before returning, because acceptRecord is a
        // local of this function.
        if (acceptPending) {
            ::CancelIoEx(n.waiting, &acceptRecord);
            DWORD ignored = 0;
            ::GetOverlappedResult(n.waiting, &acceptRecord, &ignored, TRUE);
        }
        if (n.connected != INVALID_HANDLE_VALUE) {
            endConnection(false);
        }
        return;
    }
    // Without a wake event, the TCP loop uses select with a 20 ms timeout, so stop and reset are
    // seen at the next startTurn.
    while (true) {
        int connection = -1;
        bool reading = false;
        if (!startTurn(lf_closeHard, connection, reading)) {
            return;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(lf_socket(listener_), &readable);
        if (reading) {
            FD_SET(lf_socket(connection), &readable);
        }
        timeval timeout{0, kPollMicroseconds};
        // A timeout or select error just starts the next turn, which rechecks stop and reset.
        if (::select(0, &readable, nullptr, nullptr, &timeout) <= 0) {
            continue;
        }
        if (FD_ISSET(lf_socket(listener_), &readable)) {
            // The listener was reported readable, so accept has a connection ready.
            const SOCKET accepted = ::accept(lf_socket(listener_), nullptr, nullptr);
            if (accepted != INVALID_SOCKET) {
                const BOOL on = TRUE;
                ::setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                             sizeof on);
                if (const int replaced = adoptConnection(static_cast<int>(accepted));
                    replaced >= 0) {
                    ::closesocket(lf_socket(replaced));
                }
                continue;
            }
        }
        if (reading && FD_ISSET(lf_socket(connection), &readable)) {
            const int got = ::recv(lf_socket(connection), reinterpret_cast<char*>(chunk.data()),
                                   static_cast<int>(chunk.size()), 0);
            // Zero, or SOCKET_ERROR when the client reset, is recorded as an empty arrival and
            // ends reading.
            recordArrived(std::span(chunk).first(got > 0 ? static_cast<std::size_t>(got) : 0));
        }
    }
}

bool RawByteServer::sendPiece(int connection, const std::uint8_t* data, std::size_t count) {
    if (endpoint_ == Endpoint::unixSocket) {
        // On a pipe the connection argument is only the 0 marker; each piece goes out as one
        // blocking overlapped write on the connected handle.
        return lf_writePipe(native_->connected, data, static_cast<DWORD>(count));
    }
    std::size_t done = 0;
    while (done < count) {
        // A partial send moves on with the rest; any error ends the piece with false.
        const int sent = ::send(lf_socket(connection), reinterpret_cast<const char*>(data) + done,
                                static_cast<int>(count - done), 0);
        if (sent == SOCKET_ERROR) {
            return false;
        }
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

void RawByteServer::close() {
    if (endpoint_ == Endpoint::unixSocket) {
        // A pipe has no half-close: the thread is asked to flush and end the connection, and the
        // wait is bounded by kBound.
        std::unique_lock lock(mutex_);
        native_->endRequested = true;
        native_->endFlush = true;
        wake();
        cv_.wait_for(lock, kBound, [&] { return !native_->endRequested; });
        return;
    }
    if (const int fd = connection(); fd >= 0) {
        ::shutdown(lf_socket(fd), SD_SEND);
    }
}

void RawByteServer::reset() {
    std::unique_lock lock(mutex_);
    if (endpoint_ == Endpoint::unixSocket) {
        native_->endRequested = true;
        // A pipe reset ends the connection without waiting for the client to read.
        native_->endFlush = false;
        wake();
        cv_.wait_for(lock, kBound, [&] { return !native_->endRequested; });
        return;
    }
    // No wake here: the thread picks up the request at its next startTurn, within one select
    // timeout.
    resetRequested_ = true;
    cv_.wait_for(lock, kBound, [&] { return !resetRequested_; });
}

bool RawByteServer::acceptWaiting() {
    // Pipe servers have no listener, so they never take a waiting connection.
    if (listener_ < 0) {
        return false;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(lf_socket(listener_), &readable);
    timeval none{0, 0};
    // A zero timeout checks for a queued connection without blocking.
    if (::select(0, &readable, nullptr, nullptr, &none) <= 0) {
        return false;
    }
    const SOCKET fd = ::accept(lf_socket(listener_), nullptr, nullptr);
    if (fd == INVALID_SOCKET) {
        return false;
    }
    std::lock_guard lock(mutex_);
    taken_.push_back(static_cast<int>(fd));
    return true;
}

void RawByteServer::shutdownRead() {
    if (endpoint_ == Endpoint::unixSocket) {
        // A pipe cannot refuse data alone, so it ends the connection at once, as reset() does.
        reset();
        return;
    }
    if (const int fd = connection(); fd >= 0) {
        ::shutdown(lf_socket(fd), SD_RECEIVE);
    }
}

} // namespace ksb::test
