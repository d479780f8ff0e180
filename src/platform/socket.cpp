#include "platform/socket.h"

namespace platform {

Socket::Socket(Socket&& other) noexcept
    : fd_(other.fd_), pipe_(other.pipe_), shutDown_(other.shutDown_.load()) {
    other.fd_ = -1;
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        pipe_ = other.pipe_;
        shutDown_ = other.shutDown_.load();
        other.fd_ = -1;
    }
    return *this;
}

} // namespace platform
