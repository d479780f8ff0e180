// Stdin is read by a thread of its own (a console or pipe read cannot be waited on beside an
// event); the console's control events ask to stop. The thread blocks in its read until the
// process ends, so it holds only the shared state.
#include "console_input.h"

#include "platform/win32/windows_api.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct ConsoleInput::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> chunks;
    bool ended = false;
    bool stop = false;
};

namespace {

// The control handler runs on a thread the system starts; it needs the state without an object.
std::shared_ptr<ConsoleInput::State> gState;

BOOL WINAPI lf_onControl(DWORD /*event*/) {
    {
        std::lock_guard lock(gState->mutex);
        gState->stop = true;
    }
    gState->changed.notify_all();
    return TRUE;
}

} // namespace

ConsoleInput::ConsoleInput() : state_(std::make_shared<State>()) {
    gState = state_;
    ::SetConsoleCtrlHandler(lf_onControl, TRUE);
    std::thread([state = state_] {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        char chunk[4096];
        for (;;) {
            DWORD n = 0;
            const bool ok = input != nullptr && input != INVALID_HANDLE_VALUE &&
                            ::ReadFile(input, chunk, sizeof chunk, &n, nullptr) != 0;
            std::lock_guard lock(state->mutex);
            if (!ok || n == 0) {
                state->ended = true;
                state->changed.notify_all();
                return;
            }
            state->chunks.emplace_back(chunk, n);
            state->changed.notify_all();
        }
    }).detach();
}

ConsoleInput::~ConsoleInput() {
    ::SetConsoleCtrlHandler(lf_onControl, FALSE);
}

ConsoleInput::Event ConsoleInput::wait(std::chrono::milliseconds timeout) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.changed.wait_for(lock, timeout, [&] { return s.stop || !s.chunks.empty() || s.ended; });
    if (s.stop) {
        return {Event::Kind::stop, {}};
    }
    if (!s.chunks.empty()) {
        Event e{Event::Kind::bytes, std::move(s.chunks.front())};
        s.chunks.pop_front();
        return e;
    }
    if (s.ended) {
        s.ended = false; // reported once; from then on the loop only waits for a stop
        return {Event::Kind::endOfInput, {}};
    }
    return {};
}
