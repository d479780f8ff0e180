/*
 * Finds a free stand of the park airport for a standing flight. It prefers the nearest free stand
 * within reach that the flight's wing fits, or a too-small stand within 20 m, which is then
 * enlarged. Failing both, it takes a fitting stand within 85 m on which the flight was observed.
 * Helipads match rotorcraft only.
 */
#include "traffic/stands/free_stand.h"

#include "airports/airports.h"
#include "airports/park_airport_state.h"
#include "traffic/stands/stand_options.h"
#include "traffic/stands/stand_table.h"

namespace {

// Starting best distance, so no stand beyond 900 NM is picked even when maxNm is larger.
constexpr double kFreeStandNoneYetNm = 900.0;
constexpr double kFreeStandTooSmallReachNm = 20.0 / kMetresPerNM;
constexpr double kFreeStandObservationReachNm = 85.0 / kMetresPerNM;
// The enlarged stand keeps the wing 1 m beyond its radius.
constexpr double kFreeStandEnlargedOverhangNm = 1.0 / kMetresPerNM;

// The wing overhangs the stand by at most 1.8 m.
bool lf_freeStandFits(const ParkPosition& stand, const Flight& flight) {
    return gf_standRadiusScore(stand, flight.halfWingSpan).has_value();
}

} // namespace

namespace ksb {

ParkPosition* gf_findFreeStand(const Position& position, const Flight& flight, double maxNm,
                               bool allowByObservation) {
    const bool rotorcraft = flight.category == AircraftCategory::rotorcraft;
    ParkPosition* best = nullptr;
    double bestDistance = kFreeStandNoneYetNm;
    ParkPosition* tooSmall = nullptr;
    ParkPosition* observed = nullptr;
    double observedDistance = kFreeStandObservationReachNm;
    for (ParkPosition& stand : gf_parkAirportState().stands) {
        // Helipads are for rotorcraft only, and rotorcraft take only helipads.
        if (stand.occupied || stand.heli != rotorcraft) {
            continue;
        }
        const double distance = gf_distanceNM(position, Position{stand.latitude, stand.longitude});
        if (distance <= maxNm && distance < bestDistance) {
            if (lf_freeStandFits(stand, flight)) {
                best = &stand;
                bestDistance = distance;
                // Once a stand within maxNm is taken, observed stands are no longer sought; a best
                // stand wins over an observed one anyway.
                allowByObservation = false;
            } else if (distance <= kFreeStandTooSmallReachNm) {
                best = &stand;
                bestDistance = distance;
                allowByObservation = false;
                tooSmall = &stand;
            }
        } else if (allowByObservation && distance <= observedDistance &&
                   (observed == nullptr || distance < observedDistance) &&
                   lf_freeStandFits(stand, flight) &&
                   gf_findStandOption(stand.observations, flight.callsign, flight)) {
            observed = &stand;
            observedDistance = distance;
        }
    }
    ParkPosition* result = best != nullptr ? best : observed;
    // Enlarged only while the too-small stand is still the winner. Its radius becomes the half
    // span less 1 m, so a 20 m half span gives 19 m, in nautical miles.
    if (result != nullptr && result == tooSmall) {
        result->radius = flight.halfWingSpan - kFreeStandEnlargedOverhangNm;
        result->radiusChanged = true;
        gf_countLearnedUpdate();
    }
    return result;
}

} // namespace ksb
