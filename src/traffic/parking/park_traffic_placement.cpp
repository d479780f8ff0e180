// The aircraft the live-traffic service reports parked at the park airport, placed on their
// stands before anything learned.
#include "traffic/parking/static_plan.h"

#include "airports/park_airport_state.h"
#include "catalogue/catalogue.h"
#include "core/geodesy.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/strings.h"
#include "traffic/stands/free_stand.h"
#include "traffic/records/new_flight.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

// 110 m: how far a reported position may lie from its stand.
constexpr double kParkTrafficStandReachNm = 0.05939524838012959;

// Wings of the newcomer and of an entry already planned on a neighbour stand must not overlap.
bool lf_parkTrafficNeighbourClashes(const ParkPosition& stand, double halfWingSpan) {
    // Stops at the first adjacent stand that has a planned entry for which the newcomer's half
    // span plus gf_wingspanOfType of the entry's type exceeds the centre distance. Example: 0.012
    // + 0.010 = 0.022 against stands 0.020 NM apart is a clash.
    for (const std::uint32_t adjacentId : stand.adjacentStandIds) {
        const ParkPosition* neighbour = gf_findStandById(adjacentId);
        // An adjacent id that is missing from the stand table is skipped, not counted as a clash.
        if (neighbour == nullptr) {
            continue;
        }
        const double apart = gf_distanceNM(Position{stand.latitude, stand.longitude},
                                           Position{neighbour->latitude, neighbour->longitude});
        // Only entries already in the plan are compared here; statics on neighbours are not.
        for (const StandToFill& entry : trafficState.standsToFill) {
            if (entry.standId == adjacentId &&
                halfWingSpan + gf_wingspanOfType(entry.type) > apart) {
                return true;
            }
        }
    }
    return false;
}

// A static parked-traffic aircraft on the stand, not the record's own, holds the record back:
// the one that stands there since the earlier time keeps the stand. True when held back.
bool lf_parkTrafficHeldByStatic(const ParkedFlight& record, ParkPosition& stand) {
    const DayHalfHour now = dayHalfHourNow.load();
    for (AiAircraft& parked : trafficState.statics) {
        // Only creator-flagged statics that are still standing on this very stand compete for it.
        if (!parked.creatorFlag || parked.standId != stand.standId ||
            !ksb::lf_staticStillStanding(parked)) {
            continue;
        }
        // The same aircraft, compared with star handling, is no rival and falls through to the
        // usual planning.
        if (!record.callsign.empty() && gf_equalsWithStar(record.callsign, parked.callsign)) {
            continue; // the same aircraft: planned as usual, the renewal keeps it
        }
        // The record's start is now minus its age in half hours. In the first case, an adjustment
        // for the static is queued and the static is removed. In the other case, the static is
        // planned again on the stand. Either way, the record itself is not planned.
        const DayHalfHour recordSince = gf_halfHoursBefore(now, record.age);
        if (ksb::lf_sameTimeOrLater(recordSince, parked.parkedAt, now)) {
            trafficState.adjustments.push_back(
                ksb::StaticAdjustment{parked.callsign, stand.standId});
            ksb::lf_removeStaticAircraft(parked); // may erase records: the walk ends here
            return true;
        }
        // The static's callsign loses its last character, and its age becomes the half hours since
        // parkedAt.
        std::string callsign = parked.callsign;
        if (!callsign.empty()) {
            callsign.pop_back();
        }
        trafficState.standsToFill.push_back(
            StandToFill{parked.trafficValue, gf_halfHoursElapsed(parked.parkedAt, now),
                        parked.airline, parked.type, stand.standId, std::move(callsign),
                        std::string(), parked.registration, true, true});
        // Marking the stand taken makes later records skip it.
        gf_markStandTaken(stand);
        return true;
    }
    return false;
}

// The entry plans the static parked-traffic aircraft again on its own stand.
bool lf_parkTrafficPlannedAgain(const StandToFill& entry, const AiAircraft& parked) {
    // A match needs a park-traffic entry on the same stand, and either the same non-zero flight id
    // or a non-empty callsign that matches with star handling.
    return entry.fromParkTraffic && entry.standId == parked.standId &&
           ((entry.flightId != 0 && entry.flightId == parked.trafficValue) ||
            (!entry.callsign.empty() && gf_equalsWithStar(entry.callsign, parked.callsign)));
}

} // namespace

namespace ksb {

// Three tests are tried in order: the same non-zero id, then the callsign exactly or with "_"
// appended, then the same non-empty registration. Example: record "ABC1" matches live "ABC1_".
bool lf_isLiveTwin(const ParkedFlight& record, const LiveAircraft& live) {
    if (record.flightId != 0 && live.flightKey == record.flightId) {
        return true;
    }
    if (!record.callsign.empty() &&
        (live.callsign == record.callsign || live.callsign == record.callsign + "_")) {
        return true;
    }
    return !record.registration.empty() && live.registration == record.registration;
}

void lf_placeParkTraffic(const ParkedFlight& record) {
    // Flights already seen, by id or by callsign or its "_" form, and any live twin are skipped,
    // so one aircraft is never placed twice.
    if (trafficState.seenFlightIds.contains(record.flightId)) {
        return;
    }
    if (!record.callsign.empty() && (trafficState.seenCallsigns.contains(record.callsign) ||
                                     trafficState.seenCallsigns.contains(record.callsign + "_"))) {
        return;
    }
    for (const LiveAircraft& live : trafficState.live) {
        if (lf_isLiveTwin(record, live)) {
            return;
        }
    }
    Flight flight;
    // Only the FlightIdentity part is copied from the record; an empty airline becomes "PVT".
    static_cast<FlightIdentity&>(flight) = record;
    if (flight.airline.empty()) {
        flight.airline = "PVT";
    }
    flight.category = static_cast<AircraftCategory>(gf_typeCategory(flight.type));
    flight.halfWingSpan = gf_wingspanOfType(flight.type);
    // The stand is sought around the reported position within the 110 m reach; when none is found,
    // the miss is only logged.
    ParkPosition* stand = gf_findFreeStand(Position{record.latitude, record.longitude}, flight,
                                           kParkTrafficStandReachNm, false);
    if (stand == nullptr) {
        gf_log(fmt::format("[{:10}: {:8x} {:8} {:12} ===> could not find a stand for PT's {}]",
                           record.callsign, record.flightId, record.type, record.registration,
                           record.stand));
        return;
    }
    // Cheap tests come first. The neighbour clash is checked only when a neighbour is taken. The
    // static rival test runs last because it can change the plan and the statics.
    if (stand->blocked || stand->taken ||
        (stand->adjacentTaken && lf_parkTrafficNeighbourClashes(*stand, flight.halfWingSpan)) ||
        lf_parkTrafficHeldByStatic(record, *stand)) {
        return;
    }
    trafficState.standsToFill.push_back(
        StandToFill{record.flightId, record.age, flight.airline, flight.type, stand->standId,
                    flight.callsign, std::string(), flight.registration, true, true});
    gf_markStandTaken(*stand);
}

void lf_placeParkedFlights(const std::vector<ParkedFlight>& records) {
    // With park-traffic-only set, every record is tried. Otherwise placement stops once the plan
    // holds as many entries as wanted, earlier entries included. Example: wanted 5 with 3 planned
    // leaves room for 2 more.
    const bool onlyParkTraffic = RT_PARKTRAFFIC_ONLY.value();
    const std::int64_t wanted = gf_wantedStaticCount();
    // When nothing is wanted and park-traffic-only is off, nothing is placed.
    if (wanted < 1 && !onlyParkTraffic) {
        return;
    }
    for (const ParkedFlight& record : records) {
        if (!onlyParkTraffic &&
            static_cast<std::int64_t>(trafficState.standsToFill.size()) >= wanted) {
            break;
        }
        lf_placeParkTraffic(record);
    }
}

void lf_keepPlannedParkTraffic() {
    std::vector<StandToFill>& entries = trafficState.standsToFill;
    // Each creator-flagged static still standing either uses up the first entry that plans it
    // again, with the entry erased and the aircraft kept as a stayer, or gets an adjustment
    // queued.
    for (const AiAircraft& parked : trafficState.statics) {
        if (!parked.creatorFlag || !lf_staticStillStanding(parked)) {
            continue;
        }
        const auto planned =
            std::find_if(entries.begin(), entries.end(), [&parked](const StandToFill& entry) {
                return lf_parkTrafficPlannedAgain(entry, parked);
            });
        if (planned != entries.end()) {
            entries.erase(planned);
            trafficState.stayers.push_back(lf_stayerOf(parked));
        } else {
            trafficState.adjustments.push_back(StaticAdjustment{parked.callsign, parked.standId});
        }
    }
}

StaticStayer lf_stayerOf(const AiAircraft& parked) {
    std::string tail = parked.callsign;
    // Only one trailing '*' is stripped; a callsign without it is kept whole.
    if (!tail.empty() && tail.back() == '*') {
        tail.pop_back();
    }
    return StaticStayer{parked.firstReceivedCallsign,
                        std::move(tail),
                        parked.registration,
                        parked.airline,
                        parked.type,
                        parked.parkedAt,
                        parked.standId,
                        parked.creatorFlag};
}

} // namespace ksb
