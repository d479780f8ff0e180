/*
 * Frees the reserved stand named in trafficState.reservedStand by releasing an aircraft in the
 * simulator on it; static parked aircraft are checked before live ones, and an empty or unknown
 * name does nothing.
 */
#include "traffic/stands/reserved_stand.h"

#include "traffic/stands/stand_table.h"
#include "traffic/traffic_state.h"

#include <cstdint>

namespace ksb {

void gf_clearReservedStand() {
    const std::string& name = trafficState.reservedStand;
    const ParkPosition* stand = name.empty() ? nullptr : gf_findStandByName(name);
    const std::uint32_t standId = stand == nullptr ? 0 : stand->standId;
    if (standId == 0) {
        return;
    }
    for (AiAircraft& parked : trafficState.statics) {
        if (parked.state == LiveState::inSimulator && parked.standId == standId) {
            trafficState.linkServices.releaseAiAircraft(parked);
            // Only the first aircraft found is released.
            return;
        }
    }
    for (LiveAircraft& aircraft : trafficState.live) {
        if (aircraft.parkedInSimulator() && aircraft.standId == standId) {
            trafficState.linkServices.releaseAiAircraft(aircraft);
            return;
        }
    }
}

} // namespace ksb
