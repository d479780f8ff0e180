#pragma once
// The system calls under platform::Socket, one step each; the loops around them (retries,
// partial transfers, the connect's deadline, what an error means after a shut-down) are shared.
// Internal to the platform layer; each platform answers in its own file.
#include "platform/socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::detail {

// What one send or receive did: the bytes moved, and the system's error code (0 when none).
struct SocketStep {
    std::size_t bytes = 0;
    int error = 0;
    // A signal cut the call short: it may be made again.
    bool interrupted = false;
    // The peer ended the stream, reported as an error by the system (a pipe's broken end).
    bool endOfStream = false;
};

SocketStep sendSome(std::intptr_t fd, bool pipe, std::span<const std::uint8_t> bytes);
SocketStep receiveSome(std::intptr_t fd, bool pipe, std::span<std::uint8_t> buffer);

SocketErrorKind kindOfError(int error, bool pipe);

// The system's error code for a connect that did not finish in time.
int connectTimedOutError();
// One wait of at most left for a non-blocking connect: 0 or the error of the failure, nothing
// when the wait must be made again.
std::optional<int> waitConnectStep(std::intptr_t fd, std::chrono::milliseconds left);
// Waits for a non-blocking connect to finish within bound; 0 or the error of the failure.
int waitConnected(std::intptr_t fd, std::chrono::milliseconds bound);

ConnectResult connectFailure(SocketErrorKind kind, int error);
// A failure of the system's error code, of the kind that code has.
ConnectResult connectFailure(int error, bool pipe);

} // namespace platform::detail
