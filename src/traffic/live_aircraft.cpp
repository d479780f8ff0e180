/*
 * Seeds a new live aircraft's sample queue and last accepted feed record from its first position.
 */
#include "traffic/live_aircraft.h"

LiveAircraft::LiveAircraft(const PositionSample& first, const Flight& flight, double stamp)
    : AiAircraft{flight}, lastFeedTimeStamp(stamp), lastFeedLatitude(first.latitude),
      lastFeedLongitude(first.longitude) {
    samples.push_back(first);
}
