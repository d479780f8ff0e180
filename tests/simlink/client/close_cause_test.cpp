// The close reason and status of a read or write that the system completed with a status.
#include "simlink/client/simconnect_transport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using sc::CloseCause;
using sc::TransportKind;

// Each status is mapped once per case; an empty optional means the completion is taken as data and
// the transport stays open.
TEST(CloseCauseTest, CompletionStatusGivesTheCloseReason) {
    struct Case {
        const char* name;
        std::uint32_t status;
        TransportKind kind;
        std::optional<ScCloseReason> reason; // nothing: the data is taken
    };
    // Overflow is the only case where the kind decides: on a pipe the rest of the message follows,
    // so nothing closes, while on a socket it is otherFailure.
    const Case cases[] = {
        {"success", 0, TransportKind::socket, std::nullopt},
        {"overflow on a pipe: the rest comes next", 0x80000005, TransportKind::pipe, std::nullopt},
        {"overflow on a socket", 0x80000005, TransportKind::socket, ScCloseReason::otherFailure},
        {"cancelled", 0xC0000120, TransportKind::pipe, ScCloseReason::cancelled},
        {"remote disconnect", 0xC000013C, TransportKind::socket, ScCloseReason::remoteDisconnect},
        {"pipe broken", 0xC000014B, TransportKind::pipe, ScCloseReason::remoteDisconnect},
        {"connection reset", 0xC000020D, TransportKind::socket, ScCloseReason::remoteDisconnect},
        {"link failed is no remote disconnect", 0xC000013E, TransportKind::socket,
         ScCloseReason::otherFailure},
        {"anything else", 0xC0000001, TransportKind::pipe, ScCloseReason::otherFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CloseCause> cause = sc::gf_closeCauseOfStatus(c.status, c.kind);
        // Comparing presence first and asserting it means that a mismatch stops the case before
        // *c.reason is dereferenced while empty.
        ASSERT_EQ(cause.has_value(), c.reason.has_value());
        if (cause) {
            EXPECT_EQ(cause->reason, *c.reason);
            // The status is recorded as it came.
            EXPECT_EQ(cause->status, c.status);
        }
    }
}

// Only a socket still connecting gives true, and only once the seconds reach 4; a connected socket
// or a pipe gives false whatever the seconds.
TEST(CloseCauseTest, OnlyASocketStillConnectingFor4SecondsTakesTooLong) {
    using sc::TransportState;
    struct Case {
        const char* name;
        TransportState state;
        TransportKind kind;
        std::uint32_t seconds;
        bool tooLong;
    };
    // The case named "not connected: no time" passes 0xFFFFFFFF seconds and expects false, so that
    // value does not count as too long even though it is far above 4.
    const Case cases[] = {
        {"4 s", TransportState::connecting, TransportKind::socket, 4, true},
        {"3 s", TransportState::connecting, TransportKind::socket, 3, false},
        {"not connected: no time", TransportState::connecting, TransportKind::socket, 0xFFFFFFFF,
         false},
        {"connected", TransportState::connected, TransportKind::socket, 60, false},
        {"a pipe", TransportState::connecting, TransportKind::pipe, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sc::gf_connectTookTooLong(c.state, c.kind, c.seconds), c.tooLong);
    }
}

} // namespace
