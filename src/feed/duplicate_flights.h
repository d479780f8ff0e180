#pragma once
// One record per flight in a batch of the service: two sources that disagree over one id would
// otherwise move its aircraft back and forth within one answer.
#include "core/flight_records.h"

#include <cstddef>
#include <vector>

namespace ksb {

// Keeps one record per flight id: the one with the newest stamp, on equal stamps the later one;
// the others are removed and the rest keep their order. Returns the number removed.
std::size_t gf_dropDuplicateFlights(std::vector<LiveFlight>& batch);

} // namespace ksb
