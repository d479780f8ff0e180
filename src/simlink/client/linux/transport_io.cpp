// The transport's I/O on Linux: a reader and a writer thread with blocking calls.
#include "platform/thread_name.h"
#include "simlink/client/simconnect_globals.h"
#include "simlink/client/simconnect_transport.h"

#include <cassert>
#include <thread>

namespace sc {

// Holds the two threads. The reader fills the receive buffer and the writer drains the send list,
// each until the transport's state is closed.
struct SimConnectTransport::Io {
    std::thread reader;
    std::thread writer;

    static void readerLoop(SimConnectTransport& transport) {
        platform::setThreadName("ksby-sc-io");
        // Each blocking receive writes into the buffer's free space. onReadCompleted then decides
        // from the result whether the loop goes on, and false ends the thread.
        while (transport.state_.load() != TransportState::closed) {
            const std::span<std::uint8_t> space = transport.receive_.freeSpace();
            const platform::SocketResult result = transport.socket_.receive(space);
            if (!transport.onReadCompleted(result, result.bytes)) {
                return;
            }
        }
    }

    static void writerLoop(SimConnectTransport& transport) {
        platform::setThreadName("ksby-sc-io");
        std::unique_lock lock(transport.ioMutex_);
        while (true) {
            // The predicate covers spurious wakeups. It also covers a notify sent before the wait
            // began, because the state is checked under the lock.
            transport.ioCv_.wait(lock, [&transport] {
                return transport.state_.load() == TransportState::closed ||
                       !transport.sendList_.empty();
            });
            if (transport.state_.load() == TransportState::closed) {
                return;
            }
            // The mutex is released for the blocking sends and taken again before the next wait.
            lock.unlock();
            transport.startNextWrite();
            lock.lock();
        }
    }
};

SimConnectTransport::SimConnectTransport() = default;

// release must have joined both threads before the transport is destroyed.
SimConnectTransport::~SimConnectTransport() {
    assert(!io_ || (!io_->reader.joinable() && !io_->writer.joinable()));
}

void SimConnectTransport::resetIo() {}

void SimConnectTransport::connectingHook() {}

// Wakes the writer thread waiting in writerLoop.
void SimConnectTransport::writeQueued() {
    ioCv_.notify_all();
}

void SimConnectTransport::attach(platform::Socket socket, TransportKind kind,
                                 std::uint32_t maxReceiveSize, bool disableNagle) {
    adopt(std::move(socket), kind, maxReceiveSize, disableNagle);
    io_ = std::make_unique<Io>();
    // reset runs before either thread starts, so the threads only see the state it leaves.
    reset();
    gf_addLiveTransport();
    live_ = true;
    try {
        io_->reader = std::thread(&Io::readerLoop, std::ref(*this));
        io_->writer = std::thread(&Io::writerLoop, std::ref(*this));
    } catch (...) {
        (void)release();
        throw;
    }
}

bool SimConnectTransport::release() {
    // The close comes before the joins, and the socket and buffers are freed only after both
    // threads have ended.
    close(ScCloseReason::none, kScOk);
    if (io_ && io_->reader.joinable()) {
        io_->reader.join();
    }
    if (io_ && io_->writer.joinable()) {
        io_->writer.join();
    }
    socket_.close();
    releaseBuffers();
    return true;
}

void SimConnectTransport::startNextWrite() {
    // Sends one whole buffer at a time until nextWrite has none left or onWriteCompleted stops the
    // run.
    while (const std::shared_ptr<const SendBuffer> head = nextWrite()) {
        const platform::SocketResult result = socket_.sendAll(head->bytes);
        if (!onWriteCompleted(result, result.bytes)) {
            return;
        }
    }
}

} // namespace sc
