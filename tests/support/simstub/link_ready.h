#pragma once
// The link's thread against the stand-in, ready for traffic: its connection set up and the user
// aircraft known.
#include "simlink/link_state.h"
#include "simlink/sim_session.h"
#include "support/simstub/sim_stub.h"
#include "support/wait_for.h"

namespace ksb::test {

// Waits for the link's first connection and its 74 set-up packets, then asks for the user
// aircraft until the link knows its object; the connection's number, 0 when a wait ran out.
inline int gf_awaitLinkReady(simstub::SimStub& stub) {
    const int conn = stub.waitForConnection(1);
    if (conn == 0 || !waitFor([&] { return stub.packets({conn}).size() >= 74; })) {
        return 0;
    }
    gf_requestUserPosition();
    return waitFor([] { return userObjectId.load() == 1; }) ? conn : 0;
}

} // namespace ksb::test
