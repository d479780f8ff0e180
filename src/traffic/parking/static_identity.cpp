/*
 * Decides whether a static parked aircraft and a live one are the same flight, and releases the
 * static twin of a live aircraft on the ground. lf_checkSameIdentity tries its rules in order
 * (hexid, then registration, then callsigns through lf_matchingCallsign), stops at the first that
 * holds and logs that rule when LOG is on. lf_removeStaticTwinOfLive uses a narrower test: the
 * static's callsign equal to the live callsign plus "*", or the same registration. Both consider
 * static aircraft in the simulator state only.
 */
#include "traffic/parking/static_identity.h"

#include "core/log.h"
#include "core/parameters.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>

namespace {

// Hexids of the feed lie above it; a smaller value in a static aircraft is no hexid.
constexpr std::uint32_t kLowestStaticHexid = 10000;

// Used only in the log lines.
const char* lf_identityGroundWord(const LiveAircraft& live) {
    return live.onGround ? "on ground" : "airborne";
}

// An empty text names nothing.
bool lf_namesStatic(const std::string& text, const AiAircraft& parked) {
    // Without the empty test an empty live text would match a static whose coupled callsign is
    // empty.
    return !text.empty() &&
           (text == parked.firstReceivedCallsign || text == parked.coupledCallsign);
}

// The live callsign text that names the static aircraft; nullptr when none does.
const std::string* lf_matchingCallsign(const LiveAircraft& live, const std::string& ghostOf,
                                       const AiAircraft& parked) {
    // Checked in this order, and the first hit is returned. The pointer refers to the live
    // aircraft or to the caller's ghostOf, which must outlive its use.
    for (const std::string* text : {&live.callsign, &live.coupledCallsign, &ghostOf}) {
        if (lf_namesStatic(*text, parked)) {
            return text;
        }
    }
    return nullptr;
}

void lf_logSameCallsign(const LiveAircraft& live, const AiAircraft& parked,
                        const std::string& matched) {
    // "same" only when the live callsign itself equals the callsign as received; a match through a
    // coupled callsign or the ghost form logs "coupled".
    const bool same = !live.callsign.empty() && live.callsign == parked.firstReceivedCallsign;
    gf_log(fmt::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign {}",
                       gf_standLogName(parked.standId), parked.callsign,
                       parked.firstReceivedCallsign, parked.coupledCallsign,
                       lf_identityGroundWord(live), live.callsign, live.firstReceivedCallsign,
                       live.coupledCallsign, same ? "same" : "coupled", matched));
}

} // namespace

namespace ksb {

bool lf_checkSameIdentity(const LiveAircraft& live, const AiAircraft& parked) {
    // A static still waiting for creation or being removed never counts as the live aircraft.
    if (parked.state != LiveState::inSimulator) {
        return false;
    }
    const bool log = LOG.value();
    // Learned statics carry trafficValue 0, so the test above 10000 keeps them from matching on
    // the hexid.
    if (parked.trafficValue > kLowestStaticHexid && parked.trafficValue == live.flightKey) {
        if (log) {
            gf_log(fmt::format("{:8}: {:8} removed, new {} {} has same hexid",
                               gf_standLogName(parked.standId), parked.callsign,
                               lf_identityGroundWord(live), live.callsign));
        }
        return true;
    }
    // The live registration must be non-empty; an empty static one can then never match.
    if (!live.registration.empty() && live.registration == parked.registration) {
        if (log) {
            gf_log(fmt::format("{:8}: {:8} {} removed, new {} {} has same regcode {}",
                               gf_standLogName(parked.standId), parked.callsign, parked.type,
                               lf_identityGroundWord(live), live.callsign, live.registration));
        }
        return true;
    }
    // A ghost stands for the flight whose callsign it carries before its "_".
    std::string ghostOf;
    // The size test keeps a lone "_" from giving an empty ghost; "ABC12_" gives "ABC12".
    if (live.callsign.size() > 1 && live.callsign.back() == '_') {
        ghostOf = live.callsign.substr(0, live.callsign.size() - 1);
    }
    const std::string* matched = lf_matchingCallsign(live, ghostOf, parked);
    if (matched == nullptr) {
        return false;
    }
    if (log) {
        lf_logSameCallsign(live, parked, *matched);
    }
    return true;
}

void lf_removeStaticTwinOfLive(LiveAircraft& live) {
    // Only a live aircraft on the ground and in the simulator releases a twin.
    if (!live.onGround || live.state != LiveState::inSimulator) {
        return;
    }
    // An empty live callsign leaves the tail empty, so only the registration can match.
    const std::string tail = live.callsign.empty() ? std::string() : live.callsign + "*";
    for (AiAircraft& parked : trafficState.statics) {
        if (parked.state != LiveState::inSimulator) {
            continue;
        }
        // The first match is released and the walk ends, so at most one static goes per call.
        if ((!tail.empty() && parked.callsign == tail) ||
            (!live.registration.empty() && parked.registration == live.registration)) {
            trafficState.linkServices.releaseAiAircraft(parked);
            return;
        }
    }
}

} // namespace ksb
