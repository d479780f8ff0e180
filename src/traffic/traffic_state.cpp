/*
 * Defines the engine's one global state object with its bulk operations. reserve grows the lists,
 * queues and the park airport's stand table to a run's capacities, and reset empties them and
 * restores every flag and counter; both take trafficMutex first and never hold two inner mutexes
 * together. gf_resetTrafficForTests also restores the services, hooks and folder path that reset
 * keeps.
 */
#include "traffic/traffic_state.h"

#include "airports/park_airport_state.h"
#include "traffic/stands/stand_table.h"

#include <mutex>

ksb::TrafficState trafficState;

namespace ksb {

void TrafficState::reserve(const RunCapacities& capacities) {
    std::lock_guard traffic(trafficMutex);
    gf_reserveAtLeast(live, capacities.liveAircraft);
    gf_reserveAtLeast(statics, capacities.staticAircraft);
    // The stand table belongs to the park-airport state, which trafficMutex also guards, so it is
    // grown here under the same lock.
    gf_reserveAtLeast(gf_parkAirportState().stands, capacities.parkStands);
    gf_reserveAtLeast(waitingKeys, capacities.waitingFlightKeys);
    gf_reserveAtLeast(standsToFill, capacities.standsToFill);
    gf_reserveAtLeast(adjustments, capacities.staticAdjustments);
    gf_reserveAtLeast(ghostCallsigns, capacities.ghostCallsigns);
    gf_reserveAtLeast(parkedLive, capacities.parkedLive);
    gf_reserveAtLeast(stayers, capacities.staticStayers);
    gf_reserveAtLeast(acceptedCandidates, capacities.learnedCandidates);
    gf_reserveAtLeast(offsetCandidates, capacities.learnedCandidates);
    gf_reserveAtLeast(startupSequences, capacities.startUpSequences);
    gf_reserveAtLeast(inboundTaken, capacities.inboundQueue);
    gf_reserveAtLeast(positionWrites, capacities.positionQueue);
    std::lock_guard lock(inboundMutex);
    gf_reserveAtLeast(inbound, capacities.inboundQueue);
}

void TrafficState::reset() {
    std::lock_guard traffic(trafficMutex);
    {
        std::lock_guard lock(inboundMutex);
        inbound.clear();
    }
    {
        std::lock_guard lock(feedMutex);
        intakeOpen = false;
        pendingBatch.clear();
        // A count left behind would make the next tick take from an empty batch.
        pendingCount = 0;
        pendingDoubleTake = false;
        pendingTicks = 0;
    }
    startupSequences.clear();
    inboundTaken.clear();
    liveCreations.clear();
    staticCreations.clear();
    positionWrites.clear();
    fastRange = false;
    userState = UserAircraftState{};
    userGroundCheck = Position{};
    live.clear();
    statics.clear();
    liveByKey.clear();
    liveByObject.clear();
    liveByCallsignType.clear();
    staticByKey.clear();
    staticByObject.clear();
    removals.clear();
    identityChecks.clear();
    noLiveryKeys.clear();
    ghostCallsigns.clear();
    waitingKeys.clear();
    standsToFill.clear();
    adjustments.clear();
    parkAirports.clear();
    parkAirport = Airport{};
    reservedStand.clear();
    // The titles it views live in the catalogue's title store for the whole process; the reset
    // only forgets the choices.
    liveryCache.clear();
    seenCallsigns.clear();
    seenFlightIds.clear();
    parkedLive.clear();
    realFitOffset = -1;
    softFitOffset = -1;
    lastLearned.clear();
    sortPosition = Position{};
    parkAirportPendingLoad = false;
    softLearningAllowed = true;
    stayers.clear();
    acceptedCandidates.clear();
    offsetCandidates.clear();
    staticKeyCounter = 0;
    gf_clearStandNameMemo();
    reservedStandFlag = false;
    gf_parkAirportState().reset();
    currentQnh = 1013;
    // With the counter at 0, the first tick after a reset lands on every pacing interval (0 is a
    // multiple of 10, 50 and 100), so it asks at once for the aircraft in range and the user's
    // position; the removal and creation queues it also checks are empty.
    tickCounter = 0;
}

} // namespace ksb

void gf_resetTrafficForTests() {
    trafficState.reset();
    // reset locks trafficMutex on its own and releases it, so it has to run before this lock is
    // taken.
    std::lock_guard traffic(trafficState.trafficMutex);
    trafficState.linkServices = ksb::TrafficLinkServices{};
    trafficState.feedServices = ksb::TrafficFeedServices{};
    trafficState.hooks = ksb::TrafficHooks{};
    // A leaf lock taken inside trafficMutex; with the path empty, the next use computes it from
    // the data folder then in force.
    std::lock_guard lock(trafficState.flightPlanFolderMutex);
    trafficState.flightPlanFolder.clear();
}
