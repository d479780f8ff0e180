// The stand-in's endpoints on Windows: TCP on Winsock, and the simulator's named pipe served
// with CreateNamedPipeW and overlapped ConnectNamedPipe, one instance per client. Reads, writes
// and accepts are overlapped and waited for on their events beside the wake-ups.
#include "platform/win32/windows_api.h"

// After windows_api.h, whose lean <windows.h> brings no old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "support/simstub/socket_util.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace simstub {

namespace {

// A cancelled operation completes at once; this only bounds a wait that should not block.
constexpr DWORD kCancelWaitMs = 5000;

HANDLE lf_handle(const Wake& wake) {
    return reinterpret_cast<HANDLE>(wake.native());
}

DWORD lf_ms(std::chrono::milliseconds d) {
    return d.count() <= 0 ? 0 : static_cast<DWORD>(d.count());
}

void lf_startWinsock() {
    static const int started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0) {
        throw EndpointError(fmt::format("WSAStartup failed with error {}", started));
    }
}

// One OVERLAPPED with its manual-reset event.
struct Operation {
    Operation() { record.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Operation() { ::CloseHandle(record.hEvent); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    void prepare() {
        const HANDLE event = record.hEvent;
        record = OVERLAPPED{};
        record.hEvent = event;
        ::ResetEvent(event);
    }
    OVERLAPPED record{};
};

// A pipe instance (socket == INVALID_SOCKET) or a TCP socket.
class Win32Stream final : public ClientStream {
public:
    Win32Stream(HANDLE pipe, SOCKET socket) : pipe_(pipe), socket_(socket) {}
    ~Win32Stream() override { close(false); }

    ReadResult read(char* into, std::size_t size, const Wake& wake, const Wake& stop,
                    std::chrono::milliseconds timeout) override {
        // A read posted by an earlier call may have completed before this one began; only one
        // posted here tells what the stream held after the call began.
        const bool postedNow = !readPending_;
        const auto chunk = static_cast<DWORD>(std::min(size, sizeof buffer_));
        if (!readPending_) {
            DWORD error = 0;
            if (!post(read_, buffer_, chunk, false, error)) {
                return {0, readEnd(error)};
            }
            readPending_ = true;
        }
        const HANDLE waits[3] = {read_.record.hEvent, lf_handle(wake), lf_handle(stop)};
        if (::WaitForMultipleObjects(3, waits, FALSE, lf_ms(timeout)) != WAIT_OBJECT_0) {
            // Nothing came since the read was posted, which was no later than now.
            return {0, {}, true};
        }
        readPending_ = false;
        DWORD done = 0;
        DWORD error = 0;
        if (!finish(read_, done, error)) {
            return {0, readEnd(error)};
        }
        if (done == 0) {
            // A socket's end of stream; a pipe has none (a client's empty write reads as this).
            return pipe_ != INVALID_HANDLE_VALUE ? ReadResult{}
                                                 : ReadResult{0, "closed by the client"};
        }
        std::memcpy(into, buffer_, done);
        return {done, {}, postedNow && done < chunk};
    }

    std::string sendAll(std::string_view bytes, std::chrono::milliseconds timeout) override {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!bytes.empty()) {
            DWORD error = 0;
            const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
            if (!post(write_, const_cast<char*>(bytes.data()), size, true, error)) {
                return fmt::format("send failed: error {}", error);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (::WaitForSingleObject(write_.record.hEvent, lf_ms(left)) != WAIT_OBJECT_0) {
                cancel(write_);
                return "send time-out";
            }
            DWORD done = 0;
            if (!finish(write_, done, error)) {
                return fmt::format("send failed: error {}", error);
            }
            bytes.remove_prefix(done);
        }
        return {};
    }

    void close(bool reset) override {
        if (readPending_) {
            cancel(read_);
            readPending_ = false;
        }
        if (pipe_ != INVALID_HANDLE_VALUE) {
            // The client still reads what was written, then finds the pipe broken.
            ::CloseHandle(pipe_);
            pipe_ = INVALID_HANDLE_VALUE;
        }
        if (socket_ != INVALID_SOCKET) {
            if (reset) {
                const linger hard{1, 0};
                ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                             sizeof hard);
            } else {
                ::shutdown(socket_, SD_SEND);
            }
            ::closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }

private:
    HANDLE handle() const {
        return pipe_ != INVALID_HANDLE_VALUE ? pipe_ : reinterpret_cast<HANDLE>(socket_);
    }

    // Posts a read or write; false with the error when it failed at once.
    bool post(Operation& op, char* data, DWORD size, bool write, DWORD& error) {
        op.prepare();
        bool ok = false;
        if (pipe_ != INVALID_HANDLE_VALUE) {
            ok = write ? ::WriteFile(pipe_, data, size, nullptr, &op.record) != 0
                       : ::ReadFile(pipe_, data, size, nullptr, &op.record) != 0;
            error = ok ? 0 : ::GetLastError();
        } else {
            WSABUF buffer{size, data};
            DWORD flags = 0;
            ok =
                (write ? ::WSASend(socket_, &buffer, 1, nullptr, 0, &op.record, nullptr)
                       : ::WSARecv(socket_, &buffer, 1, nullptr, &flags, &op.record, nullptr)) == 0;
            error = ok ? 0 : static_cast<DWORD>(::WSAGetLastError());
        }
        return ok || error == ERROR_IO_PENDING;
    }

    // The result of a completed operation; false with the error when it failed.
    bool finish(Operation& op, DWORD& done, DWORD& error) {
        bool ok = false;
        if (pipe_ != INVALID_HANDLE_VALUE) {
            ok = ::GetOverlappedResult(pipe_, &op.record, &done, FALSE) != 0;
            error = ok ? 0 : ::GetLastError();
        } else {
            DWORD flags = 0;
            ok = ::WSAGetOverlappedResult(socket_, &op.record, &done, FALSE, &flags) != 0;
            error = ok ? 0 : static_cast<DWORD>(::WSAGetLastError());
        }
        return ok;
    }

    void cancel(Operation& op) {
        ::CancelIoEx(handle(), &op.record);
        ::WaitForSingleObject(op.record.hEvent, kCancelWaitMs);
    }

    static std::string readEnd(DWORD error) {
        switch (error) {
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED:
        case ERROR_HANDLE_EOF:
            return "closed by the client";
        case WSAECONNRESET:
        case ERROR_NETNAME_DELETED:
            return "reset by the client";
        default:
            return fmt::format("receive failed: error {}", error);
        }
    }

    HANDLE pipe_;
    SOCKET socket_;
    Operation read_;
    Operation write_;
    bool readPending_ = false;
    char buffer_[65536];
};

class TcpListener final : public ListenEndpoint {
public:
    TcpListener(SOCKET socket, HANDLE event) : socket_(socket), event_(event) {}
    ~TcpListener() override {
        ::closesocket(socket_);
        ::WSACloseEvent(event_);
    }

    std::unique_ptr<ClientStream> accept(const Wake& stop,
                                         std::chrono::milliseconds timeout) override {
        // The event select made the socket non-blocking; an accept re-arms FD_ACCEPT.
        ::WSAResetEvent(event_);
        SOCKET client = ::accept(socket_, nullptr, nullptr);
        if (client == INVALID_SOCKET) {
            const HANDLE waits[2] = {event_, lf_handle(stop)};
            if (::WSAGetLastError() != WSAEWOULDBLOCK ||
                ::WaitForMultipleObjects(2, waits, FALSE, lf_ms(timeout)) != WAIT_OBJECT_0) {
                return nullptr;
            }
            ::WSAResetEvent(event_);
            client = ::accept(socket_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return nullptr;
            }
        }
        // An accepted socket inherits the event select and its non-blocking mode.
        ::WSAEventSelect(client, nullptr, 0);
        u_long blocking = 0;
        ::ioctlsocket(client, FIONBIO, &blocking);
        const BOOL noDelay = TRUE;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                     sizeof noDelay);
        return std::make_unique<Win32Stream>(INVALID_HANDLE_VALUE, client);
    }

private:
    SOCKET socket_;
    HANDLE event_;
};

// Null with the error when the socket cannot be made, bound or listened on.
std::unique_ptr<TcpListener> lf_listenTcp(int family, std::uint16_t port, int& error) {
    lf_startWinsock();
    const SOCKET s = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        return nullptr;
    }
    sockaddr_storage storage{};
    int length = 0;
    if (family == AF_INET6) {
        const DWORD only = 1;
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&only),
                     sizeof only);
        auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    }
    const HANDLE event = ::WSACreateEvent();
    if (::bind(s, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&storage), &length) != 0 ||
        ::WSAEventSelect(s, event, FD_ACCEPT) != 0) {
        error = ::WSAGetLastError();
        ::closesocket(s);
        ::WSACloseEvent(event);
        return nullptr;
    }
    auto l = std::make_unique<TcpListener>(s, event);
    l->port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                                 : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return l;
}

class PipeListener final : public ListenEndpoint {
public:
    PipeListener(std::wstring name, HANDLE first) : name_(std::move(name)), waiting_(first) {}
    ~PipeListener() override {
        if (waiting_ != INVALID_HANDLE_VALUE) {
            if (pending_) {
                ::CancelIoEx(waiting_, &connect_.record);
                ::WaitForSingleObject(connect_.record.hEvent, kCancelWaitMs);
            }
            ::CloseHandle(waiting_);
        }
    }

    std::unique_ptr<ClientStream> accept(const Wake& stop,
                                         std::chrono::milliseconds timeout) override {
        if (waiting_ == INVALID_HANDLE_VALUE) {
            waiting_ = instance(false);
            if (waiting_ == INVALID_HANDLE_VALUE) {
                ::WaitForSingleObject(lf_handle(stop), lf_ms(timeout));
                return nullptr;
            }
        }
        if (!pending_) {
            connect_.prepare();
            const bool ok = ::ConnectNamedPipe(waiting_, &connect_.record) != 0;
            const DWORD error = ok ? 0 : ::GetLastError();
            if (error == ERROR_IO_PENDING) {
                pending_ = true;
            } else if (!ok && error != ERROR_PIPE_CONNECTED) {
                // A client that came and went before the connect: this instance is done.
                dropInstance();
                return nullptr;
            }
        }
        if (pending_) {
            const HANDLE waits[2] = {connect_.record.hEvent, lf_handle(stop)};
            if (::WaitForMultipleObjects(2, waits, FALSE, lf_ms(timeout)) != WAIT_OBJECT_0) {
                return nullptr;
            }
            pending_ = false;
            DWORD done = 0;
            if (::GetOverlappedResult(waiting_, &connect_.record, &done, FALSE) == 0) {
                dropInstance();
                return nullptr;
            }
        }
        // The next client finds an instance of its own while this one is served.
        const HANDLE client = waiting_;
        waiting_ = instance(false);
        return std::make_unique<Win32Stream>(client, INVALID_SOCKET);
    }

    HANDLE instance(bool first) const {
        return ::CreateNamedPipeW(
            name_.c_str(),
            PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
            PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, nullptr);
    }

private:
    void dropInstance() {
        ::CloseHandle(waiting_);
        waiting_ = INVALID_HANDLE_VALUE;
    }

    std::wstring name_;
    HANDLE waiting_;
    Operation connect_;
    bool pending_ = false;
};

} // namespace

Wake::Wake()
    : native_(reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

Wake::~Wake() {
    ::CloseHandle(lf_handle(*this));
}

void Wake::notify() {
    ::SetEvent(lf_handle(*this));
}

void Wake::drain() {
    ::ResetEvent(lf_handle(*this));
}

std::unique_ptr<ListenEndpoint> gf_listenIpv4(std::uint16_t port) {
    int error = 0;
    std::unique_ptr<TcpListener> l = lf_listenTcp(AF_INET, port, error);
    if (!l) {
        throw EndpointError(fmt::format("ipv4 endpoint 127.0.0.1:{}: error {}", port, error));
    }
    return l;
}

std::unique_ptr<ListenEndpoint> gf_listenIpv6(std::uint16_t port) {
    int error = 0;
    std::unique_ptr<TcpListener> l = lf_listenTcp(AF_INET6, port, error);
    // No IPv6, or no ::1 on this machine, is not an error of ours.
    if (!l && error != WSAEAFNOSUPPORT && error != WSAEADDRNOTAVAIL &&
        error != WSAEPROTONOSUPPORT) {
        throw EndpointError(fmt::format("ipv6 endpoint [::1]:{}: error {}", port, error));
    }
    return l;
}

std::unique_ptr<ListenEndpoint> gf_listenPipe(const std::filesystem::path& /*dir*/,
                                              std::string_view pipeName) {
    const std::string path = "\\\\.\\pipe\\" + std::string(gf_pipeNameOr(pipeName));
    const std::wstring name = platform::detail::wideFromUtf8(path);
    auto l = std::make_unique<PipeListener>(name, INVALID_HANDLE_VALUE);
    // The first instance refuses a second server of the same name. Wine ignores that flag, so
    // a server found waiting for a client counts as the pipe in use too.
    const bool served = ::WaitNamedPipeW(name.c_str(), 1) != 0;
    const HANDLE first = served ? INVALID_HANDLE_VALUE : l->instance(true);
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD error = served ? ERROR_PIPE_BUSY : ::GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY) {
            throw EndpointError(fmt::format("pipe endpoint in use: {}", path));
        }
        throw EndpointError(fmt::format("pipe endpoint {}: error {}", path, error));
    }
    l = std::make_unique<PipeListener>(name, first);
    l->path = path;
    l->pipe = true;
    return l;
}

} // namespace simstub
