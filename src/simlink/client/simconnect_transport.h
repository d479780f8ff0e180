#pragma once
// The byte stream under a client handle: one socket (TCP, or a named pipe), its reads framed
// into messages and the send list written one buffer at a time. How the I/O runs is the
// platform's (transport_io.cpp in linux/ or win32/): on Linux a reader and a writer thread with
// blocking calls (a Unix socket stands for the pipe); on Windows overlapped I/O completed on the
// system thread pool. A close from any thread only records why and cancels the I/O; release(), on
// the owner's thread, waits for the I/O to end and closes the socket or pipe.
#include "platform/socket.h"
#include "simlink/client/receive_buffer.h"
#include "simlink/client/simconnect.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sc {

// One flushed packet on its way; the writer drops it when its transport id is stale.
struct SendBuffer {
    std::vector<std::uint8_t> bytes;
    std::uint32_t transportId = 0;
};

// Where a capture transport puts what it would send.
struct CaptureLog {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> packets;
    bool released = false;
};

enum class TransportKind : int { socket = 0, pipe = 1 };
enum class TransportState : int { closed = 0, connecting = 1, connected = 2 };

// The close cause of a failed send or receive.
CloseCause gf_closeCauseOfIo(const platform::SocketResult& result);
// The close cause of an overlapped read or write that completed with an NTSTATUS; nothing when
// the status lets the data through (success, or a pipe message longer than the buffer).
std::optional<CloseCause> gf_closeCauseOfStatus(std::uint32_t status, TransportKind kind);
// Whether the health test closes the transport with reason 7; connectSeconds as the system
// reports it (0xFFFFFFFF: not connected).
bool gf_connectTookTooLong(TransportState state, TransportKind kind, std::uint32_t connectSeconds);

#ifdef _WIN32
// Tests of the Windows transport: the bound of each of release()'s waits for the I/O (zero: the
// default), and a step each completion takes inside the transport's steps (null: none).
void gf_setIoDrainBoundForTests(std::chrono::milliseconds bound);
void gf_setCompletionHookForTests(void (*hook)());
#endif

class SimConnectTransport {
public:
    SimConnectTransport();
    // release() must have run: the derived object's virtuals are called from the threads.
    virtual ~SimConnectTransport();
    SimConnectTransport(const SimConnectTransport&) = delete;
    SimConnectTransport& operator=(const SimConnectTransport&) = delete;

    // A new connection: empties the send list, takes a new transport id, rewinds the receive
    // buffer.
    virtual void reset();
    // State closed; a reason other than none records the reason, status and errno (the first
    // one wins) and marks the transport failed. Shuts the socket down so the threads end.
    virtual void close(ScCloseReason reason, ScResult status, int error = 0);
    virtual void messageReceived(std::span<const std::uint8_t> message) = 0;
    // The connect-time health test, at every reservation and dispatch: a socket still
    // connecting when the system reports a connect time of 4 s or more closes with reason 7.
    // Only Windows reports a connect time (SO_CONNECT_TIME); on Linux it tests nothing.
    virtual void connectingHook();

    // Takes a connected socket, becomes connected (through reset()) and starts its I/O. Throws
    // std::system_error when the I/O cannot start (nothing left running).
    void attach(platform::Socket socket, TransportKind kind, std::uint32_t maxReceiveSize,
                bool disableNagle);
    // Connected without a socket or threads: each sent buffer is appended to the log.
    void attachCapture(std::shared_ptr<CaptureLog> log);
    // Appends to the send list; false when dropped because the transport is not connected.
    bool send(std::shared_ptr<const SendBuffer> buffer);
    // Waits until the send list is empty and no write is in flight, the transport closed or the
    // bound passed (real time: it must not depend on an injected sleeper).
    void waitSendListEmpty(std::chrono::milliseconds bound);
    // Closes without a reason when still open, waits for the I/O to end, closes the socket (and
    // a pipe's events) once, frees the buffers. Idempotent; only the owner calls it, never an I/O
    // thread. False when a completion still ran inside the transport at the bound (Windows):
    // the transport is then left as it is, and its owner must never free it.
    [[nodiscard]] bool release();
    // Bytes as if read from the socket (capture transports; the calling thread acts as reader).
    void feedReceived(std::span<const std::uint8_t> bytes);

    TransportState state() const { return state_.load(); }
    bool failed() const { return reason_.load() != ScCloseReason::none; }
    ConnectionFailure failure() const;
    std::uint32_t transportId() const { return transportId_.load(); }
    TransportKind kind() const { return kind_; }
    bool disableNagle() const { return disableNagle_; }
    std::uint32_t maxReceiveSize() const { return receive_.maxReceiveSize(); }
    const platform::Socket& socket() const { return socket_; }

protected:
    void setState(TransportState state) { state_.store(state); }
    platform::Socket& ownSocket() { return socket_; }

    // The completion steps of a read and a write.
    bool onReadCompleted(const platform::SocketResult& status, std::size_t bytes);
    bool onWriteCompleted(const platform::SocketResult& status, std::size_t bytes);
    bool takeOutMessages();
    void startNextWrite();

private:
    // The platform's I/O state and steps (transport_io.cpp).
    struct Io;
    friend struct Io;
    void resetIo();
    void writeQueued();
    // The head of the send list to write next, stale buffers dropped; nothing (and no write in
    // flight) when the list is empty or the transport closed.
    std::shared_ptr<const SendBuffer> nextWrite();
    // The start of attach(): the socket and the connection's settings.
    void adopt(platform::Socket socket, TransportKind kind, std::uint32_t maxReceiveSize,
               bool disableNagle);
    // The end of release(), once no I/O runs: the lists, the receive buffer, the live count.
    void releaseBuffers();
    // Out of the live count (once).
    void forgetLive();

    std::atomic<TransportState> state_{TransportState::closed};
    TransportKind kind_ = TransportKind::socket;
    bool disableNagle_ = false;
    platform::Socket socket_;
    std::shared_ptr<CaptureLog> capture_;

    mutable std::mutex closeMutex_;
    std::atomic<ScCloseReason> reason_{ScCloseReason::none};
    ScResult status_ = kScOk;
    int lastErrno_ = 0;

    std::mutex ioMutex_;
    std::condition_variable ioCv_;
    std::deque<std::shared_ptr<const SendBuffer>> sendList_;
    bool writeInFlight_ = false;

    // The reader thread's alone (or feedReceived's caller's).
    ReceiveBuffer receive_;
    std::mutex feedMutex_;

    std::atomic<std::uint32_t> transportId_{0};
    bool live_ = false;
    std::unique_ptr<Io> io_;
};

} // namespace sc
