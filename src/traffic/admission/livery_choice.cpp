/*
 * Gives a flight a livery title. It reuses the title cached for the flight key unless that title
 * is now refused; otherwise it asks the matcher and caches what the matcher chose.
 */
#include "traffic/admission/admission.h"

#include "catalogue/catalogue.h"
#include "core/log.h"
#include "core/parameters.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

namespace ksb {

bool lf_chooseLivery(LiveAircraft& aircraft) {
    // A title that is already set is kept as it is, and the cache is neither read nor written.
    if (!aircraft.liveryTitle.empty()) {
        return true;
    }
    auto& cache = trafficState.liveryCache;
    const auto cached = cache.find(aircraft.flightKey);
    if (cached != cache.end()) {
        if (!gf_isRefusedTitle(cached->second)) {
            aircraft.liveryTitle = cached->second;
            aircraft.fsltlModel = gf_isFsltlTitle(aircraft.liveryTitle);
            // A re-creation is not logged again.
            if (LOG.value() && !aircraft.hasRecreationHeading) {
                gf_log(
                    fmt::format("          {} =c= {}", aircraft.describe(), aircraft.liveryTitle));
            }
            return true;
        }
        // The simulator could not create it; the matcher chooses another.
        cache.erase(cached);
    }
    gf_matchLiveFlightLivery(aircraft);
    if (aircraft.liveryTitle.empty()) {
        return false;
    }
    // Only a non-empty title is cached, so a flight without a match finds no cache entry the next
    // time it is admitted.
    cache.insert_or_assign(aircraft.flightKey, aircraft.liveryTitle);
    return true;
}

} // namespace ksb
