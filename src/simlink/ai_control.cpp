/*
 * Builds the records for the aircraft the traffic engine places and drives their controls through
 * client events queued with gf_queueClientEvent. Each flaps or throttle setter remembers the last
 * state it took, so a repeated request queues nothing. Rotorcraft get no spoiler, flap or gear
 * events. Release frees the stand only once and queues the object's removal. The lock pair
 * disables the window's traffic commands and later re-enables some of them.
 */
#include "simlink/ai_control.h"

#include "core/controls.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/parking_controls.h"
#include "core/random_engine.h"
#include "core/run_values.h"
#include "simlink/send_queues.h"
#include "simlink/sim_ids.h"
#include "traffic/stands/stand_release.h"
#include "traffic/traffic_state.h"

#include <array>
#include <fmt/format.h>

namespace {

// The requested state is the index into these tables. Both tables have five entries, so the states
// with a value are 0 to 4.
constexpr std::array<std::uint32_t, 5> kFlapsValues{0, 3072, 10240, 16383, 0};
constexpr std::array<std::uint32_t, 5> kThrottleValues{0, 4914, 8191, 11468, 16383};
// One past the throttle table. This state is recorded but sends nothing, and it is the start
// value, so the first throttle request for 0 to 4 always queues an event.
constexpr std::uint32_t kThrottleNone = 5;
constexpr ui::Rect kWholeWindow{0, 0, kWindowWidth, kWindowHeight};

bool lf_isRotorcraft(const AiAircraft& aircraft) {
    return aircraft.category == AircraftCategory::rotorcraft;
}

} // namespace

// objectId starts at 0. Release logs an aircraft with id 0 instead of queuing its removal.
AiAircraft gf_makeAiAircraft(const Flight& flight, std::uint32_t standId, double standLatitude,
                             double standLongitude, double standHeading, bool creatorFlag) {
    AiAircraft aircraft;
    gf_copyFlight(aircraft, flight);
    aircraft.objectId = 0;
    aircraft.standLatitude = standLatitude;
    aircraft.standLongitude = standLongitude;
    aircraft.standHeading = standHeading;
    aircraft.parkedAt = 0;
    aircraft.trafficValue = 0;
    aircraft.standId = standId;
    aircraft.state = LiveState::newFlight;
    aircraft.lastThrottleState = kThrottleNone;
    // 4 is inside the flaps table, so a first request for state 4 queues nothing, while a first
    // request for 0 to 3 does.
    aircraft.lastFlapsState = 4;
    aircraft.creatorFlag = creatorFlag;
    aircraft.trafficFlag1 = false;
    aircraft.trafficFlag2 = false;
    return aircraft;
}

void gf_copyFlight(AiAircraft& aircraft, const Flight& flight) {
    // Assigns only the Flight base, so every AiAircraft field outside Flight keeps its value.
    static_cast<Flight&>(aircraft) = flight;
}

void gf_setSpoilers(const AiAircraft& aircraft, bool out) {
    if (!lf_isRotorcraft(aircraft)) {
        gf_queueClientEvent(aircraft.objectId, simid::kSpoilersSet, out ? 16383 : 0);
    }
}

// Example: with lastFlapsState 4, state 2 queues 10240 and records 2; a second call with 2 returns
// at once. A state of 5 or more is dropped and not recorded.
void gf_setFlaps(AiAircraft& aircraft, std::uint32_t state) {
    if (state == aircraft.lastFlapsState || lf_isRotorcraft(aircraft) ||
        state >= kFlapsValues.size()) {
        return;
    }
    gf_queueClientEvent(aircraft.objectId, simid::kFlapsSet, kFlapsValues[state]);
    aircraft.lastFlapsState = state;
}

void gf_setGear(const AiAircraft& aircraft, bool down) {
    if (!lf_isRotorcraft(aircraft)) {
        gf_queueClientEvent(aircraft.objectId, simid::kGearSet, down ? 1 : 0);
    }
}

void gf_setThrottle(AiAircraft& aircraft, std::uint32_t state) {
    // States above 5 are dropped and not recorded. Unlike flaps, rotorcraft still get throttle
    // events.
    if (state == aircraft.lastThrottleState || state > kThrottleNone) {
        return;
    }
    if (state != kThrottleNone) {
        gf_queueClientEvent(aircraft.objectId, simid::kThrottleSet, kThrottleValues[state]);
    }
    aircraft.lastThrottleState = state;
}

void gf_shutdownAiAircraft(AiAircraft& aircraft) {
    gf_setThrottle(aircraft, 0);
    gf_setFlaps(aircraft, 0);
    gf_queueEnginesOff(aircraft.objectId);
    std::uint32_t cabin = 0;
    if (!aircraft.creatorFlag) {
        // Remainders 0 to 8 out of 10 set cabin to 1, nine of the ten possible remainders.
        // Aircraft with creatorFlag set always get 0.
        cabin = gf_randomEngine()() % 10 <= 8 ? 1 : 0;
    }
    gf_queueSetLights(aircraft.objectId,
                      {NAV_LIGHTS_WHILE_PARKED.value() ? 1u : 0u, 0, 0, 0, 0, 1, cabin});
}

void gf_releaseAiAircraft(AiAircraft& aircraft) {
    // A second release would free a stand another aircraft may hold by now and queue a second
    // removal of the same object.
    if (aircraft.state == LiveState::beingRemoved) {
        return;
    }
    gf_freeStand(aircraft);
    aircraft.state = LiveState::beingRemoved;
    // The state is already beingRemoved here, so even an aircraft with id 0 cannot be released a
    // second time.
    if (aircraft.objectId != 0) {
        trafficState.removals.push_back(aircraft.objectId);
    } else {
        gf_logLine(fmt::format("removing act {} with objectId=0 ?", aircraft.describe()));
    }
}

// 0 is the id gf_makeAiAircraft gives, so it never matches. Live aircraft are searched before
// statics, and only the first match is released.
bool gf_releaseAiAircraftById(std::uint32_t objectId) {
    if (objectId == 0) {
        return false;
    }
    for (LiveAircraft& aircraft : trafficState.live) {
        if (aircraft.objectId == objectId) {
            gf_releaseAiAircraft(aircraft);
            return true;
        }
    }
    for (AiAircraft& aircraft : trafficState.statics) {
        if (aircraft.objectId == objectId) {
            gf_releaseAiAircraft(aircraft);
            return true;
        }
    }
    return false;
}

// Sets controlsLocked first, then disables nine commands, clears the message and repaints the
// whole window.
void gf_lockControls() {
    controlsLocked = true;
    for (const std::uint16_t id :
         {parking_percentage.commandId(), INITIAL_LOAD_ONLY.commandId(), PARK_FAKE.commandId(),
          PARK_SOFT.commandId(), RT_PARKTRAFFIC_ONLY.commandId(), MAX_FIT_FL.commandId(),
          WEEK.commandId(), FLUSH_STATIC_BUTTON.commandId(), REREAD_BUTTON.commandId()}) {
        gf_enableControl(id, false);
    }
    gf_clearMessage();
    gf_invalidate(kWholeWindow);
}

// Enables only three commands by id and leaves the rest to lf_enableParkingControls; commands that
// neither step enables stay disabled.
void gf_unlockControls() {
    controlsLocked = false;
    gf_enableControl(RT_PARKTRAFFIC_ONLY.commandId(), true);
    lf_enableParkingControls();
    gf_enableControl(FLUSH_STATIC_BUTTON.commandId(), true);
    gf_enableControl(REREAD_BUTTON.commandId(), true);
    gf_clearMessage();
    gf_invalidate(kWholeWindow);
}
