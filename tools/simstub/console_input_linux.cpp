// The signals are taken through a descriptor polled beside stdin; every thread started after
// the constructor inherits the mask.
#include "console_input.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

struct ConsoleInput::State {
    int signalFd = -1;
    bool stdinOpen = true;
};

ConsoleInput::ConsoleInput() : state_(std::make_shared<State>()) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The block is needed, not just convenient: an unblocked SIGINT or SIGTERM would run its
    // default action and end the process instead of waiting in the descriptor.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, a write to a closed peer fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    state_->signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
}

ConsoleInput::~ConsoleInput() {
    if (state_->signalFd >= 0) {
        ::close(state_->signalFd);
    }
}

ConsoleInput::Event ConsoleInput::wait(std::chrono::milliseconds timeout) {
    State& s = *state_;
    // A negative descriptor makes poll skip that entry, so after end of input only the signal
    // descriptor is watched.
    pollfd fds[2] = {{s.stdinOpen ? 0 : -1, POLLIN, 0}, {s.signalFd, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) {
        return {};
    }
    // Checked before stdin, so a stop wins even when bytes are waiting; the read takes the pending
    // signal off the descriptor.
    if ((fds[1].revents & POLLIN) != 0) {
        signalfd_siginfo info{};
        [[maybe_unused]] const ssize_t n = ::read(s.signalFd, &info, sizeof info);
        return {Event::Kind::stop, {}};
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        return {};
    }
    char chunk[4096];
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    // An interrupted read reports nothing, and the caller's next wait tries again.
    if (n < 0 && errno == EINTR) {
        return {};
    }
    if (n <= 0) {
        s.stdinOpen = false;
        return {Event::Kind::endOfInput, {}};
    }
    return {Event::Kind::bytes, std::string(chunk, static_cast<std::size_t>(n))};
}
