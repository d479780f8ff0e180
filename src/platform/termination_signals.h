#pragma once
// The system's requests to close, delivered to an event loop. On Linux SIGINT, SIGTERM and
// SIGHUP; the handler is async-signal-safe: it only marks the request and writes one byte to a
// pipe that the loop watches, so the loop itself does the work on its own thread. On Windows a
// console control handler marks the request for Ctrl-C, Ctrl-Break, a closed console, a log-off
// and a shut-down; there is no wake pipe, the loop looks at terminationPending().

namespace platform {

// Linux: the signals that ask the program to close.
inline constexpr int kTerminationSignals[] = {2 /*SIGINT*/, 15 /*SIGTERM*/, 1 /*SIGHUP*/};

// Makes the wake pipe and installs the handlers; a second call does nothing. Throws
// std::system_error when the pipe or a handler cannot be made.
void installTerminationSignals();
// Puts back the actions that were in force before the installation (tests).
void restoreTerminationSignals();
// The non-blocking read end of the wake pipe; -1 before the installation, and always on Windows.
int terminationWakeFd();
// Empties the wake pipe; the request itself stays marked.
void drainTerminationWake();
// A request came and has not been taken yet.
bool terminationPending();
// Clears the mark; true when it was set.
bool takeTermination();

// Tests: delivers one request as the system would while the handlers are installed: which 0 is
// an interrupt (SIGINT, Ctrl-C), 1 a termination (SIGTERM, Ctrl-Break), 2 a closed session
// (SIGHUP, a closed console). Returns false, delivering nothing, when nothing is installed or
// which is out of range.
bool deliverTerminationForTests(int which);

} // namespace platform
