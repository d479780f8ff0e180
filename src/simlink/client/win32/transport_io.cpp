// The transport's I/O on Windows: one overlapped read and at most one overlapped write posted at
// a time, completed on the system thread pool. Each posted operation holds a reference; the
// owner holds one more, and release() waits until only its own is left before the handle, the
// pipe's events and the buffers go. A completion reaches the transport through its Io, so an Io
// whose I/O never ends can be cut loose from the transport and left allocated; a completion that
// stays inside the transport's steps keeps the transport allocated as well.
// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <mswsock.h>

#include "core/log.h"
#include "simlink/client/simconnect_globals.h"
#include "simlink/client/simconnect_transport.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdio>
#include <fmt/format.h>
#include <mutex>
#include <system_error>

namespace sc {

namespace {

// Cancelled I/O completes at once; this only bounds a system that never completes it.
constexpr std::chrono::milliseconds kIoDrainBound(10000);
constexpr std::chrono::milliseconds kIoDrainStep(50);
// 0: kIoDrainBound.
std::atomic<std::chrono::milliseconds::rep> ioDrainBoundForTests{0};
std::atomic<void (*)()> completionHookForTests{nullptr};

std::chrono::milliseconds lf_ioDrainBound() {
    const auto bound = ioDrainBoundForTests.load();
    return bound > 0 ? std::chrono::milliseconds(bound) : kIoDrainBound;
}

// The NTSTATUS of an operation that failed before it was posted, for the same mapping as a
// completion's.
std::uint32_t lf_statusOfError(DWORD error) {
    switch (error) {
    case ERROR_MORE_DATA:
        return kScStatusBufferOverflow;
    case ERROR_OPERATION_ABORTED:
        return kScStatusCancelled;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
        return kScStatusPipeBroken;
    case WSAECONNRESET:
        return kScStatusConnectionReset;
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
    case ERROR_NETNAME_DELETED:
        return kScStatusRemoteDisconnect;
    default:
        return kScStatusUnsuccessful;
    }
}

// A write's close cause: any status but success. A buffer overflow, which only cuts a read short,
// fails a write.
std::optional<CloseCause> lf_writeCloseCause(std::uint32_t status, TransportKind kind) {
    if (status == kScOk) {
        return std::nullopt;
    }
    return gf_closeCauseOfStatus(status, kind)
        .value_or(CloseCause{ScCloseReason::otherFailure, status});
}

} // namespace

struct SimConnectTransport::Io {
    PTP_IO pool = nullptr;
    // A pipe's manual-reset events of the read and the write.
    HANDLE readEvent = nullptr;
    HANDLE writeEvent = nullptr;
    OVERLAPPED readRecord{};
    OVERLAPPED writeRecord{};
    // The buffer being written and how much of it has gone.
    std::shared_ptr<const SendBuffer> writing;
    std::size_t written = 0;

    std::mutex refMutex;
    std::condition_variable refCv;
    int refs = 0;
    // Null once release() gave up on the I/O: a late completion then touches only this Io.
    SimConnectTransport* owner = nullptr;
    // Completions inside the owner's steps right now.
    int running = 0;
    // A read may still land in the owner's receive buffer; its storage moves here.
    ReceiveBuffer orphanedReceive;

    void addRef() {
        std::lock_guard lock(refMutex);
        ++refs;
    }
    // Nothing of the transport may be touched after this: the owner may be freeing it.
    void dropRef() {
        std::lock_guard lock(refMutex);
        --refs;
        refCv.notify_all();
    }

    void closeEvents() {
        for (HANDLE* event : {&readEvent, &writeEvent}) {
            if (*event != nullptr) {
                ::CloseHandle(*event);
                *event = nullptr;
            }
        }
    }

    // Waits until only the owner's reference is left, cancelling the handle's I/O again at each
    // step: a completion may post once more before it sees the close. False when the bound
    // passed.
    bool drain(HANDLE handle) {
        std::unique_lock lock(refMutex);
        const std::chrono::milliseconds bound = lf_ioDrainBound();
        for (std::chrono::milliseconds waited{0}; refs > 1 && waited < bound;
             waited += kIoDrainStep) {
            if (handle != nullptr) {
                lock.unlock();
                ::CancelIoEx(handle, nullptr);
                lock.lock();
            }
            refCv.wait_for(lock, kIoDrainStep, [this] { return refs <= 1; });
        }
        return refs <= 1;
    }

    // Cuts the owner loose and waits, bounded, for completions inside its steps; only then takes
    // the receive storage, where a posted read may still land. The caller leaves this Io and its
    // pool allocated. False when a completion still runs in the owner's steps at the bound: the
    // owner must then stay allocated too, receive storage and all.
    bool orphan(ReceiveBuffer& receive) {
        std::unique_lock lock(refMutex);
        owner = nullptr;
        if (!refCv.wait_for(lock, lf_ioDrainBound(), [this] { return running == 0; })) {
            return false;
        }
        orphanedReceive = std::move(receive);
        return true;
    }

    // The owner for a completion, counted as running; null for an orphan's.
    SimConnectTransport* enter() {
        std::lock_guard lock(refMutex);
        if (owner != nullptr) {
            ++running;
        }
        return owner;
    }
    void leave(bool entered) {
        std::lock_guard lock(refMutex);
        if (entered) {
            --running;
        }
        --refs;
        refCv.notify_all();
    }

    static HANDLE handleOf(const SimConnectTransport& transport) {
        return reinterpret_cast<HANDLE>(transport.socket_.fd());
    }

    // Posts a read into, or a write of, the bytes on the pipe or socket, holding a reference for
    // it. ERROR_SUCCESS or ERROR_IO_PENDING: its completion comes through the pool, also for one
    // done at once; else the Win32 error of the call, which the caller undoes.
    static DWORD post(SimConnectTransport& transport, OVERLAPPED& record, HANDLE event,
                      bool read, std::uint8_t* data, std::size_t length);
    static void postRead(SimConnectTransport& transport);
    static void postWrite(SimConnectTransport& transport);
    static void readDone(SimConnectTransport& transport, std::uint32_t status, DWORD error,
                         std::size_t bytes);
    static void writeDone(SimConnectTransport& transport, std::uint32_t status, DWORD error,
                          std::size_t bytes);
    static void CALLBACK completed(PTP_CALLBACK_INSTANCE instance, void* context,
                                   void* overlapped, ULONG result, ULONG_PTR bytes, PTP_IO pool);
};

DWORD SimConnectTransport::Io::post(SimConnectTransport& transport, OVERLAPPED& record,
                                    HANDLE event, bool read, std::uint8_t* data,
                                    std::size_t length) {
    Io& io = *transport.io_;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
    io.addRef();
    record = OVERLAPPED{};
    record.hEvent = event;
    ::StartThreadpoolIo(io.pool);
    if (transport.kind_ == TransportKind::pipe) {
        const HANDLE handle = handleOf(transport);
        const BOOL done = read ? ::ReadFile(handle, data, size, nullptr, &record)
                               : ::WriteFile(handle, data, size, nullptr, &record);
        return done ? ERROR_SUCCESS : ::GetLastError();
    }
    const auto socketHandle = static_cast<SOCKET>(transport.socket_.fd());
    WSABUF buffer{static_cast<ULONG>(size), reinterpret_cast<char*>(data)};
    DWORD flags = 0;
    const int failed = read ? ::WSARecv(socketHandle, &buffer, 1, nullptr, &flags, &record, nullptr)
                            : ::WSASend(socketHandle, &buffer, 1, nullptr, 0, &record, nullptr);
    return failed != 0 ? static_cast<DWORD>(::WSAGetLastError()) : ERROR_SUCCESS;
}

void SimConnectTransport::Io::postRead(SimConnectTransport& transport) {
    Io& io = *transport.io_;
    const std::span<std::uint8_t> space = transport.receive_.freeSpace();
    const DWORD error =
        post(transport, io.readRecord, io.readEvent, true, space.data(), space.size());
    if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING ||
        (error == ERROR_MORE_DATA && transport.kind_ == TransportKind::pipe)) {
        return;
    }
    ::CancelThreadpoolIo(io.pool);
    // Not left silent: a transport that no longer reads is closed with the cause.
    if (const std::optional<CloseCause> cause =
            gf_closeCauseOfStatus(lf_statusOfError(error), transport.kind_)) {
        transport.close(cause->reason, cause->status, static_cast<int>(error));
    }
    io.dropRef();
}

void SimConnectTransport::Io::postWrite(SimConnectTransport& transport) {
    Io& io = *transport.io_;
    const std::vector<std::uint8_t>& bytes = io.writing->bytes;
    const DWORD error =
        post(transport, io.writeRecord, io.writeEvent, false,
             const_cast<std::uint8_t*>(bytes.data()) + io.written, bytes.size() - io.written);
    if (error == ERROR_SUCCESS || error == ERROR_IO_PENDING) {
        return;
    }
    ::CancelThreadpoolIo(io.pool);
    // The status of a failed call is never success.
    const CloseCause cause = *lf_writeCloseCause(lf_statusOfError(error), transport.kind_);
    transport.close(cause.reason, cause.status, static_cast<int>(error));
    {
        std::lock_guard lock(transport.ioMutex_);
        io.writing.reset();
        transport.writeInFlight_ = false;
        transport.ioCv_.notify_all();
    }
    io.dropRef();
}

void SimConnectTransport::Io::readDone(SimConnectTransport& transport, std::uint32_t status,
                                       DWORD error, std::size_t bytes) {
    if (transport.state_.load() == TransportState::closed) {
        return;
    }
    if (const std::optional<CloseCause> cause = gf_closeCauseOfStatus(status, transport.kind_)) {
        transport.close(cause->reason, cause->status, static_cast<int>(error));
        return;
    }
    const platform::SocketResult result{
        bytes == 0 ? platform::SocketErrorKind::peerClosed : platform::SocketErrorKind::none, 0,
        bytes};
    if (transport.onReadCompleted(result, bytes)) {
        postRead(transport);
    }
}

void SimConnectTransport::Io::writeDone(SimConnectTransport& transport, std::uint32_t status,
                                        DWORD error, std::size_t bytes) {
    Io& io = *transport.io_;
    const std::optional<CloseCause> cause = lf_writeCloseCause(status, transport.kind_);
    if (cause && transport.state_.load() != TransportState::closed) {
        transport.close(cause->reason, cause->status, static_cast<int>(error));
    }
    if (!cause && transport.state_.load() != TransportState::closed) {
        io.written += bytes;
        if (io.written < io.writing->bytes.size()) {
            postWrite(transport);
            return;
        }
    }
    {
        std::lock_guard lock(transport.ioMutex_);
        io.writing.reset();
        io.written = 0;
    }
    if (transport.onWriteCompleted(platform::SocketResult{}, bytes)) {
        transport.startNextWrite();
    }
}

void CALLBACK SimConnectTransport::Io::completed(PTP_CALLBACK_INSTANCE, void* context,
                                                 void* overlapped, ULONG result, ULONG_PTR bytes,
                                                 PTP_IO) {
    Io& io = *static_cast<Io*>(context);
    SimConnectTransport* owner = io.enter();
    if (owner != nullptr) {
        if (void (*hook)() = completionHookForTests.load()) {
            hook();
        }
        auto* record = static_cast<OVERLAPPED*>(overlapped);
        // The record's status is the NTSTATUS the mapping speaks of; result its Win32 error.
        const auto status = static_cast<std::uint32_t>(record->Internal);
        if (record == &io.readRecord) {
            readDone(*owner, status, result, static_cast<std::size_t>(bytes));
        } else {
            writeDone(*owner, status, result, static_cast<std::size_t>(bytes));
        }
    }
    io.leave(owner != nullptr);
}

SimConnectTransport::SimConnectTransport() = default;

SimConnectTransport::~SimConnectTransport() {
    assert(!io_ || io_->pool == nullptr);
}

void SimConnectTransport::resetIo() {
    if (!io_ || kind_ != TransportKind::pipe) {
        return;
    }
    io_->closeEvents();
    io_->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (io_->readEvent != nullptr) {
        io_->writeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (io_->writeEvent == nullptr) {
        std::printf("CreateEvent failed with %d.\n", static_cast<int>(::GetLastError()));
        std::fflush(stdout);
        io_->closeEvents();
    }
}

void SimConnectTransport::connectingHook() {
    if (state_.load() != TransportState::connecting || kind_ != TransportKind::socket) {
        return;
    }
    DWORD seconds = 0;
    int length = sizeof seconds;
    if (::getsockopt(static_cast<SOCKET>(socket_.fd()), SOL_SOCKET, SO_CONNECT_TIME,
                     reinterpret_cast<char*>(&seconds), &length) != 0) {
        return;
    }
    if (gf_connectTookTooLong(state_.load(), kind_, seconds)) {
        close(ScCloseReason::connectTimeout, kScStatusLinkTimeout);
    }
}

void SimConnectTransport::writeQueued() {
    {
        std::lock_guard lock(ioMutex_);
        if (writeInFlight_) {
            return;
        }
        writeInFlight_ = true;
    }
    startNextWrite();
}

void SimConnectTransport::attach(platform::Socket socket, TransportKind kind,
                                 std::uint32_t maxReceiveSize, bool disableNagle) {
    adopt(std::move(socket), kind, maxReceiveSize, disableNagle);
    io_ = std::make_unique<Io>();
    io_->refs = 1;
    io_->owner = this;
    io_->pool = ::CreateThreadpoolIo(Io::handleOf(*this), &Io::completed, io_.get(), nullptr);
    if (io_->pool == nullptr) {
        const DWORD error = ::GetLastError();
        (void)release();
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "CreateThreadpoolIo");
    }
    reset();
    if (kind_ == TransportKind::pipe && io_->writeEvent == nullptr) {
        (void)release();
        throw std::system_error(ERROR_NOT_ENOUGH_MEMORY, std::system_category(), "CreateEvent");
    }
    gf_addLiveTransport();
    live_ = true;
    Io::postRead(*this);
}

bool SimConnectTransport::release() {
    close(ScCloseReason::none, kScOk);
    if (io_ && io_->pool != nullptr) {
        if (!io_->drain(Io::handleOf(*this))) {
            // Closing the handle ends whatever the system still holds on it.
            socket_.close();
            if (!io_->drain(nullptr)) {
                // Freeing what a completion may still reach would corrupt memory later; a few
                // kilobytes kept until the process ends cost nothing.
                if (!io_->orphan(receive_)) {
                    gf_logLine(fmt::format("SimConnect transport {}: its I/O did not end after "
                                           "cancel and close and a completion still runs in "
                                           "it; the transport and its I/O state are left "
                                           "allocated",
                                           transportId()));
                    // Nothing more of it is touched here: the completion owns it now.
                    forgetLive();
                    return false;
                }
                gf_logLine(fmt::format("SimConnect transport {}: its I/O did not end after "
                                       "cancel and close; its I/O state is left allocated",
                                       transportId()));
                (void)io_.release();
                releaseBuffers();
                return true;
            }
        }
        ::WaitForThreadpoolIoCallbacks(io_->pool, FALSE);
        ::CloseThreadpoolIo(io_->pool);
        io_->pool = nullptr;
    }
    socket_.close();
    if (io_) {
        io_->closeEvents();
        io_->writing.reset();
    }
    releaseBuffers();
    return true;
}

void gf_setIoDrainBoundForTests(std::chrono::milliseconds bound) {
    ioDrainBoundForTests = bound.count();
}

void gf_setCompletionHookForTests(void (*hook)()) {
    completionHookForTests = hook;
}

void SimConnectTransport::startNextWrite() {
    const std::shared_ptr<const SendBuffer> head = nextWrite();
    if (!head) {
        return;
    }
    {
        std::lock_guard lock(ioMutex_);
        io_->writing = head;
        io_->written = 0;
    }
    Io::postWrite(*this);
}

} // namespace sc
