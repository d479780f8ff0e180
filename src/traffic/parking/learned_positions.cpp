// The learned aircraft planned on the stands: observations of this weekday and half hour first,
// widening half an hour at a time; real ones before soft ones.
#include "traffic/parking/static_plan.h"

#include "airports/park_airport_state.h"
#include "core/log.h"
#include "core/parameters.h"
#include "core/strings.h"
#include "traffic/traffic_draw.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

// lf_positionFit measures its progress by this count of taken stands, not by the number of
// candidates.
std::int64_t lf_learnedTakenStands() {
    const std::vector<ParkPosition>& stands = gf_parkAirportState().stands;
    return static_cast<std::int64_t>(
        std::count_if(stands.begin(), stands.end(), [](const ParkPosition& s) { return s.taken; }));
}

// Turns half-hour offsets into hours, plus half an hour: 0 gives 0.5 and 3 gives 2.
std::string lf_learnedHoursText(std::int64_t halfHours) {
    return gf_numberText(static_cast<float>(halfHours) * 0.5F + 0.5F);
}

// Moves all of from onto the end of to and leaves from empty for the next offset.
void lf_learnedAppend(std::vector<LearnedCandidate>& to, std::vector<LearnedCandidate>& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}

// After a pass that reached the wanted count: the last offset's candidates give way at random
// when the earlier ones already exceed the need, then the accepted ones are cut from the end.
void lf_learnedTrim(std::int64_t wanted, std::int64_t have, std::vector<LearnedCandidate>& offset,
                    std::vector<LearnedCandidate>& accepted) {
    // excess = accepted + have − wanted. Example: wanted 10, have 4 and 8 accepted give 2 to drop
    // at random from the last offset.
    const std::int64_t excess = static_cast<std::int64_t>(accepted.size()) - wanted + have;
    if (excess >= 1 && !offset.empty()) {
        ksb::lf_dropRandomCandidates(excess, offset);
    }
    lf_learnedAppend(accepted, offset);
    // After the merge, accepted is cut from its end until accepted plus have no longer exceed
    // wanted.
    while (static_cast<std::int64_t>(accepted.size()) - wanted + have >= 1 && !accepted.empty()) {
        accepted.pop_back();
    }
}

} // namespace

namespace ksb {

// Shuffles and then truncates, so the dropped candidates are random. n is clamped to 0..size, so a
// negative n drops none and a large n empties the list.
void lf_dropRandomCandidates(std::int64_t n, std::vector<LearnedCandidate>& candidates) {
    gf_trafficShuffle(candidates);
    const auto drop = static_cast<std::size_t>(
        std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(candidates.size())));
    candidates.resize(candidates.size() - drop);
}

bool lf_positionFit(DayHalfHour time, bool soft, std::int64_t wanted,
                    std::vector<LearnedCandidate>& offsetCandidates,
                    std::vector<LearnedCandidate>& acceptedCandidates) {
    const std::int64_t before = lf_learnedTakenStands();
    const int maxFit = MAX_FIT.value();
    bool reached = false;
    int offset = 0;
    // Widens the search one half-hour offset at a time until the taken stands reach wanted or
    // offset MAX_FIT has been searched. offset is left at the last offset searched.
    for (;; ++offset) {
        lf_searchStands(time, soft, offset, offsetCandidates, acceptedCandidates);
        // Once the count is reached, this offset's candidates stay in offsetCandidates for
        // lf_learnedTrim to thin.
        if (wanted <= lf_learnedTakenStands()) {
            reached = true;
            break;
        }
        lf_learnedAppend(acceptedCandidates, offsetCandidates);
        if (offset >= maxFit) {
            break;
        }
    }
    const std::int64_t added = lf_learnedTakenStands() - before;
    if (added >= 1) {
        const std::string scope =
            WEEK.value() ? std::string(", week") : fmt::format(", day {}", gf_weekdayOf(time));
        const int slot = gf_halfHourOfPair(time);
        gf_log(fmt::format("{} {} position{} found, Max fit={} hours{}{}", added,
                           soft ? "soft" : "real", added > 1 ? "s" : "",
                           lf_learnedHoursText(maxFit), scope,
                           fmt::format(", hh:{} or {} hrs fit: {} hour", slot,
                                       lf_learnedHoursText(slot), lf_learnedHoursText(offset))));
    }
    // A real pass resets the soft offset to -1; a soft pass records its own offset.
    if (soft) {
        trafficState.softFitOffset = offset;
    } else {
        trafficState.realFitOffset = offset;
        trafficState.softFitOffset = -1;
    }
    return reached;
}

void lf_collectLearnedPositions(DayHalfHour time, std::int64_t wanted, std::int64_t have) {
    std::vector<LearnedCandidate>& accepted = trafficState.acceptedCandidates;
    std::vector<LearnedCandidate>& offset = trafficState.offsetCandidates;
    accepted.clear();
    offset.clear();
    // Real positions come first. Soft ones are searched only when the count is still short and
    // PARK_SOFT or PARK_FAKE is set.
    if (lf_positionFit(time, false, wanted, offset, accepted)) {
        lf_learnedTrim(wanted, have, offset, accepted);
    }
    if (static_cast<std::int64_t>(accepted.size()) + have < wanted &&
        (PARK_SOFT.value() || PARK_FAKE.value())) {
        if (lf_positionFit(time, true, wanted, offset, accepted)) {
            lf_learnedTrim(wanted, have, offset, accepted);
        }
    }
    // Each accepted candidate becomes a stand to fill. Its strings are moved out, which is why
    // accepted is cleared afterwards.
    for (LearnedCandidate& candidate : accepted) {
        trafficState.standsToFill.push_back(StandToFill{
            0, candidate.fit, std::move(candidate.airline), std::move(candidate.type),
            candidate.standId, std::move(candidate.callsign), std::move(candidate.coupledCallsign),
            std::move(candidate.registration), false, candidate.stays});
    }
    accepted.clear();
}

} // namespace ksb
