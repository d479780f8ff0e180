// The first static-parking plan for a park airport just loaded.
#include "traffic/parking/static_parking.h"

#include "airports/park_airport_state.h"
#include "core/log.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/parking_controls.h"
#include "core/strings.h"
#include "traffic/records/new_flight.h"
#include "traffic/parking/static_plan.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace ksb {

// Builds the list of stands to fill with static parked aircraft. Stands from the park-traffic
// service come first, learned positions top the list up to the wanted count, and the stands named
// in the adjustments then lose their standing statics. The function ends with the controls locked
// when at least one stand was found, and unlocked when none was.
void gf_calculateStaticParking() {
    const DayHalfHour time = lf_logTimeFrame();
    gf_showMessage(
        "Making changes to airport parking parameters is disabled while static parking takes "
        "place ...",
        false);
    lf_startStaticPlan();

    // Read once, so the trimming branch and the closing log both follow the same setting.
    const bool onlyParkTraffic = RT_PARKTRAFFIC_ONLY.value();
    lf_enableParkingControls();
    // Without a login the service would refuse the request; the learned part still runs.
    if (trafficState.feedServices.loggedIn()) {
        if (const std::optional<std::vector<ParkedFlight>> parked =
                trafficState.feedServices.parkedTraffic()) {
            lf_placeParkedFlights(*parked);
            lf_keepPlannedParkTraffic();
        }
    }
    if (!onlyParkTraffic) {
        // Every entry already in the list at this point is counted as coming from park traffic.
        const std::size_t fromParkTraffic = trafficState.standsToFill.size();
        gf_log(fmt::format("{} parking position{} from PT", fromParkTraffic,
                           gf_pluralSuffix(fromParkTraffic)));
        // Signed, so that a surplus shows as a negative gap. For example, wanted 5 and have 8
        // gives -3: no learned positions are collected, and the loop below pops 3 entries.
        const auto have = static_cast<std::int64_t>(fromParkTraffic);
        const std::int64_t wanted = gf_wantedStaticCount();
        if (wanted - have > 0) {
            lf_collectLearnedPositions(time, wanted, have);
        }
        // The trim drops entries from the back, so it keeps whatever this unreversed sort puts at
        // the front.
        lf_sortStandsToFill(false);
        while (static_cast<std::int64_t>(trafficState.standsToFill.size()) > wanted) {
            trafficState.standsToFill.pop_back();
        }
    } else {
        lf_sortStandsToFill(true);
    }
    lf_applyStaticRemovals();

    const std::size_t count = trafficState.standsToFill.size();
    const std::size_t stands = gf_parkAirportState().stands.size();
    // The zero check keeps a park airport without stands from dividing by zero. lround rounds
    // halves away from zero, so 1 of 8 stands gives 12.5, which reports as 13.
    const long percent =
        stands == 0 ? 0
                    : std::lround(static_cast<double>(count) * 100.0 / static_cast<double>(stands));
    // The count is taken after the removals and the trim, so it is the final number of stands to
    // fill.
    if (count < 1) {
        gf_log("no parking positions found");
        trafficState.linkServices.unlockControls();
        return;
    }
    if (onlyParkTraffic) {
        gf_log(fmt::format("{} positions from RT parktraffic only\n", count));
    } else {
        // Max fit in hours is MAX_FIT x 0.5 + 0.5, so a MAX_FIT of 5 shows as 3 hours.
        gf_log(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", count,
                           percent, parking_percentage.value(),
                           gf_numberText(static_cast<float>(MAX_FIT.value()) * 0.5F + 0.5F)));
    }
    // The best fit ends at the back, where the creation takes entries from.
    lf_sortStandsToFill(true);
    // Reached only with at least one stand; the empty case unlocks instead and returns early.
    trafficState.linkServices.lockControls();
}

} // namespace ksb
