// What the first calculation of the static parking and its renewal share: the time frame, the
// fresh start of the plan with the user's stands blocked, the time comparison and the sort.
#include "traffic/parking/static_plan.h"

#include "airports/park_airport_state.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/sim_session_state.h"
#include "core/strings.h"
#include "core/time_text.h"
#include "traffic/records/seen_flights.h"
#include "traffic/stands/stand_name_at.h"
#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace ksb {

// The hour logged is the half hour × 0.5 + 0.5: a value of 3 logs 2 hours.
DayHalfHour lf_logTimeFrame() {
    const DayHalfHour now = dayHalfHourNow.load();
    const int weekday = gf_weekdayOf(now);
    gf_log(fmt::format("\n{} (utc) It is day {} ({}), {} hours", gf_logTimeStamp(), weekday,
                       gf_dayName(weekday),
                       gf_numberText(static_cast<float>(gf_halfHourOfPair(now)) * 0.5F + 0.5F)));
    return now;
}

void lf_blockUserStands() {
    const std::string& reserved = trafficState.reservedStand;
    if (!reserved.empty()) {
        if (ParkPosition* stand = gf_findStandByName(reserved)) {
            stand->blocked = true;
        }
    }
    const UserAircraftState user = gf_userState();
    const std::string under = lf_standNameAt(user.latitude, user.longitude);
    // When both names are equal the reserved stand is already blocked, so the second lookup is
    // skipped.
    if (!under.empty() && under != reserved) {
        if (ParkPosition* stand = gf_findStandByName(under)) {
            stand->blocked = true;
        }
    }
}

// The fits are set to −1, which no average reaches, so lf_showFit sees a change on the next show,
// writes the new value and invalidates the region.
void lf_startStaticPlan() {
    mainWindow.staticAverageFit = -1.0F;
    mainWindow.liveParkedAverageFit = -1.0F;
    mainWindow.staticParkingRunning = false;
    gf_invalidate(kStatisticsRegion);
    trafficState.standsToFill.clear();
    trafficState.parkedLive.clear();
    trafficState.stayers.clear();
    trafficState.adjustments.clear();
    gf_clearStaticLists();
    for (ParkPosition& stand : gf_parkAirportState().stands) {
        stand.taken = false;
        stand.blocked = false;
        stand.adjacentTaken = false;
    }
    // Runs after the marks are cleared; run earlier, its blocks would be wiped.
    lf_blockUserStands();
}

// Example: since 2 half hours ago and other 5 half hours ago gives true; equal times also give
// true.
bool lf_sameTimeOrLater(DayHalfHour since, DayHalfHour other, DayHalfHour now) {
    return gf_halfHoursElapsed(since, now) <= gf_halfHoursElapsed(other, now);
}

// gf_createStaticParked takes entries from the back, so the descending sort creates the smallest
// keys first, while the ascending sort puts the largest keys at the back for lf_adjustTrim to pop
// first.
void lf_sortStandsToFill(bool descending) {
    std::vector<StandToFill>& list = trafficState.standsToFill;
    if (descending) {
        std::stable_sort(list.begin(), list.end(), [](const StandToFill& a, const StandToFill& b) {
            return a.sortKey > b.sortKey;
        });
    } else {
        std::stable_sort(list.begin(), list.end(), [](const StandToFill& a, const StandToFill& b) {
            return a.sortKey < b.sortKey;
        });
    }
}

} // namespace ksb
