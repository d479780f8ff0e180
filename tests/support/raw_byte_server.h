#pragma once
// A byte server that knows no message layout, for transport tests: it listens on 127.0.0.1 or
// ::1 (port 0) or on a Unix socket path, accepts connections, records every byte received and
// sends given bytes in given pieces; it can end a connection with a FIN (close), an RST (reset)
// or by refusing further data (shutdownRead, so the client's next send fails with EPIPE).
//
//   RawByteServer server(RawByteServer::Endpoint::ipv4);
//   ... connect to "127.0.0.1", server.port() ...
//   ASSERT_TRUE(server.waitReceived(296));
//   server.send(bytes, {1, 7});  // one byte, then seven, then the rest
//
// With accepting = false no thread runs and nothing is accepted: connections wait in the
// listener's queue (backlog as given), which lets tests fill it. Every wait is bounded.
//
// On Windows Endpoint::unixSocket is a named pipe: the path's part below the pipe folder
// (platform/pipe_path.h) is the pipe's name, "\\.\pipe\<name>". A pipe has no half-close: close()
// waits until the client has read what was sent, then ends the connection; shutdownRead() ends it
// at once. Only TCP servers can be made without accepting.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace ksb::test {

class RawByteServer {
public:
    enum class Endpoint { ipv4, ipv6, unixSocket };
    static constexpr std::chrono::milliseconds kBound{10000};

    // unixPath: the socket file for Endpoint::unixSocket (parent folders are created).
    explicit RawByteServer(Endpoint endpoint, std::filesystem::path unixPath = {},
                           bool accepting = true, int backlog = 8);
    ~RawByteServer();
    RawByteServer(const RawByteServer&) = delete;
    RawByteServer& operator=(const RawByteServer&) = delete;

    // Whether ::1 can be listened on here.
    static bool ipv6Available();

    Endpoint endpoint() const { return endpoint_; }
    // The TCP port as text; empty for a Unix socket.
    const std::string& port() const { return port_; }
    const std::filesystem::path& path() const { return path_; }

    // Connections accepted so far reach count.
    bool waitAccepted(std::size_t count = 1, std::chrono::milliseconds bound = kBound);
    // At least count bytes recorded on the current connection.
    bool waitReceived(std::size_t count, std::chrono::milliseconds bound = kBound);
    // The client ended the current connection (end of stream or an error).
    bool waitPeerClosed(std::chrono::milliseconds bound = kBound);
    std::vector<std::uint8_t> received() const;
    std::size_t accepted() const;

    // Sends the bytes on the current connection: first the given piece sizes, one send each,
    // then the rest. False when a send fails.
    bool send(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& pieces = {});
    // Ends sending with a FIN; the connection still records what arrives.
    void close();
    // Ends the connection with an RST.
    void reset();
    // Refuses further data, so the client's next send fails.
    void shutdownRead();
    // Without the accepting thread: takes one waiting connection off the queue (kept open until
    // the server ends). False when none waits.
    bool acceptWaiting();

private:
    void run();
    void wake();
    int connection() const;
    // At the top of each turn of the TCP thread: ends the current connection with closeHard (an
    // RST) when a reset was asked, and tells what to watch. False when the server stops.
    bool startTurn(void (*closeHard)(int), int& connection, bool& reading);
    // The connection the thread accepted becomes the current one, with an empty record; returns
    // the one it replaces (-1 when none) for the caller to close.
    int adoptConnection(int connection);
    // One piece on the connection, every byte of it; false when the send fails.
    bool sendPiece(int connection, const std::uint8_t* data, std::size_t count);
    // What one receive brought; nothing when the client ended the connection.
    void recordArrived(std::span<const std::uint8_t> bytes);

    Endpoint endpoint_;
    std::filesystem::path path_;
    std::string port_;
    int listener_ = -1;
    int wakeFd_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int connection_ = -1;
    std::size_t accepted_ = 0;
    std::vector<std::uint8_t> received_;
    bool peerClosed_ = false;
    bool stop_ = false;
    bool resetRequested_ = false;
    std::vector<int> taken_;
    // The Windows server's sockets, pipe handles and events; nothing on Linux.
    struct Native;
    std::unique_ptr<Native> native_;
    std::thread thread_;
};

} // namespace ksb::test
