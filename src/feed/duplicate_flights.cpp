/*
 * Removes the extra records of each flight id in two passes: the first marks the losers, the
 * second compacts the survivors in their order.
 */
#include "feed/duplicate_flights.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ksb {

std::size_t gf_dropDuplicateFlights(std::vector<LiveFlight>& batch) {
    // Per flight key: the index of the record that stays.
    std::unordered_map<std::uint32_t, std::size_t> kept;
    kept.reserve(batch.size());
    std::vector<char> dropped(batch.size(), 0);
    std::size_t count = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // For stamps A:5, B, A:7 the second A finds index 0 kept; 5 > 7 is false, so index 0 is
        // dropped and index 2 kept, leaving B, A:7.
        const auto [it, first] = kept.try_emplace(batch[i].flightId, i);
        if (first) {
            continue;
        }
        ++count;
        // On equal stamps the later record in the batch wins.
        if (batch[it->second].timeStamp > batch[i].timeStamp) {
            dropped[i] = 1;
        } else {
            dropped[it->second] = 1;
            it->second = i;
        }
    }
    // With no duplicates the batch is left untouched.
    if (count > 0) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!dropped[i]) {
                if (out != i) {
                    batch[out] = std::move(batch[i]);
                }
                ++out;
            }
        }
        batch.resize(out);
    }
    return count;
}

} // namespace ksb
