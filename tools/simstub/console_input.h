#pragma once
// What the program's loop waits for: bytes on stdin, the end of stdin, or a request to stop
// (SIGINT or SIGTERM on Linux; Ctrl-C, Ctrl-Break or a closed console on Windows). Each system
// has its own file.
#include <chrono>
#include <memory>
#include <string>

class ConsoleInput {
public:
    struct Event {
        enum class Kind { nothing, bytes, endOfInput, stop } kind = Kind::nothing;
        std::string bytes;
    };

    // Before any thread starts: the stop request is taken by this object from here on.
    ConsoleInput();
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // Waits at most timeout; after endOfInput only a stop or nothing comes.
    Event wait(std::chrono::milliseconds timeout);

    struct State; // shared with the system's threads that feed it

private:
    std::shared_ptr<State> state_;
};
