/*
 * Checks the Linux socket layer. It covers how pipe names become Unix socket paths below a folder
 * taken from the environment, and how connectPipe and connectTcp classify refused, stale, busy,
 * timed-out and successful connections. It also covers how a Socket reports sends, receives, peer
 * close, its own shutdown and moves. Servers come from RawByteServer, which here mostly listens
 * without accepting, so connections only queue.
 */
#include "platform/pipe_path.h"
#include "platform/socket.h"
#include "support/raw_byte_server.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using ksb::test::RawByteServer;
using ksb::test::ScopedEnv;
using platform::SocketErrorKind;

// Returns both ends of a connected Unix stream pair, each handed to a Socket that owns it.
std::pair<platform::Socket, platform::Socket> lf_socketPair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {platform::Socket(fds[0]), platform::Socket(fds[1])};
}

// Views a string's bytes as unsigned bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> lf_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PipePathOnLinux, PipeFolderComesFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> pipeDir, runtimeDir;
        std::string folder;
    };
    // The cases show the precedence: KSBY_PIPE_DIR is used as it is, XDG_RUNTIME_DIR gets a
    // ksby-pipes subfolder, and /tmp/ksby-pipes is the fallback.
    const Case cases[] = {
        {"KSBY_PIPE_DIR first", "/srv/pipes", "/run/user/7", "/srv/pipes"},
        {"then the runtime folder", std::nullopt, "/run/user/7", "/run/user/7/ksby-pipes"},
        {"an empty value counts as unset", "", "", "/tmp/ksby-pipes"},
        {"else /tmp", std::nullopt, std::nullopt, "/tmp/ksby-pipes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv pipeDir("KSBY_PIPE_DIR", c.pipeDir);
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(platform::pipeDirectory(), c.folder);
    }
}

TEST(PipePathOnLinux, NamesMapBelowThePipeFolderOnly) {
    ScopedEnv pipeDir("KSBY_PIPE_DIR", "/p");
    struct Case {
        const char* name;
        std::string pipeName;
        std::optional<std::string> path;
    };
    // Names split at either separator and need non-empty components other than "..". The length
    // cases sit at the sun_path limit: "/p/" plus 104 bytes is 107, which with its terminating
    // zero fills the 108-byte sun_path.
    const Case cases[] = {
        {"the simulator's pipe", std::string(platform::kSimConnectPipeName),
         "/p/Lockheed Martin Prepar3D v5/SimConnect"},
        {"a plain name", "MySim", "/p/MySim"},
        {"backslashes and slashes separate", "a\\b/c", "/p/a/b/c"},
        {"8-bit bytes kept",
         "Gr\xF6\xDF"
         "e",
         "/p/Gr\xF6\xDF"
         "e"},
        {"empty name", "", std::nullopt},
        {"empty component", "a\\\\b", std::nullopt},
        {"leading separator", "\\a", std::nullopt},
        {"trailing separator", "a\\", std::nullopt},
        {"parent component", "..\\etc", std::nullopt},
        {"parent component inside", "a\\..\\..\\b", std::nullopt},
        {"107 bytes fit", std::string(104, 'x'), "/p/" + std::string(104, 'x')},
        {"108 bytes do not", std::string(105, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = platform::pipePath(c.pipeName);
        // Presence is compared first, so a rejected name never dereferences the optional.
        ASSERT_EQ(path.has_value(), c.path.has_value());
        if (path) {
            EXPECT_EQ(path->string(), *c.path);
        }
    }
}

class PipeConnectOnLinux : public ::testing::Test {
protected:
    ksb::test::TempFolder folder_;
    // Every connect in this fixture resolves below the fixture's own pipes folder.
    ScopedEnv pipeDir_{"KSBY_PIPE_DIR", (folder_ / "pipes").string()};
};

TEST_F(PipeConnectOnLinux, ConnectsOnlyToAnExistingLocalPipe) {
    // Listening without accepting is enough, because a Unix stream connect completes once it is
    // queued.
    RawByteServer server(RawByteServer::Endpoint::unixSocket,
                         folder_ / "pipes" / "Lockheed Martin Prepar3D v5" / "SimConnect",
                         /*accepting=*/false);
    struct Case {
        const char* name;
        std::string server, pipeName;
        SocketErrorKind kind;
        int error;
    };
    const std::string simPipe(platform::kSimConnectPipeName);
    // A remote server name fails as notFound with error 0. Names that pipePath rejects, such as a
    // parent component or a 200-byte path, come back as other with EINVAL.
    const Case cases[] = {
        {"local server '.'", ".", simPipe, SocketErrorKind::none, 0},
        {"empty server is local", "", simPipe, SocketErrorKind::none, 0},
        {"another server", "simhost", simPipe, SocketErrorKind::notFound, 0},
        {"no such pipe", ".", "Other", SocketErrorKind::notFound, ENOENT},
        {"parent component", ".", "..\\x", SocketErrorKind::other, EINVAL},
        {"path too long", ".", std::string(200, 'x'), SocketErrorKind::other, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ConnectResult result = platform::connectPipe(c.server, c.pipeName);
        EXPECT_EQ(result.result.kind, c.kind) << platform::socketErrorKindName(result.result.kind);
        EXPECT_EQ(result.result.error, c.error);
        // A socket is handed out only when the kind is none.
        EXPECT_EQ(result.socket.valid(), c.kind == SocketErrorKind::none);
    }
}

TEST_F(PipeConnectOnLinux, StaleAndBusyPipes) {
    // A socket file nobody listens on any more fails like a missing pipe.
    std::filesystem::create_directories(folder_ / "pipes");
    const std::string stale = (folder_ / "pipes" / "Stale").string();
    // Binding and then closing without listen leaves a socket file that refuses connections.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-filled, so the copied path stays terminated as long as it is shorter
    // than sun_path.
    std::memcpy(address.sun_path, stale.c_str(), stale.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    platform::ConnectResult refused = platform::connectPipe(".", "Stale");
    EXPECT_EQ(refused.result.kind, SocketErrorKind::notFound);
    EXPECT_EQ(refused.result.error, ECONNREFUSED);

    RawByteServer server(RawByteServer::Endpoint::unixSocket, folder_ / "pipes" / "Busy",
                         /*accepting=*/false, /*backlog=*/0);
    platform::ConnectResult first = platform::connectPipe(".", "Busy");
    ASSERT_TRUE(first.result.ok());
    platform::ConnectResult second = platform::connectPipe(".", "Busy");
    EXPECT_EQ(second.result.kind, SocketErrorKind::busy);
    EXPECT_EQ(second.result.error, EAGAIN);
    EXPECT_FALSE(second.socket.valid());
}

TEST(TcpConnectOnLinux, RefusedTimedOutAndConnected) {
    // Keeps the port of a server that is gone at once, so nothing listens there.
    std::string closedPort;
    {
        RawByteServer gone(RawByteServer::Endpoint::ipv4, {}, false);
        closedPort = gone.port();
    }
    platform::ConnectResult refused = platform::connectTcp(
        "127.0.0.1", closedPort, platform::AddressFamily::ipv4, std::chrono::milliseconds(2000));
    EXPECT_EQ(refused.result.kind, SocketErrorKind::notFound);
    EXPECT_EQ(refused.result.error, ECONNREFUSED);

    platform::ConnectResult badPort = platform::connectTcp(
        "127.0.0.1", "no-port", platform::AddressFamily::ipv4, std::chrono::milliseconds(2000));
    // A service name that does not resolve is also notFound.
    EXPECT_EQ(badPort.result.kind, SocketErrorKind::notFound);

    // A listener whose accept queue is full drops further connection requests: the connect
    // runs into its bound.
    RawByteServer full(RawByteServer::Endpoint::ipv4, {}, /*accepting=*/false, /*backlog=*/0);
    // Kept in a vector, so the first connection stays alive and keeps the queue full.
    std::vector<platform::ConnectResult> queued;
    queued.push_back(platform::connectTcp("127.0.0.1", full.port(), platform::AddressFamily::ipv4,
                                          std::chrono::milliseconds(2000)));
    ASSERT_TRUE(queued.back().result.ok());
    // Only 20 ms here, since this connect is expected to wait out its whole bound.
    platform::ConnectResult late = platform::connectTcp(
        "127.0.0.1", full.port(), platform::AddressFamily::ipv4, std::chrono::milliseconds(20));
    EXPECT_EQ(late.result.kind, SocketErrorKind::timedOut);
    EXPECT_EQ(late.result.error, ETIMEDOUT);
    EXPECT_FALSE(late.socket.valid());

    platform::Socket& connected = queued.front().socket;
    // TCP_NODELAY starts off on a fresh connection and reads back as on after being set.
    EXPECT_FALSE(connected.noDelay());
    EXPECT_TRUE(connected.setNoDelay(true).ok());
    EXPECT_TRUE(connected.noDelay());
}

TEST(TcpConnectOnLinux, ConnectsOverIpv6WherePresent) {
    if (!RawByteServer::ipv6Available()) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    RawByteServer server(RawByteServer::Endpoint::ipv6, {}, false);
    platform::ConnectResult result = platform::connectTcp(
        "::1", server.port(), platform::AddressFamily::ipv6, std::chrono::milliseconds(2000));
    EXPECT_TRUE(result.result.ok());
    // The IPv4 family does not resolve an IPv6 address.
    platform::ConnectResult wrongFamily = platform::connectTcp(
        "::1", server.port(), platform::AddressFamily::ipv4, std::chrono::milliseconds(2000));
    EXPECT_EQ(wrongFamily.result.kind, SocketErrorKind::notFound);
}

TEST(SocketOnLinux, SendsReceivesAndReportsTheEnds) {
    auto [a, b] = lf_socketPair();
    // The 100000 bytes go out in 8192-byte chunks: 13 rounds, the last one 1696 bytes.
    const std::string text(100000, 'q');
    // Larger than the socket buffer: sendAll goes on until the reader took everything.
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> buffer(4096);
    platform::SocketResult sent;
    {
        // Keep the test single-threaded: send what fits, read it, repeat.
        std::size_t offset = 0;
        while (offset < text.size()) {
            const std::size_t count = std::min<std::size_t>(8192, text.size() - offset);
            // The bytes must equal the chunk size, because sendAll reports either the whole span
            // or an error.
            sent = a.sendAll(lf_bytes(text).subspan(offset, count));
            ASSERT_TRUE(sent.ok());
            EXPECT_EQ(sent.bytes, count);
            offset += count;
            // A receive may return fewer bytes than asked for, so the loop reads until everything
            // sent so far has arrived.
            while (got.size() < offset) {
                const platform::SocketResult r = b.receive(buffer);
                ASSERT_TRUE(r.ok());
                got.insert(got.end(), buffer.begin(), buffer.begin() + r.bytes);
            }
        }
    }
    EXPECT_EQ(std::string(got.begin(), got.end()), text);

    a.close();
    // Once the peer has closed, receive reports peerClosed with zero bytes rather than an ok empty
    // read.
    const platform::SocketResult end = b.receive(buffer);
    EXPECT_EQ(end.kind, SocketErrorKind::peerClosed);
    EXPECT_EQ(end.bytes, 0u);
    // Writing to a peer that left fails without SIGPIPE (the test would die of it).
    const platform::SocketResult broken = b.sendAll(lf_bytes("x"));
    EXPECT_EQ(broken.kind, SocketErrorKind::brokenPipe);
    EXPECT_EQ(broken.error, EPIPE);
}

TEST(SocketOnLinux, OwnShutdownEndsIoAsShutDown) {
    auto [a, b] = lf_socketPair();
    // shutdownBoth ends both directions on a. After that, a's own reads and writes report
    // shutDown, while b only sees a peer that closed.
    a.shutdownBoth();
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(a.receive(buffer).kind, SocketErrorKind::shutDown);
    EXPECT_EQ(a.sendAll(lf_bytes("x")).kind, SocketErrorKind::shutDown);
    EXPECT_EQ(b.receive(buffer).kind, SocketErrorKind::peerClosed);
    // A Unix socket has no TCP_NODELAY.
    EXPECT_FALSE(b.noDelay());
    // Moving leaves the source invalid and the target owning the descriptor.
    platform::Socket moved = std::move(b);
    EXPECT_FALSE(b.valid());
    EXPECT_TRUE(moved.valid());
}

} // namespace
