// Loading the chosen park airport, settling the user's reserved stand on it, and starting the
// static parking and its renewal.
#include "traffic/parking/park_airports.h"

#include "airports/airports.h"
#include "airports/park_airport_state.h"
#include "core/controls.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/run_values.h"
#include "core/sim_session_state.h"
#include "traffic/stands/reserved_stand.h"
#include "traffic/stands/stand_name_at.h"
#include "traffic/stands/stand_table.h"
#include "traffic/parking/static_parking.h"
#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <filesystem>
#include <list>
#include <string>

namespace {

// An airport that learned this well from real parking needs no inferred parking.
constexpr std::int32_t kRealQualityForNoSoft = 45;
// Real quality alone is not enough: the loaded airport also needs at least this many stands before
// inferred parking is switched off.
constexpr std::size_t kStandsForNoSoft = 20;

// Only a load without error, with real quality at least 45 and 20 or more stands, forbids soft
// learning. In that case a checked LEARN_SOFT box is also unchecked and disabled, and
// parkSettingsChanged is raised. Every other case, a failed load included, allows soft learning
// again and re-enables the control. Example: quality 50 with 19 stands still allows it.
void lf_settleSoftLearning(bool loaded) {
    const ksb::ParkAirportState& park = gf_parkAirportState();
    if (loaded && park.qualityFactors.real >= kRealQualityForNoSoft &&
        park.stands.size() >= kStandsForNoSoft) {
        trafficState.softLearningAllowed = false;
        if (LEARN_SOFT.value()) {
            lf_setCheckBox(LEARN_SOFT, false);
            gf_enableControl(LEARN_SOFT.commandId(), false);
            parkSettingsChanged = true;
        }
        return;
    }
    trafficState.softLearningAllowed = true;
    gf_enableControl(LEARN_SOFT.commandId(), true);
}

// The stand the user stands still on becomes the park airport's recorded stand. The airport's
// own record moves to the front rather than gaining a second one, whose empty stand would wipe
// the recorded one.
void lf_recordUserStand() {
    // When the user is not standing still, neither the list nor the file is touched.
    if (!gf_userStandsStill()) {
        return;
    }
    const UserAircraftState user = gf_userState();
    // The stand name may be empty; an empty name is stored only in a brand-new record, never over
    // an existing stand.
    const std::string stand = ksb::lf_standNameAt(user.latitude, user.longitude);
    const Airport& park = trafficState.parkAirport;
    std::list<ParkAirport>& list = trafficState.parkAirports;
    auto record = list.begin();
    while (record != list.end() && record->name != park.code) {
        ++record;
    }
    // No record exists for this airport yet, so a new one goes in front. It is written at once,
    // because gf_writeParkAirports only writes the front record.
    if (record == list.end()) {
        list.push_front(ParkAirport{park.code, stand, park.lat, park.lon, 0.0});
        ksb::gf_writeParkAirports();
        return;
    }
    // The node is moved in place, so the record stays single. It is moved to the front even when
    // nothing is written, because lf_takeReservedStand reads the front record next.
    list.splice(list.begin(), list, record);
    if (!stand.empty() && stand != list.front().reservedStand) {
        list.front().reservedStand = stand;
        ksb::gf_writeParkAirports();
    }
}

// Keeps the traffic flag, the window's valid flag and the shown text in step; an unknown stand
// shows empty text.
void lf_setReservedStandShown(const std::string& stand, bool known) {
    trafficState.reservedStandFlag = known;
    mainWindow.reservedStandValid = known;
    mainWindow.setText(WindowText::reservedStand, known ? stand : std::string(), kStatisticsRegion);
    gf_invalidate(kStatisticsRegion);
}

// The first record's stand, when it is the park airport's and the table has it.
void lf_takeReservedStand() {
    const std::list<ParkAirport>& list = trafficState.parkAirports;
    // Only the front record counts. When the user was not standing still, the front may belong to
    // another airport, and then no stand is taken.
    const bool own = !list.empty() && list.front().name == trafficState.parkAirport.code;
    const std::string stand = own ? list.front().reservedStand : std::string();
    // A stored name that the freshly read stand table lacks clears the reserved stand instead of
    // keeping a stale one.
    if (!stand.empty() && gf_findStandByName(stand) != nullptr) {
        trafficState.reservedStand = stand;
        lf_setReservedStandShown(stand, true);
        return;
    }
    trafficState.reservedStand.clear();
    lf_setReservedStandShown(std::string(), false);
}

} // namespace

namespace ksb {

std::string gf_loadParkAirport() {
    ParkAirportState& park = gf_parkAirportState();
    // The old stands and the name memo are cleared first, so a failed load leaves an empty table
    // rather than the previous airport's.
    park.stands.clear();
    gf_clearStandNameMemo();
    std::string error;
    const std::filesystem::path path = gf_findApfPath(park.name);
    if (path.empty()) {
        error = fmt::format("{} not found", park.name);
    } else {
        gf_readApf(error, path, park.airportName, park.qualityFactors, park.stands);
        // Soft learning is settled whether or not the read succeeded; a failed read re-enables it.
        lf_settleSoftLearning(error.empty());
        park.learnedUpdateCount = 0;
        if (error.empty()) {
            // The order is needed: the user's stand must reach the front record before
            // lf_takeReservedStand reads it, and both need the stand table just read.
            lf_recordUserStand();
            lf_takeReservedStand();
        }
    }
    if (error.empty()) {
        mainWindow.parkAirportLoaded = true;
    }
    // The name is shown even after an error.
    mainWindow.setText(WindowText::parkAirportName, gf_airportDisplayName(trafficState.parkAirport),
                       kStatisticsRegion);
    gf_invalidate(kStatisticsRegion);
    return error;
}

void lf_startStaticParking(bool showMessage) {
    trafficState.linkServices.lockControls();
    trafficState.feedServices.setCollectFlag();
    if (showMessage) {
        gf_showMessage("Calculating static parked aircraft ...", false);
    }
}

void lf_loadAndCalculate(bool calculateNow) {
    // On the deferred path, the pending flag leaves the load to a later check, while collection
    // starts now without a message.
    if (!calculateNow) {
        trafficState.parkAirportPendingLoad = true;
        lf_startStaticParking(false);
        return;
    }
    trafficState.parkAirportPendingLoad = false;
    // On error, the message is shown and the park airport is closed, so no static plan is made on
    // an empty stand table.
    const std::string error = gf_loadParkAirport();
    if (!error.empty()) {
        gf_showMessage(error, true);
        gf_clearParkAirport();
        return;
    }
    gf_calculateStaticParking();
}

bool gf_checkReservedStand(bool reRead, std::string& text) {
    // A list naming an unknown airport or stand fails the whole check before any stand changes.
    if (!gf_readParkAirports(reRead)) {
        return false;
    }
    const std::list<ParkAirport>& list = trafficState.parkAirports;
    // A changed stand is applied only when all of these hold: re-reading, the user standing still,
    // the controls unlocked, a park airport set, and the front record being that airport's.
    if (reRead && gf_userStandsStill() && !controlsLocked.load() && !list.empty() &&
        !trafficState.parkAirport.code.empty() &&
        list.front().name == trafficState.parkAirport.code) {
        const std::string stand = list.front().reservedStand;
        const std::string old = trafficState.reservedStand;
        // An empty stand in the file never clears the current one. Example: with old "A5" and file
        // "B2", A5 is unblocked, B2 is blocked and shown, and a B2 missing from the table stays
        // reserved but shows as unknown.
        if (!stand.empty() && stand != old) {
            text = fmt::format("reserved stand changed from \"{}\" to \"{}\"", old, stand);
            if (ParkPosition* oldStand = old.empty() ? nullptr : gf_findStandByName(old)) {
                oldStand->blocked = false;
            }
            trafficState.reservedStand = stand;
            gf_clearReservedStand();
            ParkPosition* newStand = gf_findStandByName(stand);
            if (newStand != nullptr) {
                newStand->blocked = true;
            }
            lf_setReservedStandShown(stand, newStand != nullptr);
        }
    }
    // Any text the caller already put in is kept; only empty text gets the all-clear.
    if (text.empty()) {
        text = "park airports and stands are okay";
    }
    return true;
}

bool gf_refreshStaticParking(bool parkTrafficOnlySwitchedOn) {
    mainWindow.clearError();
    gf_clearMessage();
    // The window error and the message are cleared even when there is nothing to renew.
    if (trafficState.parkAirport.code.empty() || gf_parkAirportState().stands.empty()) {
        return false;
    }
    gf_adjustStaticParking(parkTrafficOnlySwitchedOn);
    return true;
}

} // namespace ksb
