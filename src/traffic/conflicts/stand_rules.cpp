// Who keeps a stand that a newcomer wants: the aircraft parked on it, or parked on a neighbour
// stand close enough for the wings to touch.
#include "traffic/conflicts/conflicts.h"

#include "catalogue/catalogue.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/time_text.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_hooks.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <optional>
#include <string>

namespace {

// Stand id 0 (no stand) and ids not in the table match no aircraft.
bool lf_standRuleParkedOn(const LiveAircraft& aircraft, std::uint32_t standId) {
    return standId != 0 && aircraft.parkedInSimulator() && aircraft.standId == standId &&
           gf_findStandById(standId) != nullptr;
}

// `longer` is `shorter` followed by one character; an empty `shorter` never counts.
bool lf_standRuleOneLonger(const std::string& longer, const std::string& shorter) {
    // Example: "AB12_" against "AB12" is true; "AB12" against "AB1" is true too, since any one
    // extra character counts.
    return !shorter.empty() && longer.size() == shorter.size() + 1 &&
           longer.compare(0, shorter.size(), shorter) == 0;
}

// Nautical miles between two stands of the table; none when either is not there.
std::optional<double> lf_standRuleApart(std::uint32_t a, std::uint32_t b) {
    const ParkPosition* first = gf_findStandById(a);
    const ParkPosition* second = gf_findStandById(b);
    if (first == nullptr || second == nullptr) {
        return std::nullopt;
    }
    return gf_distanceNM(Position{first->latitude, first->longitude},
                         Position{second->latitude, second->longitude});
}

} // namespace

namespace ksb {

// Decides between the newcomer and `other` parked on the wanted stand. Returns true only when the
// newcomer is refused (context.allowed set false); releasing `other` returns false. The checks run
// in a fixed order: exact match, newcomer one character longer, `other` one character longer, then
// the ghost test, then the stand check.
bool lf_sameCallsignWantsStand(StandRuleContext& context, LiveAircraft& other) {
    if (!lf_standRuleParkedOn(other, context.wantedStandId)) {
        return false;
    }
    const std::string& n = context.newcomer.callsign;
    const std::string& l = other.callsign;
    const std::string stand = gf_standLogName(context.wantedStandId);
    // Lines are formatted only while LOG is on.
    const auto release = [&](auto line) {
        if (LOG.value()) {
            gf_log(line());
        }
        trafficState.linkServices.releaseAiAircraft(other);
        return false;
    };
    const auto refuse = [&](auto line) {
        if (LOG.value()) {
            gf_log(line());
        }
        context.allowed = false;
        return true;
    };
    // Same non-empty callsign: the parked record gives way, so two records with empty callsigns
    // never match here.
    if (!n.empty() && n == l) {
        return release([&] {
            return fmt::format("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ",
                               stand, l, n);
        });
    }
    // Example: newcomer "XY12_" against parked "XY12" is refused, leaving the flight itself on its
    // stand.
    if (lf_standRuleOneLonger(n, l)) {
        return refuse([&] {
            return fmt::format("{:8}: {:8} ghost {} wants it, but don't do it ... ", stand, l, n);
        });
    }
    const auto replaceBy = [&] {
        return fmt::format("{:8}: {:8} ghost, replace by {}", stand, l, n);
    };
    if (lf_standRuleOneLonger(l, n)) {
        return release(replaceBy);
    }
    // Reached only when neither callsign extends the other by one character; `other` is released
    // or the newcomer refused only when exactly one of them is a ghost.
    const bool otherIsGhost = gf_isGhostCallsign(l);
    const bool newcomerIsGhost = gf_isGhostCallsign(n);
    if (otherIsGhost && !newcomerIsGhost) {
        return release(replaceBy);
    }
    if (newcomerIsGhost && !otherIsGhost) {
        return refuse(
            [&] { return fmt::format("{:8}: {:8} ghost {} wants it, refused ", stand, l, n); });
    }
    // Neither or both are ghosts: an unchecked parked aircraft makes way.
    if (!other.standChecked) {
        return release(
            [&] { return fmt::format("{:8}: {:8} removed because of new {}", stand, l, n); });
    }
    // Its feed has shown it on the stand: it stays, the newcomer goes elsewhere.
    return refuse([&] {
        return fmt::format("{:8}: {:8} other live {} wants it? {} ", stand, l, n,
                           gf_logTimeStamp());
    });
}

// Refuses the newcomer when `other`, parked on the neighbour stand, is closer to the wanted stand
// than the two full wingspans added. `other` with the newcomer's callsign, and stands missing from
// the table, give no conflict.
bool lf_adjacentStandConflict(StandRuleContext& context, LiveAircraft& other) {
    const std::string& n = context.newcomer.callsign;
    if (!lf_standRuleParkedOn(other, context.neighbourStandId) ||
        (!n.empty() && other.callsign == n)) {
        return false;
    }
    const std::optional<double> apart =
        lf_standRuleApart(context.wantedStandId, context.neighbourStandId);
    if (!apart) {
        return false;
    }
    // Full spans come from the type catalogue, not the records' halfWingSpan used by
    // lf_removedByAdjacentParking.
    const double spans = gf_wingspanOfType(other.type) + gf_wingspanOfType(context.newcomer.type);
    if (*apart < spans) {
        if (LOG.value()) {
            gf_log(fmt::format("{:8}: {:8} at adjacent and colliding, {} blocks live {} parking",
                               gf_standLogName(context.wantedStandId), n, other.callsign, n));
        }
        context.allowed = false;
        return true;
    }
    if (LOG.value()) {
        gf_log(
            fmt::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding {}, "
                        "is parking, but wingspans fit",
                        gf_standLogName(other.standId), other.callsign, n,
                        gf_standLogName(context.wantedStandId)));
    }
    return false;
}

// The reverse outcome of lf_adjacentStandConflict: the parked neighbour is released instead of the
// newcomer refused, using the records' half spans. Returns true only when it released `other`;
// unlike the conflict check it does not skip a matching callsign.
bool lf_removedByAdjacentParking(StandRuleContext& context, LiveAircraft& other) {
    if (!lf_standRuleParkedOn(other, context.neighbourStandId)) {
        return false;
    }
    const std::optional<double> apart =
        lf_standRuleApart(context.wantedStandId, context.neighbourStandId);
    if (!apart) {
        return false;
    }
    const LiveAircraft& arriving = context.newcomer;
    // Example: stands 0.02 apart with half spans 0.015 and 0.01 sum to 0.025, so the neighbour is
    // released.
    if (*apart < other.halfWingSpan + arriving.halfWingSpan) {
        if (LOG.value()) {
            gf_log(fmt::format("{:8}: {:8} removed by adjacent parking {} {}",
                               gf_standLogName(other.standId), other.callsign, arriving.callsign,
                               gf_utcClockText()));
        }
        trafficState.linkServices.releaseAiAircraft(other);
        return true;
    }
    if (LOG.value()) {
        gf_log(
            fmt::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding {}, "
                        "is parking, but wingspans fit {}",
                        gf_standLogName(other.standId), other.callsign, arriving.callsign,
                        gf_standLogName(context.wantedStandId), gf_utcClockText()));
    }
    return false;
}

} // namespace ksb
