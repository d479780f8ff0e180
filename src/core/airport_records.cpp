/*
 * Builds and refills stands. The constructor delegates to reset, so both paths set the same
 * fields, and reset reuses storage the stand already holds. lf_freshSearchMap keeps a search map
 * that is still in its constructed state and replaces any other with a fresh copy.
 */
#include "core/airport_records.h"

#include "core/geodesy.h"

ParkPosition::ParkPosition(std::vector<StandObservation>&& observations, std::string&& name,
                           double latitude, double longitude, double headingRad,
                           double radiusMetres, bool cargo, bool ramp, bool heli) {
    reset(std::move(observations), std::move(name), latitude, longitude, headingRad, radiusMetres,
          cargo, ramp, heli);
}

namespace {

// Empty with the constructed room; a map that held keys or was moved from is made anew.
void lf_freshSearchMap(StandSearchMap& map) {
    // The constructed bucket count is taken once from a fresh map. An empty map with that bucket
    // count and load factor 1.0 keeps its buckets; one that held keys or was moved from is
    // replaced.
    static const std::size_t constructedBuckets = gf_newStandSearchMap().bucket_count();
    if (!map.empty() || map.bucket_count() != constructedBuckets || map.max_load_factor() != 1.0f) {
        map = gf_newStandSearchMap();
    }
}

} // namespace

void ParkPosition::reset(std::vector<StandObservation>&& newObservations, std::string&& newName,
                         double newLatitude, double newLongitude, double headingRad,
                         double radiusMetres, bool newCargo, bool newRamp, bool newHeli) {
    observations = std::move(newObservations);
    lf_freshSearchMap(realSearchMap);
    lf_freshSearchMap(softSearchMap);
    name = std::move(newName);
    adjacentStandIds.clear();
    // clear keeps the vector's capacity, and reserve guarantees room for 8 ids.
    adjacentStandIds.reserve(8);
    latitude = newLatitude;
    longitude = newLongitude;
    heading = headingRad;
    // Stored in nautical miles, converted from metres with kNMPerMetre.
    radius = radiusMetres * kNMPerMetre;
    standId = 0;
    manual = radiusChanged = cargoChanged = relettered = false;
    taken = occupied = blocked = adjacentTaken = false;
    cargo = newCargo;
    ramp = newRamp;
    heli = newHeli;
}
