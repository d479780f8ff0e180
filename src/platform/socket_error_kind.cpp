/*
 * Gives each SocketErrorKind the text of its enumerator's name, for logs and test messages.
 */
#include "platform/socket.h"

namespace platform {

std::string_view socketErrorKindName(SocketErrorKind kind) {
    switch (kind) {
    case SocketErrorKind::none:
        return "none";
    case SocketErrorKind::peerClosed:
        return "peerClosed";
    case SocketErrorKind::reset:
        return "reset";
    case SocketErrorKind::brokenPipe:
        return "brokenPipe";
    case SocketErrorKind::aborted:
        return "aborted";
    case SocketErrorKind::shutDown:
        return "shutDown";
    case SocketErrorKind::busy:
        return "busy";
    case SocketErrorKind::notFound:
        return "notFound";
    case SocketErrorKind::timedOut:
        return "timedOut";
    case SocketErrorKind::other:
        return "other";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer, which
    // reads as "other".
    return "other";
}

} // namespace platform
