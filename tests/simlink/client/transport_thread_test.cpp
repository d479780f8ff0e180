// The real transport against a byte server: opens over each endpoint, delivery, failures and
// the close sequence.
#include "message_fixtures.h"
#include "platform/event.h"
#include "simlink/client/simconnect.h"
#include "simlink/client/simconnect_config.h"
#include "simlink/client/simconnect_globals.h"
#include "simlink/client/simconnect_handle.h"
#include "support/file_bytes.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/open_handles.h"
#include "support/raw_byte_server.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using ksb::test::RawByteServer;
using sctest::Bytes;
using std::chrono::milliseconds;

// Drives the real SimConnect client transport against a RawByteServer that sees only raw bytes.
// Each test writes a SimConnect.cfg pointing at the server, opens a handle through gf_openWith,
// then feeds bytes in or checks what leaves. TransportTest owns the temp folder, the pipe folder
// variable, a self-advancing manual clock and the event the transport signals. serve and
// dispatchUntil are the shared way in and out. Each test sets handle_ to null once it has closed
// the handle, so TearDown closes only what is still open and then checks that no handle or
// transport outlives the test. kBound caps every wait at ten seconds.
constexpr milliseconds kBound(10000);

// How a connection ends where the two platforms differ. A pipe has no end of stream on Windows:
// the server closing it, or refusing data, is a broken pipe seen by the client's posted read.
struct PipeEnding {
    // The close reason that sc::connectionFailure reports for this ending.
    ScCloseReason reason;
    // The status that every later call and dispatch returns once the connection has ended this
    // way.
    ScResult status;
    // The lastErrno the failure records; 0 where the ending carries no error.
    int error;
    bool seenByRead; // the client learns of it before it sends
};
#ifdef _WIN32
constexpr int kErrorBrokenPipe = 109; // ERROR_BROKEN_PIPE
// On Windows the peer closing the pipe and the peer refusing data look alike: both are a broken
// pipe that the posted read reports first.
constexpr PipeEnding kPipePeerClosed{ScCloseReason::remoteDisconnect, kScStatusPipeBroken,
                                     kErrorBrokenPipe, true};
constexpr PipeEnding kPipeRefusesData{ScCloseReason::remoteDisconnect, kScStatusPipeBroken,
                                      kErrorBrokenPipe, true};
#else
// Elsewhere the pipe is a socket with an end of stream, so a close by the server is a zero-byte
// read with no errno.
constexpr PipeEnding kPipePeerClosed{ScCloseReason::zeroByteRead, kScStatusLinkFailed, 0, true};
// Refusing data shows only when the client writes, as EPIPE, so seenByRead is false and
// BrokenPipeOnWrite has to send first.
constexpr PipeEnding kPipeRefusesData{ScCloseReason::remoteDisconnect, kScStatusPipeBroken,
                                      EPIPE, false};
#endif

// The Open packet of "KSBY" under send id 1, from the published offsets.
Bytes lf_openPacket() {
    // Zero-filled, 296 bytes. The size written at offset 0 repeats this length, and every byte not
    // set below stays zero.
    Bytes packet(296, 0);
    // Writes value little-endian, low byte first; put(0, 296) stores 0x28, 0x01, 0, 0.
    const auto put = [&](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            packet[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put(0, 296);
    put(4, 35);
    put(8, 0xF0000001);
    // Send id 1, the first on the connection; the later packets checked in
    // OpensOverEachEndpointAndDeliversInOrder carry 2 and 3 at this offset.
    put(12, 1);
    // The application name passed to the open call, followed by zero padding.
    packet[16] = 'K';
    packet[17] = 'S';
    packet[18] = 'B';
    packet[19] = 'Y';
    packet[277] = 0x44;
    packet[278] = 0x33;
    packet[279] = 0x50;
    put(280, 5);
    put(284, 3);
    return packet;
}

// Every message lf_collect is handed, in arrival order.
struct Dispatched {
    std::vector<Bytes> messages;
};

// Dispatch callback that copies the size bytes into a Bytes of its own, so the record outlives the
// call; context must point at a Dispatched.
void lf_collect(const std::uint8_t* message, std::uint32_t size, void* context) {
    static_cast<Dispatched*>(context)->messages.emplace_back(message, message + size);
}

class TransportTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (handle_ != nullptr) {
            SimConnect_Close(handle_);
        }
        // Both counts must be back at zero whichever way the test ended its handle.
        EXPECT_EQ(sc::gf_handleCount(), 0u);
        EXPECT_EQ(sc::gf_liveTransportCount(), 0);
    }

    // A server of the kind and an open handle connected to it through SimConnect.cfg.
    std::unique_ptr<RawByteServer> serve(RawByteServer::Endpoint endpoint,
                                         bool disableNagle = false) {
        std::string cfg;
        // Built before the cfg because the TCP lines need server->port(). The pipe path
        // folder_/pipes/Ksby/Test pairs with Port=Ksby\Test under KSBY_PIPE_DIR, which pipeDir_
        // sets to folder_/pipes.
        auto server =
            std::make_unique<RawByteServer>(endpoint, folder_ / "pipes" / "Ksby" / "Test");
        switch (endpoint) {
        case RawByteServer::Endpoint::ipv4:
            cfg = "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.1\nPort=" + server->port() + "\n";
            break;
        case RawByteServer::Endpoint::ipv6:
            cfg = "[SimConnect]\nProtocol=IPv6\nAddress=::1\nPort=" + server->port() + "\n";
            break;
        case RawByteServer::Endpoint::unixSocket:
            cfg = "[SimConnect]\nProtocol=Pipe\nPort=Ksby\\Test\n";
            break;
        }
        // Added as one more line of the same [SimConnect] section.
        if (disableNagle) {
            cfg += "DisableNagle=1\n";
        }
        // Written into docs, the second of the three folders searched below.
        ksb::test::writeBytes(folder_ / "docs" / "SimConnect.cfg", cfg);
        sc::ConfigSources sources;
        sources.folders = {folder_ / "public", folder_ / "docs", folder_ / "cwd"};
        sc::SocketConnector connector;
        // Config index 0 with this fixture's event; on success gf_openWith writes the new handle
        // into handle_.
        EXPECT_EQ(sc::gf_openWith(&handle_, "KSBY", nullptr, 0, &event_, 0, sources, connector),
                  kScOk);
        // Returns only once the 296-byte Open packet has reached the server, so every test starts
        // with Open already sent.
        EXPECT_TRUE(server->waitReceived(296));
        return server;
    }

    // Dispatches until count messages came or the dispatch reports a failure.
    ScResult dispatchUntil(Dispatched& out, std::size_t count) {
        while (true) {
            // The reset comes before the dispatch, not after it. A message that arrives while the
            // dispatch runs then leaves the event set, and the wait returns at once instead of
            // missing that message.
            event_.reset();
            const ScResult result = SimConnect_CallDispatch(handle_, lf_collect, &out);
            // A failure status ends the loop at once. The loops that call dispatchUntil(got, 1000)
            // rely on this to wait for a connection to fail.
            if (result != kScOk || out.messages.size() >= count) {
                return result;
            }
            // Gives up only when nothing arrived within kBound, recording a test failure and
            // returning kScOk.
            if (!event_.wait(kBound)) {
                ADD_FAILURE() << "nothing arrived";
                return result;
            }
        }
    }

    // Declared first because pipeDir_ builds its value from folder_, and members are constructed
    // in declaration order.
    ksb::test::TempFolder folder_;
    ksb::test::ScopedEnv pipeDir_{"KSBY_PIPE_DIR", (folder_ / "pipes").string()};
    // Fixed start time with autoAdvance; its recorded sleeps are read back through sleepCount and
    // sleeps in CloseSendsWhatWasFlushedAndDiscardsWhatCame.
    ksb::test::ManualClock clock_{1'780'000'000.0, /*autoAdvance=*/true};
    // Installs clock_ as the clock for the test's life.
    ksb::test::ScopedClock installed_{clock_};
    platform::Event event_;
    // Null whenever no handle is open; TearDown closes it only when it is not null.
    SimConnectHandle* handle_ = nullptr;
};

// IPv4 and the pipe always; IPv6 only where RawByteServer reports it available.
std::vector<RawByteServer::Endpoint> lf_endpoints() {
    std::vector<RawByteServer::Endpoint> out = {RawByteServer::Endpoint::ipv4,
                                                RawByteServer::Endpoint::unixSocket};
    if (RawByteServer::ipv6Available()) {
        out.push_back(RawByteServer::Endpoint::ipv6);
    }
    return out;
}

// Label for SCOPED_TRACE; the default branch covers unixSocket.
const char* lf_name(RawByteServer::Endpoint endpoint) {
    switch (endpoint) {
    case RawByteServer::Endpoint::ipv4:
        return "IPv4";
    case RawByteServer::Endpoint::ipv6:
        return "IPv6";
    default:
        return "pipe";
    }
}

TEST_F(TransportTest, OpensOverEachEndpointAndDeliversInOrder) {
    Bytes stream;
    std::vector<Bytes> expected;
    // Every third message (i = 0, 3, 6, ...) is object data and the rest are events. stream holds
    // all 200 back to back.
    for (std::uint32_t i = 0; i < 200; ++i) {
        expected.push_back(i % 3 == 0 ? sctest::lf_objectDataMessage(i, i + 1)
                                      : sctest::lf_eventMessage(1, 2, i));
        stream.insert(stream.end(), expected.back().begin(), expected.back().end());
    }
    for (const RawByteServer::Endpoint endpoint : lf_endpoints()) {
        SCOPED_TRACE(lf_name(endpoint));
        // A fresh server and a fresh handle for each endpoint.
        auto server = serve(endpoint);
        // The Open packet must be byte-identical on every endpoint.
        EXPECT_EQ(server->received(), lf_openPacket());
        // Pieces that cut through size fields and messages alike.
        ASSERT_TRUE(server->send(stream, {1, 2, 1, 30, 7, 1000, 3}));
        Dispatched got;
        EXPECT_EQ(dispatchUntil(got, expected.size()), kScOk);
        EXPECT_EQ(got.messages, expected);
        // Calls leave in order after the Open packet.
        ASSERT_EQ(SimConnect_AIRemoveObject(handle_, 77, 1), kScOk);
        ASSERT_EQ(SimConnect_ClearDataDefinition(handle_, 405), kScOk);
        ASSERT_TRUE(server->waitReceived(296 + 24 + 20));
        const Bytes received = server->received();
        // Offset 8 of each packet holds the value checked per call, 0x2C and 0x0D. Offset 12 holds
        // send ids 2 and 3, following the Open packet's 1.
        EXPECT_EQ(received[296 + 8], 0x2C);
        EXPECT_EQ(received[296 + 12], 2);
        EXPECT_EQ(received[296 + 24 + 8], 0x0D);
        EXPECT_EQ(received[296 + 24 + 12], 3);
        // Closed here rather than in TearDown, so the next endpoint starts with no handle; the
        // server must then see the end of the stream.
        EXPECT_EQ(SimConnect_Close(handle_), kScOk);
        handle_ = nullptr;
        EXPECT_TRUE(server->waitPeerClosed());
    }
}

TEST_F(TransportTest, NagleFollowsDisableNagle) {
    for (const bool disable : {false, true}) {
        SCOPED_TRACE(disable ? "DisableNagle=1" : "default");
        auto server = serve(RawByteServer::Endpoint::ipv4, disable);
        // noDelay is true only when the cfg carries DisableNagle=1.
        EXPECT_EQ(handle_->socket().noDelay(), disable);
        // Each round closes its own handle before the next serve overwrites handle_.
        SimConnect_Close(handle_);
        handle_ = nullptr;
    }
}

TEST_F(TransportTest, DefaultPipeOfTheSimulator) {
    // No cfg is written and the defaults index is passed. The client therefore has to find the
    // simulator's default pipe name under KSBY_PIPE_DIR, where this server listens.
    RawByteServer server(RawByteServer::Endpoint::unixSocket,
                         folder_ / "pipes" / "Lockheed Martin Prepar3D v5" / "SimConnect");
    sc::ConfigSources sources;
    sources.folders = {folder_ / "public", folder_ / "docs", folder_ / "cwd"};
    sc::SocketConnector connector;
    ASSERT_EQ(sc::gf_openWith(&handle_, "KSBY", nullptr, 0, &event_,
                              SIMCONNECT_OPEN_CONFIGINDEX_DEFAULTS, sources, connector),
              kScOk);
    ASSERT_TRUE(server.waitReceived(296));
    EXPECT_EQ(server.received(), lf_openPacket());
}

// What came before the peer left is still handed out; then every call reports the status.
TEST_F(TransportTest, PeerCloseAndResetEndTheConnection) {
    struct Case {
        const char* name;
        RawByteServer::Endpoint endpoint;
        bool reset;
        ScCloseReason reason;
        ScResult status;
    };
    const Case cases[] = {
        {"peer closed, IPv4", RawByteServer::Endpoint::ipv4, false, ScCloseReason::zeroByteRead,
         kScStatusLinkFailed},
        {"peer closed, pipe", RawByteServer::Endpoint::unixSocket, false, kPipePeerClosed.reason,
         kPipePeerClosed.status},
        {"reset", RawByteServer::Endpoint::ipv4, true, ScCloseReason::remoteDisconnect,
         kScStatusConnectionReset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = serve(c.endpoint);
        const Bytes a = sctest::lf_eventMessage(1, 2, 3);
        Dispatched got;
        if (!c.reset) {
            // Two messages and then a close, so both must be handed out before the failure
            // appears.
            ASSERT_TRUE(server->send(sctest::lf_join({a, a})));
            server->close();
        } else {
            ASSERT_TRUE(server->send(a));
            // The message is in before the reset, or it could be lost with it.
            ASSERT_EQ(dispatchUntil(got, 1), kScOk);
            server->reset();
        }
        // Waits for each signal and dispatches until a call fails; the count of 1000 is never
        // reached here.
        ScResult result = kScOk;
        while (result == kScOk) {
            ASSERT_TRUE(event_.wait(kBound));
            result = dispatchUntil(got, 1000);
        }
        EXPECT_EQ(result, c.status);
        // Two messages without a reset; with a reset, only the one dispatched before it.
        EXPECT_EQ(got.messages.size(), c.reset ? 1u : 2u);
        const sc::ConnectionFailure failure = sc::connectionFailure(handle_);
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_EQ(failure.status, c.status);
        // After the failure, both a call and a dispatch return the stored status.
        EXPECT_EQ(SimConnect_AIRemoveObject(handle_, 1, 1), c.status);
        EXPECT_EQ(SimConnect_CallDispatch(handle_, lf_collect, &got), c.status);
        // The reader already closed the transport; the close still joins cleanly.
        EXPECT_EQ(SimConnect_Close(handle_), kScOk);
        handle_ = nullptr;
        if (!c.reset) {
            // Only the Open packet reached the server, because the failed AIRemoveObject sent
            // nothing.
            EXPECT_EQ(server->received().size(), 296u);
        }
    }
}

// Writing to a peer that refuses data fails the connection; no SIGPIPE ends the process.
TEST_F(TransportTest, BrokenPipeOnWrite) {
    auto server = serve(RawByteServer::Endpoint::unixSocket);
    // The server stops reading, so whatever the client sends is refused.
    server->shutdownRead();
    // Where the read sees the break first, the call already fails. Elsewhere the call is accepted
    // and the failing write is what sets the event.
    if (kPipeRefusesData.seenByRead) {
        ASSERT_TRUE(event_.wait(kBound));
        EXPECT_EQ(SimConnect_AIRemoveObject(handle_, 1, 1), kPipeRefusesData.status);
    } else {
        EXPECT_EQ(SimConnect_AIRemoveObject(handle_, 1, 1), kScOk);
        ASSERT_TRUE(event_.wait(kBound));
    }
    Dispatched got;
    EXPECT_EQ(SimConnect_CallDispatch(handle_, lf_collect, &got), kPipeRefusesData.status);
    const sc::ConnectionFailure failure = sc::connectionFailure(handle_);
    EXPECT_EQ(failure.reason, kPipeRefusesData.reason);
    EXPECT_EQ(failure.lastErrno, kPipeRefusesData.error);
}

// Every way a connection ends gives back what it held: the socket, or the pipe and its two
// events, each closed once.
TEST_F(TransportTest, NoHandleLeftOpenByAnyClosePath) {
    enum class Ending { ownClose, peerClosed, framingFault };
    // Opens over the endpoint and ends the connection the given way. The two failing endings wait
    // for a dispatch to report the failure before the close.
    const auto connectAndEnd = [&](RawByteServer::Endpoint endpoint, Ending ending) {
        auto server = serve(endpoint);
        if (ending != Ending::ownClose) {
            if (ending == Ending::peerClosed) {
                server->close();
            } else {
                // A four-byte size field of 2, little-endian, which the client rejects with
                // malformedSize as FramingFaultClosesWithItsReason shows.
                ASSERT_TRUE(server->send(Bytes{2, 0, 0, 0}));
            }
            Dispatched got;
            ScResult result = kScOk;
            while (result == kScOk) {
                ASSERT_TRUE(event_.wait(kBound));
                result = dispatchUntil(got, 1000);
            }
        }
        EXPECT_EQ(SimConnect_Close(handle_), kScOk);
        handle_ = nullptr;
    };
    const auto everyEnding = [&] {
        for (const RawByteServer::Endpoint endpoint : lf_endpoints()) {
            for (const Ending ending :
                 {Ending::ownClose, Ending::peerClosed, Ending::framingFault}) {
                SCOPED_TRACE(std::string(lf_name(endpoint)) + ", ending " +
                             std::to_string(static_cast<int>(ending)));
                connectAndEnd(endpoint, ending);
            }
        }
    };
    // The first round starts what stays for good (Winsock, the system thread pool's workers);
    // a handle left by a close shows in the second.
    everyEnding();
    // The count after the warm-up round is the baseline.
    const std::size_t before = ksb::test::openHandleCount();
    ASSERT_GT(before, 0u);
    everyEnding();
    everyEnding();
    // Two more rounds, each of nine endings when IPv6 is available and six otherwise, must leave
    // the count exactly where it was.
    EXPECT_EQ(ksb::test::openHandleCount(), before);
}

TEST_F(TransportTest, FramingFaultClosesWithItsReason) {
    auto server = serve(RawByteServer::Endpoint::ipv4);
    ASSERT_TRUE(
        server->send(sctest::lf_join({sctest::lf_eventMessage(1, 2, 3), Bytes{2, 0, 0, 0}})));
    Dispatched got;
    ScResult result = kScOk;
    while (result == kScOk) {
        ASSERT_TRUE(event_.wait(kBound));
        result = dispatchUntil(got, 1000);
    }
    // The good message is still handed out before the abort.
    EXPECT_EQ(result, kScAbort);
    EXPECT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(sc::connectionFailure(handle_).reason, ScCloseReason::malformedSize);
    // The client shut the socket down: the server sees the end.
    EXPECT_TRUE(server->waitPeerClosed());
}

TEST_F(TransportTest, CloseSendsWhatWasFlushedAndDiscardsWhatCame) {
    auto server = serve(RawByteServer::Endpoint::ipv4);
    ASSERT_TRUE(server->send(sctest::lf_eventMessage(1, 2, 3)));
    // Waits until the message has arrived, so the close has received data to discard.
    ASSERT_TRUE(event_.wait(kBound));
    EXPECT_EQ(handle_->receivedCount(), 1u);
    // 100 writes of 64 payload bytes each. The final count of 296 + 100 * 100 means each one left
    // as a 100-byte packet.
    std::vector<std::uint8_t> data(64, 0xAB);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(SimConnect_SetDataOnSimObject(handle_, 407, 9, 0, 1, 64, data.data()), kScOk);
    }
    // One more startup before the close; even so, gf_socketsStarted must read false afterwards.
    sc::lf_scStartup();
    // Only the sleeps taken by the close are compared.
    const std::size_t sleepsBefore = clock_.sleepCount();
    EXPECT_EQ(SimConnect_Close(handle_), kScOk);
    handle_ = nullptr;
    const auto sleeps = clock_.sleeps();
    // The close sleeps exactly twice on the manual clock: 100 ms, then 250 ms.
    EXPECT_EQ(std::vector<std::chrono::nanoseconds>(sleeps.begin() + sleepsBefore, sleeps.end()),
              (std::vector<std::chrono::nanoseconds>{milliseconds(100), milliseconds(250)}));
    ASSERT_TRUE(server->waitPeerClosed());
    // Every flushed write arrived before the server saw the end.
    EXPECT_EQ(server->received().size(), 296u + 100 * 100);
    EXPECT_EQ(sc::gf_handleCount(), 0u);
    EXPECT_FALSE(sc::gf_socketsStarted());
}

// A name that does not fit and a peer that is gone before the Open packet leaves: the new
// handle is released at once, without the close's waits, and the out handle is null.
TEST_F(TransportTest, OpenFailuresReleaseTheNewHandle) {
    RawByteServer server(RawByteServer::Endpoint::ipv4);
    ksb::test::writeBytes(folder_ / "docs" / "SimConnect.cfg",
                          "[SimConnect]\nProtocol=IPv4\nAddress=127.0.0.1\nPort=" + server.port() +
                              "\n");
    sc::ConfigSources sources;
    sources.folders = {folder_ / "public", folder_ / "docs", folder_ / "cwd"};
    sc::SocketConnector connector;
    // Non-null on purpose, so the check below proves that gf_openWith wrote null.
    SimConnectHandle* handle = reinterpret_cast<SimConnectHandle*>(0x1);
    // 256 characters, which gf_openWith answers with kScStringTooLong.
    const std::string longName(256, 'n');
    EXPECT_EQ(
        sc::gf_openWith(&handle, longName.c_str(), nullptr, 0, nullptr, 0, sources, connector),
        kScStringTooLong);
    EXPECT_EQ(handle, nullptr);
    // The server accepted the connection and then saw the client leave without sending a single
    // byte, not even the Open packet.
    EXPECT_TRUE(server.waitAccepted());
    EXPECT_TRUE(server.waitPeerClosed());
    EXPECT_TRUE(server.received().empty());
    // No sleeps at all: releasing the new handle skips the close's timed waits.
    EXPECT_EQ(clock_.sleepCount(), 0u);
    EXPECT_EQ(sc::gf_handleCount(), 0u);
    EXPECT_FALSE(sc::gf_socketsStarted());
}

#ifdef _WIN32
// The completion the test keeps inside the transport's steps, until it lets it go.
struct HeldCompletion {
    std::mutex mutex;
    std::condition_variable cv;
    // Set when the first completion reaches the hook.
    bool inside = false;
    // Set by the test to release the held completion.
    bool letGo = false;
};
// A global because the hook is a plain function with no context argument.
HeldCompletion heldCompletion;

// Runs inside a completion. The first call marks itself inside, wakes the test and blocks for up
// to kBound until letGo is set; every later call returns at once.
void lf_holdFirstCompletion() {
    std::unique_lock lock(heldCompletion.mutex);
    if (heldCompletion.inside) {
        return;
    }
    heldCompletion.inside = true;
    heldCompletion.cv.notify_all();
    heldCompletion.cv.wait_for(lock, kBound, [] { return heldCompletion.letGo; });
}

// A completion that is still inside the transport's steps when the bounded waits of the close
// end: the transport is left allocated for it, with one log line, instead of being freed under it.
TEST_F(TransportTest, ACompletionStillRunningAtTheBoundKeepsItsTransportAllocated) {
    // Puts the hook and the drain bound back to nullptr and 0 on every way out of the test, failed
    // ASSERTs included.
    struct Restore {
        ~Restore() {
            sc::gf_setCompletionHookForTests(nullptr);
            sc::gf_setIoDrainBoundForTests(milliseconds(0));
        }
    } restore;
    {
        // Cleared at the start because the globals persist between tests in the process.
        std::lock_guard lock(heldCompletion.mutex);
        heldCompletion.inside = false;
        heldCompletion.letGo = false;
    }
    auto server = serve(RawByteServer::Endpoint::ipv4);
    // A 1 ms drain bound, so the close's wait ends while the completion is still held.
    sc::gf_setIoDrainBoundForTests(milliseconds(1));
    sc::gf_setCompletionHookForTests(&lf_holdFirstCompletion);
    ASSERT_TRUE(server->send(sctest::lf_eventMessage(1, 2, 3), {}));
    {
        std::unique_lock lock(heldCompletion.mutex);
        // Closes only after a completion is held inside the hook.
        ASSERT_TRUE(heldCompletion.cv.wait_for(lock, kBound, [] { return heldCompletion.inside; }));
    }

    // Captures from here on, so only lines written by the close are matched.
    const ksb::test::LogCapture log;
    // handle_ is cleared so TearDown does not close it again. kept is still read after the close,
    // because the close leaves the transport allocated.
    SimConnectHandle* const kept = handle_;
    const std::uint32_t id = kept->transportId();
    handle_ = nullptr;
    EXPECT_EQ(SimConnect_Close(kept), kScOk);

    // Exactly one line, naming the transport's id.
    EXPECT_EQ(log.linesWith("SimConnect transport"),
              std::vector<std::string>{fmt::format(
                  "===> SimConnect transport {}: its I/O did not end after cancel and close and a "
                  "completion still runs in it; the transport and its I/O state are left "
                  "allocated",
                  id)});
    // Still the transport the completion is in.
    EXPECT_EQ(kept->transportId(), id);
    EXPECT_EQ(kept->state(), sc::TransportState::closed);
    {
        std::lock_guard lock(heldCompletion.mutex);
        // Releases the held completion so it can finish.
        heldCompletion.letGo = true;
    }
    heldCompletion.cv.notify_all();
}
#endif

} // namespace
