/*
 * Empties the engine's seen callsign and flight-id lists, then refills them from the feed's
 * collected flights.
 */
#include "traffic/records/seen_flights.h"

#include "traffic/traffic_state.h"

void gf_clearStaticLists() {
    trafficState.seenCallsigns.clear();
    trafficState.seenFlightIds.clear();
    trafficState.feedServices.takeSeenFlights(trafficState.seenCallsigns,
                                              trafficState.seenFlightIds);
}
