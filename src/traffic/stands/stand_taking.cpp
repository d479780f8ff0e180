/*
 * Decides whether a stand is held back for the user, by reserved name or by the user's last
 * reported position. It also copies a stand's position, heading, id and cargo flag onto an
 * aircraft taking it.
 */
#include "traffic/stands/stand_taking.h"

#include "traffic/traffic.h"
#include "traffic/traffic_state.h"

#include <string>

namespace ksb {
namespace {

// Names compare only when both are known.
bool lf_sameStandName(const std::string& standName, const std::string& other) {
    return !other.empty() && other == standName;
}

} // namespace

bool lf_standKeptForUser(const ParkPosition& stand) {
    if (lf_sameStandName(stand.name, trafficState.reservedStand)) {
        return true;
    }
    // The user's stand name is looked up again from the last reported position on every call.
    const UserAircraftState user = trafficState.linkServices.lastUserState();
    return lf_sameStandName(stand.name, gf_standNameAt(user.latitude, user.longitude));
}

void lf_takeStand(LiveAircraft& aircraft, const ParkPosition& stand) {
    aircraft.standLatitude = stand.latitude;
    aircraft.standLongitude = stand.longitude;
    aircraft.standHeading = stand.heading;
    aircraft.standId = stand.standId;
    aircraft.standCargo = stand.cargo;
    // Clearing this starts a new stay on the stand.
    aircraft.departedFromStand = false;
}

} // namespace ksb
