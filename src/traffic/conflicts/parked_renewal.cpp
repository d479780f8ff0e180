// What the static-parking renewal takes from the parked live aircraft: the list of those that
// stay, and the release of those that have stood longest.
#include "traffic/conflicts/conflicts.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/parameters.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Without a feed sample at its stand for longer than this, a parked aircraft has left unseen.
constexpr std::int64_t kUnseenMinutes = 90;
// Heavy-category aircraft get this limit in place of kUnseenMinutes, twice as long before they
// count as gone.
constexpr std::int64_t kUnseenHeavyMinutes = 180;

} // namespace

namespace ksb {

// Rebuilds trafficState.parkedLive from the live aircraft parked in the simulator, releasing on
// the way those unseen past their limit, then orders the list by minutes ascending. The sort is
// stable, so equal minutes keep live-vector order.
void lf_collectParkedLive() {
    std::vector<ParkedLiveEntry>& list = trafficState.parkedLive;
    list.clear();
    const Clock::SteadyTime now = gf_clock().steadyNow();
    for (LiveAircraft& aircraft : trafficState.live) {
        if (!aircraft.parkedInSimulator()) {
            continue;
        }
        // A stand already checked enters with 0 minutes, so it sorts first and is never released
        // here.
        if (aircraft.standChecked) {
            list.push_back(ParkedLiveEntry{aircraft.callsign, aircraft.standId, 0});
            continue;
        }
        // Example: 100 minutes at the stand is over the 90 of a non-heavy aircraft, which is
        // released; a heavy one stays listed with 100.
        const std::int64_t minutes =
            std::chrono::duration_cast<std::chrono::minutes>(now - aircraft.atStandSince).count();
        const std::int64_t limit =
            aircraft.category == AircraftCategory::heavy ? kUnseenHeavyMinutes : kUnseenMinutes;
        // With INITIAL_LOAD_ONLY set nothing is released, and aircraft over their limit stay in
        // the list with their real minutes.
        if (!INITIAL_LOAD_ONLY.value() && minutes > limit) {
            // The released aircraft is left out of the list.
            trafficState.linkServices.releaseAiAircraft(aircraft);
            continue;
        }
        list.push_back(ParkedLiveEntry{aircraft.callsign, aircraft.standId,
                                       static_cast<std::int32_t>(minutes)});
    }
    std::stable_sort(
        list.begin(), list.end(),
        [](const ParkedLiveEntry& a, const ParkedLiveEntry& b) { return a.minutes < b.minutes; });
}

// Releases the aircraft only when it is parked in the simulator and its flight key is among
// `keys`; the result tells whether it was released.
bool lf_removeListedParked(const std::vector<std::uint32_t>& keys, LiveAircraft& aircraft) {
    if (!aircraft.parkedInSimulator() ||
        std::find(keys.begin(), keys.end(), aircraft.flightKey) == keys.end()) {
        return false;
    }
    if (LOG.value()) {
        gf_log(fmt::format("live parked {} at {} removed", aircraft.describe(),
                           gf_standLogName(aircraft.standId)));
    }
    trafficState.linkServices.releaseAiAircraft(aircraft);
    return true;
}

// Releases up to n aircraft that have stood longest, taking their keys from lf_listParkedLive,
// which orders longest first. Example: minutes {k1: 30, k2: 120, k3: 60} with n = 2 gives keys k2
// and k3.
void lf_removeLongestParked(int n) {
    if (n <= 0) {
        return;
    }
    std::vector<ParkedMinutes> parked;
    lf_listParkedLive(parked);
    std::vector<std::uint32_t> keys;
    // Fewer parked aircraft than n releases all of them; n <= 0 has already returned.
    const std::size_t count = std::min(parked.size(), static_cast<std::size_t>(n));
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys.push_back(parked[i].flightKey);
    }
    // Every live record is checked against the key list, so each chosen key is released wherever
    // its record lies.
    for (LiveAircraft& aircraft : trafficState.live) {
        lf_removeListedParked(keys, aircraft);
    }
}

} // namespace ksb
