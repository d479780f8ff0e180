// The stand on which an aircraft that stood near stands without parking is learned as a soft
// option: passes over the stand table by kind of stand, the best fitting and matching stands
// first, one of equals at random.
#include "traffic/stands/stand_search.h"

#include "airports/airports.h"
#include "airports/park_airport_state.h"
#include "traffic/stands/stand_options.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_draw.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace {

// The state one search carries through all its walks over the stand table. lf_softWalk resets the
// candidates and the best score and match for each walk. The pass functions set ramp, skipUsed and
// scored, and skipUsed and scored stay cleared for the rest of a search once the helicopter pass
// turns them off.
struct SoftSearch {
    DayHalfHour time = 0;
    const LiveAircraft* aircraft = nullptr;
    bool ramp = false;    // the ramp stands, or those that are not
    bool skipUsed = true; // pass over stands learned at that half hour
    bool scored = true;   // fit passes score the spare radius
    std::vector<SoftCandidate> candidates;
    int bestScore = INT_MAX;
    bool bestMatch = false;
};

using SoftCandidateRule = void (*)(SoftSearch&, const ParkPosition&);

// The rule every candidate passes: the stand is free at that half hour, it is scored, and it is
// taken unless it scores worse or matches less than the best so far.
void lf_softConsider(SoftSearch& search, const ParkPosition& stand, bool fit) {
    const std::int32_t day = gf_weekdayOf(search.time);
    const std::size_t slot = static_cast<std::size_t>(gf_halfHourOfPair(search.time));
    // A stand is passed over when any used, non-excluded observation on the same weekday has this
    // half hour set. The slot < 48 check keeps test() from being handed a position it would reject
    // with an exception.
    if (search.skipUsed && std::any_of(stand.observations.begin(), stand.observations.end(),
                                       [&](const StandObservation& o) {
                                           return o.sequenceNumber != 0 && !o.excluded &&
                                                  o.day == day && slot < 48 &&
                                                  o.halfHours.test(slot);
                                       })) {
        return;
    }
    int score = 0;
    if (fit) {
        // An empty result means the aircraft's half wing span does not fit the stand, so the stand
        // is dropped. Otherwise the spare radius is the score, or 0 when scoring is off.
        const std::optional<int> spare = gf_standRadiusScore(stand, search.aircraft->halfWingSpan);
        if (!spare) {
            return;
        }
        score = search.scored ? *spare : 0;
    }
    // A match is a non-soft option on the stand whose callsign or coupled callsign equals the
    // aircraft's callsign, or whose airline and type are the same as the aircraft's.
    const bool match =
        gf_findStandOption(stand.observations, search.aircraft->callsign, *search.aircraft);
    // Earlier candidates are never removed. With scores 5, 3, 7 the walk keeps 5 and 3 and refuses
    // 7, so the list can hold worse entries and the final sort is still needed. Once bestMatch is
    // true, a stand that does not match is refused, so bestMatch never turns false again within a
    // walk.
    if (score > search.bestScore || (!match && search.bestMatch)) {
        return;
    }
    search.candidates.push_back(SoftCandidate{stand.name, score, match});
    search.bestScore = score;
    search.bestMatch = match;
}

void lf_softFitCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (!stand.cargo && !stand.heli && stand.ramp == search.ramp) {
        lf_softConsider(search, stand, true);
    }
}

// The same stands as the fit rule, but with no fit check and every score 0.
void lf_softAnyCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (!stand.cargo && !stand.heli && stand.ramp == search.ramp) {
        lf_softConsider(search, stand, false);
    }
}

// Covers cargo stands that are not helicopter stands, and requires a fit.
void lf_softCargoFitCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (stand.cargo && !stand.heli) {
        lf_softConsider(search, stand, true);
    }
}

void lf_softCargoAnyCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (stand.cargo && !stand.heli) {
        lf_softConsider(search, stand, false);
    }
}

// Covers every stand except helicopter stands, cargo and ramp included.
void lf_softNonHeliFitCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (!stand.heli) {
        lf_softConsider(search, stand, true);
    }
}

void lf_softNonHeliAnyCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (!stand.heli) {
        lf_softConsider(search, stand, false);
    }
}

void lf_softHeliFitCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (stand.heli) {
        lf_softConsider(search, stand, true);
    }
}

// Covers every ramp stand, cargo and helicopter ones included.
void lf_softRampFitCandidate(SoftSearch& search, const ParkPosition& stand) {
    if (stand.ramp) {
        lf_softConsider(search, stand, true);
    }
}

// One walk over the stand table; true when it found candidates.
bool lf_softWalk(SoftSearch& search, SoftCandidateRule rule) {
    search.candidates.clear();
    search.bestScore = INT_MAX;
    search.bestMatch = false;
    for (const ParkPosition& stand : gf_parkAirportState().stands) {
        rule(search, stand);
    }
    return !search.candidates.empty();
}

// The any-size walk runs only when no stand on that side fits.
bool lf_softStandPass(SoftSearch& search, bool ramp) {
    search.ramp = ramp;
    return lf_softWalk(search, lf_softFitCandidate) || lf_softWalk(search, lf_softAnyCandidate);
}

bool lf_softHeliPass(SoftSearch& search) {
    if (lf_softWalk(search, lf_softHeliFitCandidate) ||
        lf_softWalk(search, lf_softRampFitCandidate)) {
        return true;
    }
    // When no helicopter or ramp stand is free and fitting, both walks run again. This time half
    // hours already used are ignored and every fitting stand scores 0.
    search.skipUsed = false;
    search.scored = false;
    return lf_softWalk(search, lf_softHeliFitCandidate) ||
           lf_softWalk(search, lf_softRampFitCandidate);
}

bool lf_softPasses(SoftSearch& search) {
    const LiveAircraft& aircraft = *search.aircraft;
    if (aircraft.category == AircraftCategory::rotorcraft) {
        return lf_softHeliPass(search);
    }
    if (aircraft.cargo) {
        return lf_softWalk(search, lf_softCargoFitCandidate) ||
               lf_softWalk(search, lf_softCargoAnyCandidate) ||
               lf_softWalk(search, lf_softNonHeliFitCandidate) ||
               lf_softWalk(search, lf_softNonHeliAnyCandidate);
    }
    // Light aircraft, business jets and private flights try only ramp stands, first fitting ones
    // and then any size. No non-ramp stand is tried for them.
    if (aircraft.category == AircraftCategory::light ||
        aircraft.category == AircraftCategory::buzjet || aircraft.airline == "PVT") {
        return lf_softStandPass(search, true);
    }
    // Airliners mostly stand at gates; in the United States ('K') always first.
    const bool gatesFirst =
        gf_parkAirportState().name.starts_with('K') || gf_trafficDraw(100) >= 10;
    // When gatesFirst is true the non-ramp stands are walked first, and the ramp stands only if
    // none is found.
    return lf_softStandPass(search, !gatesFirst) || lf_softStandPass(search, gatesFirst);
}

} // namespace

ParkPosition* gf_findSoftStand(DayHalfHour time, const LiveAircraft& aircraft, bool mayTryNext) {
    SoftSearch search;
    search.time = time;
    search.aircraft = &aircraft;
    if (!lf_softPasses(search)) {
        // Only at airports with 10 or fewer stands does a failed search retry once, at the next
        // half hour. Passing mayTryNext as false stops any further retry. Slot 47 of day d moves
        // to slot 0 of the day after d, and slot 12 moves to slot 13.
        if (mayTryNext && gf_parkAirportState().stands.size() <= 10) {
            const std::int32_t day = gf_weekdayOf(time);
            const std::int32_t slot = gf_halfHourOfPair(time);
            const DayHalfHour next = slot >= 47 ? gf_packDayHalfHour(gf_weekdayAfter(day), 0)
                                                : gf_packDayHalfHour(day, slot + 1);
            return gf_findSoftStand(next, aircraft, false);
        }
        return nullptr;
    }
    std::vector<SoftCandidate>& candidates = search.candidates;
    // The shuffle followed by a stable sort orders matching stands first and then by lower score.
    // Stands equal on both keep the shuffled order, so one of them is picked at random.
    if (candidates.size() > 1) {
        gf_trafficShuffle(candidates);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const SoftCandidate& a, const SoftCandidate& b) {
                             if (a.match != b.match) {
                                 return a.match;
                             }
                             return a.score < b.score;
                         });
    }
    return gf_findStandByName(candidates.front().standName);
}
