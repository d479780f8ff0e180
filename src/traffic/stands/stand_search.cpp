/*
 * Plans learned aircraft onto free stands of the park airport and answers whether an airline and
 * type used a stand recently. lf_searchStands keeps a stand's options that count, match the day
 * and slot, and fit beside static neighbours. Among several it prefers one whose leaving static
 * aircraft already stands there (lf_keptStatic), otherwise it shuffles and takes the first. An
 * option whose aircraft lf_shownElsewhere finds elsewhere is excluded and the stand stays empty. A
 * planned stand is marked taken, so its neighbours later in table order are skipped in the same
 * pass. lf_sameTypeOnStandRecently tests today's slots with testRange and passes the leftover
 * carry to the previous day from slot 47 down.
 */
#include "traffic/stands/stand_search.h"

#include "airports/park_airport_state.h"
#include "catalogue/catalogue.h"
#include "core/checked_lookup.h"
#include "core/flight_text.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/strings.h"
#include "traffic/stands/stand_options.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_draw.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace {

// An option numbered 0, or one that lf_searchStands has excluded after passing it over, takes part
// in no search.
bool lf_counts(const StandObservation& option) {
    return option.sequenceNumber != 0 && !option.excluded;
}

// An empty text never equals anything.
bool lf_sameText(std::string_view a, std::string_view b) {
    return !a.empty() && a == b;
}

// A static aircraft's callsign is the option's text followed by '*'.
bool lf_starredText(std::string_view text, std::string_view staticCallsign) {
    return !text.empty() && gf_equalsWithStar(text, staticCallsign);
}

// The option belongs to the static aircraft when either of its two callsigns, followed by '*',
// gives the static callsign.
bool lf_starredOption(const StandObservation& option, std::string_view staticCallsign) {
    return lf_starredText(option.callsign, staticCallsign) ||
           lf_starredText(option.coupledCallsign, staticCallsign);
}

// Returns the first option with the number, or nullptr. The callers here pass numbers taken from
// this stand's own options and dereference the result unchecked.
StandObservation* lf_optionNumbered(ParkPosition& stand, std::uint32_t number) {
    for (StandObservation& option : stand.observations) {
        if (option.sequenceNumber == number) {
            return &option;
        }
    }
    return nullptr;
}

// A static aircraft on an adjacent stand would stand in the way of the option's aircraft.
bool lf_neighbourTooClose(const ParkPosition& stand, const StandObservation& option) {
    // For each adjacent id, only the first static aircraft in the simulator on that stand is
    // tested. The distance between the two stand points must be at least the sum of the two types'
    // wingspans.
    for (const std::uint32_t adjacentId : stand.adjacentStandIds) {
        const auto onStand = std::find_if(
            trafficState.statics.begin(), trafficState.statics.end(), [&](const AiAircraft& a) {
                return a.state == LiveState::inSimulator && a.standId == adjacentId;
            });
        if (onStand == trafficState.statics.end()) {
            continue;
        }
        const double distance =
            gf_distanceNM(Position{stand.latitude, stand.longitude},
                          Position{onStand->standLatitude, onStand->standLongitude});
        if (distance < gf_wingspanOfType(option.type) + gf_wingspanOfType(onStand->type)) {
            return true;
        }
    }
    return false;
}

// The number of the candidate whose aircraft stands on the stand already as a static aircraft
// that is to leave; 0 for none.
std::uint32_t lf_keptStatic(ParkPosition& stand, const std::vector<std::uint32_t>& candidates) {
    // Candidates are tried in their given order. The first whose option shows a static aircraft on
    // this stand that does not stay, is requested or in the simulator, and has the same airline,
    // type and starred callsign wins.
    for (const std::uint32_t number : candidates) {
        const StandObservation* option = lf_optionNumbered(stand, number);
        for (const AiAircraft& parked : trafficState.statics) {
            if (parked.standId == stand.standId && !parked.stays &&
                (parked.state == LiveState::creationRequested ||
                 parked.state == LiveState::inSimulator) &&
                gf_sameAirlineAndType(parked, *option) &&
                lf_starredOption(*option, parked.callsign)) {
                return number;
            }
        }
    }
    return 0;
}

// A callsign counts as seen live either as it is or with a trailing '_' appended.
bool lf_seenLive(std::string_view callsign) {
    return !callsign.empty() && (trafficState.seenCallsigns.contains(std::string(callsign)) ||
                                 trafficState.seenCallsigns.contains(std::string(callsign) + "_"));
}

// Empty texts never match, so an option without a registration can only be caught by its
// callsigns.
bool lf_shownElsewhere(const ParkPosition& stand, const StandObservation& option,
                       const std::vector<LearnedCandidate>& chosen) {
    for (const LearnedCandidate& candidate : chosen) {
        if (lf_sameText(option.registration, candidate.registration)) {
            return true;
        }
    }
    if (lf_seenLive(option.callsign) || lf_seenLive(option.coupledCallsign)) {
        return true;
    }
    for (const StandToFill& entry : trafficState.standsToFill) {
        if (lf_sameText(option.callsign, entry.callsign) ||
            lf_sameText(option.coupledCallsign, entry.callsign) ||
            lf_sameText(option.registration, entry.registration)) {
            return true;
        }
    }
    for (const ksb::ParkedLiveEntry& parked : trafficState.parkedLive) {
        if (lf_sameText(option.callsign, parked.callsign) ||
            lf_sameText(option.coupledCallsign, parked.callsign)) {
            return true;
        }
    }
    // One standing on this very stand is the option's aircraft where the plan wants it: the
    // renewal keeps it, where excluding it would remove every aircraft that stays.
    for (const AiAircraft& parked : trafficState.statics) {
        if (parked.state == LiveState::inSimulator && parked.stays &&
            parked.standId != stand.standId &&
            (lf_starredOption(option, parked.callsign) ||
             lf_sameText(option.registration, parked.registration))) {
            return true;
        }
    }
    return false;
}

// Whether the option's aircraft is still there in the half hour after the time.
bool lf_optionStays(const ParkPosition& stand, const StandObservation& option, DayHalfHour time) {
    // An option without a coupled callsign is taken as staying.
    if (option.coupledCallsign.empty()) {
        return true;
    }
    const std::int32_t slot = gf_halfHourOfPair(time);
    // Slot 20 tests bit 21 of the same option. Slot 47 looks instead at bit 0 of a counting option
    // for the next weekday with the same airline and type.
    if (slot < 47) {
        return gf_bitTest(option.halfHours, static_cast<std::size_t>(slot + 1));
    }
    const std::int32_t nextDay = gf_weekdayAfter(gf_weekdayOf(time));
    return std::any_of(stand.observations.begin(), stand.observations.end(),
                       [&](const StandObservation& next) {
                           return lf_counts(next) && next.day == nextDay &&
                                  gf_sameAirlineAndType(next, option) && next.halfHours.test(0);
                       });
}

} // namespace

void lf_searchStands(DayHalfHour time, bool soft, int offset, std::vector<LearnedCandidate>& plan,
                     const std::vector<LearnedCandidate>& chosen) {
    try {
        std::int32_t day = gf_weekdayOf(time);
        // The offset counts back from the time's slot and wraps into the previous day. For
        // example, slot 3 with offset 5 gives -2, which becomes slot 46 of the day before.
        std::int32_t slot = gf_halfHourOfPair(time) - offset;
        if (slot < 0) {
            slot += 48;
            day = gf_weekdayBefore(day);
        }
        std::vector<std::uint32_t> candidates;
        for (ParkPosition& stand : gf_parkAirportState().stands) {
            // Stands planned earlier in this pass, or next to one, are skipped along with blocked
            // stands and helicopter stands when HELICOPTERS is off.
            if (stand.blocked || stand.taken || stand.adjacentTaken ||
                (stand.heli && !HELICOPTERS.value())) {
                continue;
            }
            candidates.clear();
            for (const StandObservation& option : stand.observations) {
                // With WEEK on, the option's day is ignored and only its slot bit must be set.
                if (lf_counts(option) && option.soft == soft &&
                    (WEEK.value() || option.day == day) &&
                    gf_bitTest(option.halfHours, static_cast<std::size_t>(slot)) &&
                    !lf_neighbourTooClose(stand, option)) {
                    candidates.push_back(option.sequenceNumber);
                }
            }
            if (candidates.empty()) {
                continue;
            }
            // lf_keptStatic runs only when there is a choice. A single candidate is taken
            // directly, as is the shuffled first when no static aircraft is kept.
            std::uint32_t number = candidates.size() > 1 ? lf_keptStatic(stand, candidates) : 0;
            if (number == 0) {
                gf_trafficShuffle(candidates);
                number = candidates[0];
            }
            StandObservation& option = *lf_optionNumbered(stand, number);
            // The rejected option is excluded for later searches, and no other candidate is tried:
            // the stand gets nothing in this pass.
            if (lf_shownElsewhere(stand, option, chosen)) {
                option.excluded = true;
                continue;
            }
            // The fit recorded is the offset searched, and stays is worked out for the time
            // itself, not for the shifted slot.
            plan.push_back(LearnedCandidate{
                option.airline, option.type, stand.standId, offset, option.registration,
                option.callsign, option.coupledCallsign, lf_optionStays(stand, option, time)});
            gf_markStandTaken(stand);
        }
    } catch (const std::exception& e) {
        gf_log(fmt::format("exception in lf_searchStands, day: {}, offset {}: {}",
                           gf_weekdayOf(time), offset, e.what()));
    }
}

bool lf_sameTypeOnStandRecently(DayHalfHour time, std::uint32_t standId, std::string_view airline,
                                std::string_view type) {
    const ParkPosition* stand = gf_findStandById(standId);
    if (stand == nullptr) {
        return false;
    }
    // A record holding only airline and type, so gf_sameAirlineAndType can compare it with an
    // option.
    const struct { std::string_view airline, type; } record{airline, type};
    const std::int32_t day = gf_weekdayOf(time);
    // The range looked back is the larger of the real and soft fit offsets, clamped to 0..47.
    const int range =
        std::clamp(std::max(trafficState.realFitOffset, trafficState.softFitOffset), 0, 47);
    // The carry keeps the largest leftover over all of today's matching options. It becomes the
    // count of slots tested on the previous day from slot 47 down.
    int carry = -1;
    for (const StandObservation& option : stand->observations) {
        if (lf_counts(option) && gf_sameAirlineAndType(option, record) && option.day == day) {
            int optionCarry = -1;
            if (testRange(option, gf_halfHourOfPair(time), range, optionCarry)) {
                return true;
            }
            carry = std::max(carry, optionCarry);
        }
    }
    // The carry stays -1 when no option of the day matched, or when none reached below slot 0.
    if (carry < 0) {
        return false;
    }
    const std::int32_t dayBefore = gf_weekdayBefore(day);
    for (const StandObservation& option : stand->observations) {
        int ignored = -1;
        if (lf_counts(option) && gf_sameAirlineAndType(option, record) && option.day == dayBefore &&
            testRange(option, 47, carry, ignored)) {
            return true;
        }
    }
    return false;
}
