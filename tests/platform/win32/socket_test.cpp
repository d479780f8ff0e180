// TCP on Winsock 2 against a listener of the test's own, and named pipes.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"
#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using platform::SocketErrorKind;

// Views the string's bytes without copying them; the span is only valid while the string lives.
std::span<const std::uint8_t> lf_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A loopback listener on a free port; accept() hands out the next connection.
class Listener {
public:
    // The zeroed address leaves port 0, so bind takes a free loopback port, and getsockname then
    // reads back which one it got.
    explicit Listener(int family) {
        // connectTcp starts Winsock; the listener may come first.
        WSADATA data{};
        // Each successful WSAStartup is paired with the WSACleanup in the destructor.
        started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
        socket_ = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        if (socket_ == INVALID_SOCKET) {
            return;
        }
        sockaddr_storage address{};
        int length = 0;
        if (family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof *v6;
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *v4;
        }
        // If any step fails, the socket is closed and listening() reports false.
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 4) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::closesocket(socket_);
            socket_ = INVALID_SOCKET;
            return;
        }
        const unsigned short port = family == AF_INET6
                                        ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port;
        // The port arrives in network byte order and is turned into the decimal text that
        // connectTcp takes as its port.
        port_ = std::to_string(ntohs(port));
    }
    ~Listener() {
        if (socket_ != INVALID_SOCKET) {
            ::closesocket(socket_);
        }
        if (started_) {
            ::WSACleanup();
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listening() const { return socket_ != INVALID_SOCKET; }
    const std::string& port() const { return port_; }
    // Blocks until a client connects; the raw SOCKET is widened to intptr_t for platform::Socket.
    platform::Socket accept() {
        return platform::Socket(static_cast<std::intptr_t>(::accept(socket_, nullptr, nullptr)));
    }

private:
    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    std::string port_;
};

// With no pipe served, connectPipe must report notFound and no socket, which is what lets the
// client go on to TCP.
TEST(SocketOnWindows, PipesNobodyServesAreNotFoundSoTheClientGoesOnToTcp) {
    struct Case {
        const char* server;
        // Windows says ERROR_BAD_NETPATH (53) for an unknown server, Wine ERROR_PATH_NOT_FOUND
        // (3): only the kind is checked there.
        int error;
    };
    // Both "." and an empty server name give error 2, file not found; a remote name has its kind
    // checked only.
    const Case cases[] = {{".", 2}, {"", 2}, {"simhost", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const platform::ConnectResult result =
            platform::connectPipe(c.server, "KSBY_P3D-tests\\nobody");
        EXPECT_EQ(result.result.kind, SocketErrorKind::notFound);
        if (c.error != 0) {
            EXPECT_EQ(result.result.error, c.error);
        }
        EXPECT_FALSE(result.socket.valid());
    }
}

// The pipe is opened unshared and overlapped; the socket interface still reads and writes it.
TEST(SocketOnWindows, ServedPipeConnectsAndCarriesBytesBothWays) {
    const wchar_t* name = L"\\\\.\\pipe\\KSBY_P3D-tests\\served";
    // A single-instance, blocking, byte-mode pipe, created before the client opens it so that
    // connectPipe finds it served.
    const HANDLE server = ::CreateNamedPipeW(
        name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096,
        0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    platform::ConnectResult client = platform::connectPipe(".", "KSBY_P3D-tests\\served");
    ASSERT_TRUE(client.result.ok()) << client.result.error;
    EXPECT_TRUE(client.socket.isPipe());
    // The no-delay setting reads false on a pipe.
    EXPECT_FALSE(client.socket.noDelay());
    // The client is already attached, so ConnectNamedPipe may return false with
    // ERROR_PIPE_CONNECTED; either outcome means connected.
    EXPECT_TRUE(::ConnectNamedPipe(server, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED);

    EXPECT_TRUE(client.socket.sendAll(lf_bytes("hello")).ok());
    char got[16] = {};
    DWORD count = 0;
    // The server end reads synchronously with up to 16 bytes, which is enough for "hello".
    ASSERT_TRUE(::ReadFile(server, got, sizeof got, &count, nullptr));
    EXPECT_EQ(std::string(got, count), "hello");
    ASSERT_TRUE(::WriteFile(server, "back", 4, &count, nullptr));
    std::vector<std::uint8_t> buffer(16);
    const platform::SocketResult received = client.socket.receive(buffer);
    ASSERT_TRUE(received.ok());
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + received.bytes), "back");

    // The server leaving ends the stream as a socket's end would.
    ::CloseHandle(server);
    // After the server handle is closed, the client's receive reports peerClosed.
    EXPECT_EQ(client.socket.receive(buffer).kind, SocketErrorKind::peerClosed);
    client.socket.close();
    EXPECT_FALSE(client.socket.valid());
}

// Each case connects to its own loopback listener, switches on no-delay, streams 100000 bytes
// while the far end reads them, and then checks how the far end sees the close.
TEST(SocketOnWindows, ConnectsSendsReceivesAndReportsTheEnds) {
    struct Case {
        const char* name;
        int family;
        platform::AddressFamily ours;
        const char* host;
    };
    const Case cases[] = {
        {"IPv4", AF_INET, platform::AddressFamily::ipv4, "127.0.0.1"},
        {"IPv6", AF_INET6, platform::AddressFamily::ipv6, "::1"},
        {"empty host is the loopback", AF_INET, platform::AddressFamily::ipv4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener(c.family);
        ASSERT_TRUE(listener.listening());
        platform::ConnectResult connected =
            platform::connectTcp(c.host, listener.port(), c.ours, std::chrono::milliseconds(5000));
        ASSERT_TRUE(connected.result.ok()) << connected.result.error;
        platform::Socket accepted = listener.accept();
        ASSERT_TRUE(accepted.valid());
        platform::Socket& a = connected.socket;

        EXPECT_FALSE(a.noDelay());
        EXPECT_TRUE(a.setNoDelay(true).ok());
        EXPECT_TRUE(a.noDelay());

        const std::string text(100000, 'q');
        std::vector<std::uint8_t> got;
        std::vector<std::uint8_t> buffer(4096);
        // The reader drains the data at the same time as the send, so sendAll is not left waiting
        // on full buffers.
        std::thread reader([&] {
            while (got.size() < text.size()) {
                const platform::SocketResult r = accepted.receive(buffer);
                // The reader stops on any error or zero-byte read, so the join cannot hang if the
                // stream ends early.
                if (!r.ok() || r.bytes == 0) {
                    return;
                }
                got.insert(got.end(), buffer.begin(), buffer.begin() + r.bytes);
            }
        });
        const platform::SocketResult sent = a.sendAll(lf_bytes(text));
        // The reader is joined before got is read, because only that thread writes it.
        reader.join();
        EXPECT_TRUE(sent.ok());
        EXPECT_EQ(sent.bytes, text.size());
        EXPECT_EQ(std::string(got.begin(), got.end()), text);

        // Closing this end makes the accepted side's next receive report peerClosed with zero
        // bytes.
        a.close();
        const platform::SocketResult end = accepted.receive(buffer);
        EXPECT_EQ(end.kind, SocketErrorKind::peerClosed);
        EXPECT_EQ(end.bytes, 0u);
    }
}

// Shutting down both directions must end a receive blocked on another thread, and later sends, as
// shutDown, while the far end sees peerClosed.
TEST(SocketOnWindows, OwnShutdownEndsABlockedReceiveAsShutDown) {
    Listener listener(AF_INET);
    ASSERT_TRUE(listener.listening());
    platform::ConnectResult connected =
        platform::connectTcp("127.0.0.1", listener.port(), platform::AddressFamily::ipv4,
                             std::chrono::milliseconds(5000));
    ASSERT_TRUE(connected.result.ok()) << connected.result.error;
    platform::Socket accepted = listener.accept();
    // The reader thread writes received; it is read only after the join.
    platform::SocketResult received;
    // Whether the receive blocks before or after the shut-down, it ends as shutDown.
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(16);
        received = connected.socket.receive(buffer);
    });
    connected.socket.shutdownBoth();
    reader.join();
    EXPECT_EQ(received.kind, SocketErrorKind::shutDown);
    EXPECT_EQ(connected.socket.sendAll(lf_bytes("x")).kind, SocketErrorKind::shutDown);
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(accepted.receive(buffer).kind, SocketErrorKind::peerClosed);
    // A moved-from socket is left invalid, and the new one takes over the connection.
    platform::Socket moved = std::move(accepted);
    EXPECT_FALSE(accepted.valid());
    EXPECT_TRUE(moved.valid());
}

// Each endpoint must fail as notFound with no socket; the error code is checked only where it is
// fixed.
TEST(SocketOnWindows, RefusedAndUnknownEndpointsAreNotFound) {
    std::string closedPort;
    {
        // The listener lives only in this block, so its port is closed again and a connect to it
        // is refused.
        Listener gone(AF_INET);
        ASSERT_TRUE(gone.listening());
        closedPort = gone.port();
    }
    struct Case {
        const char* name;
        const char* host;
        std::string port;
        platform::AddressFamily family;
        int error;
    };
    // An error of -1 means that only the kind is checked: "no-port" is not a known port name, and
    // "::1" cannot be resolved when only IPv4 is asked for.
    const Case cases[] = {
        {"nobody listens", "127.0.0.1", closedPort, platform::AddressFamily::ipv4, WSAECONNREFUSED},
        {"no such port name", "127.0.0.1", "no-port", platform::AddressFamily::ipv4, -1},
        {"IPv4 does not resolve an IPv6 address", "::1", closedPort, platform::AddressFamily::ipv4,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::ConnectResult result =
            platform::connectTcp(c.host, c.port, c.family, std::chrono::milliseconds(5000));
        // On failure, the name of the kind that was actually reported is printed.
        EXPECT_EQ(result.result.kind, SocketErrorKind::notFound)
            << platform::socketErrorKindName(result.result.kind);
        if (c.error >= 0) {
            EXPECT_EQ(result.result.error, c.error);
        }
        EXPECT_FALSE(result.socket.valid());
    }
}

} // namespace
