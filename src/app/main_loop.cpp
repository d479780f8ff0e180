/*
 * Runs the worker thread's loop: mainLoop repeats lf_mainLoopCycle against a steady-clock deadline
 * until an exit or stop is flagged or runGeneration moves past the generation it was started with.
 * Each cycle either idles while no flight runs or ticks the traffic under trafficMutex. When it
 * consumes the one-second tick flag, it runs the per-second checks and then the fifteen-second,
 * thirty-second, minute, twenty-minute and daily steps that lf_secondWork picks from
 * secondsCounter. The loop shares its state with other threads through the atomics it reads, and
 * guards the traffic state with trafficMutex, taken separately for each step.
 */
#include "app/main_loop.h"

#include "airports/park_airport_state.h"
#include "app/live_count.h"
#include "app/range_fields.h"
#include "app/run_controls.h"
#include "app/run_schedule.h"
#include "app/startup_services.h"
#include "app/time_shift.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/exit_request.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/main_window.h"
#include "core/message_sink.h"
#include "core/parameters.h"
#include "core/report_exception.h"
#include "core/run_state.h"
#include "core/run_values.h"
#include "core/sim_session_state.h"
#include "core/time_of_week.h"
#include "core/time_text.h"
#include "platform/heap_trim.h"
#include "platform/timer_resolution.h"
#include "traffic/handover/aircraft_lookup.h"
#include "traffic/traffic.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <mutex>

namespace {

// Worker thread only.
int idleCountdown = 100;

using TrafficLock = std::lock_guard<ksb::RankedMutex>;

// Handles at most one queued key per call, so the queue drains at one aircraft per second. A key
// whose aircraft is no longer live is dropped. The coupled search runs at most once per aircraft,
// and only the first parked static that matches its identity is released.
void lf_identityCheck() {
    TrafficLock lock(trafficState.trafficMutex);
    if (trafficState.identityChecks.empty()) {
        return;
    }
    const std::uint32_t key = trafficState.identityChecks.front();
    trafficState.identityChecks.pop_front();
    LiveAircraft* aircraft = gf_liveByKey(key);
    if (aircraft == nullptr) {
        return;
    }
    if (!aircraft->coupledSearchDone) {
        lf_searchForCoupledCsAroundThisTime(dayHalfHourNow.load(), *aircraft);
        aircraft->coupledSearchDone = true;
    }
    if (!aircraft->callsign.empty()) {
        for (const AiAircraft& parked : trafficState.statics) {
            if (lf_checkSameIdentity(*aircraft, parked)) {
                gf_linkServices().releaseAiAircraft(parked.objectId);
                break;
            }
        }
    }
}

// On the ground one avoidance pass runs. In the air the live aircraft are walked until the first
// one for which lf_avoidUserCollision returns true.
void lf_userConflicts() {
    TrafficLock lock(trafficState.trafficMutex);
    if (ksb::lf_userOnGround()) {
        if (COLLISION_USER_GND.value()) {
            lf_avoidUserCollisionOnGround();
        }
    } else if (COLLISION_USER_AIR.value()) {
        for (LiveAircraft& aircraft : trafficState.live) {
            if (lf_avoidUserCollision(aircraft)) {
                break;
            }
        }
    }
}

// The position test compares exact coordinates with those stored at the last check, so a taxiing
// aircraft that has not moved is not checked again.
bool lf_qualifiesAgainstStatic(const LiveAircraft& aircraft) {
    return aircraft.state == LiveState::inSimulator && aircraft.onGround &&
           (aircraft.phase == FlightPhase::taxi ||
            aircraft.phase == FlightPhase::movingToAdjacentStand) &&
           !aircraft.takeOffRoll && !aircraft.landingRoll &&
           (aircraft.position.latitude != aircraft.staticCheckLatitude ||
            aircraft.position.longitude != aircraft.staticCheckLongitude);
}

void lf_liveAgainstStatic() {
    if (!COLLISION_LIVE_PARKED_GND.value()) {
        return;
    }
    TrafficLock lock(trafficState.trafficMutex);
    if (trafficState.statics.empty()) {
        return;
    }
    for (LiveAircraft& aircraft : trafficState.live) {
        if (!lf_qualifiesAgainstStatic(aircraft)) {
            continue;
        }
        // Stored before the check, so the next second skips this aircraft unless it has moved.
        aircraft.staticCheckLatitude = aircraft.position.latitude;
        aircraft.staticCheckLongitude = aircraft.position.longitude;
        // A release during the check must not touch the aircraft walked.
        const LiveAircraft copy = aircraft.copy();
        for (AiAircraft& parked : trafficState.statics) {
            if (lf_avoidCollisionWithLive(copy, parked)) {
                break;
            }
        }
    }
}

// Works only when the flag was raised. It releases the first in-simulator aircraft carrying the
// blocked callsign.
void lf_blockCallsign() {
    if (!blockCallsignChanged.load()) {
        return;
    }
    const std::string blocked = BLOCK_CALLSIGN.value();
    if (!blocked.empty()) {
        TrafficLock lock(trafficState.trafficMutex);
        for (const LiveAircraft& aircraft : trafficState.live) {
            if (aircraft.state == LiveState::inSimulator && aircraft.callsign == blocked) {
                gf_linkServices().releaseAiAircraft(aircraft.objectId);
                break;
            }
        }
    }
    // Cleared even when the setting is empty, so a cleared setting does not trigger the check
    // every second.
    blockCallsignChanged = false;
}

// Renewal takes two calls. The first locks the controls, sets the collect flag and marks phase 1.
// The next call refreshes the static parking and returns to phase 0. The park-only latch is
// cleared only when the refresh was accepted, while the request is cleared either way.
void lf_runRenewalStep() {
    switch (lf_renewalStep(staticRenewalRequested.load(), staticRenewalPhase.load() != 0)) {
    case RenewalStep::none:
        return;
    case RenewalStep::first:
        staticRenewalPhase = 1;
        gf_linkServices().lockControls();
        gf_rtServices().setCollectFlag();
        return;
    case RenewalStep::second: {
        staticRenewalPhase = 0;
        bool accepted = false;
        {
            TrafficLock lock(trafficState.trafficMutex);
            accepted = gf_refreshStaticParking(parkTrafficOnlyLatch.load() != 0);
        }
        if (accepted) {
            parkTrafficOnlyLatch = 0;
        }
        staticRenewalRequested = false;
        return;
    }
    }
}

bool lf_exitOrStop() {
    return exitInProgress.load() != 0 || stopRequested.load() != 0;
}

} // namespace

// Stays pending while the controls are locked, so it runs on a later call. The message is shown
// after the mutex is released.
void lf_checkReservedStandPending() {
    if (!reservedStandCheckPending.load() || controlsLocked.load()) {
        return;
    }
    std::string text;
    bool show = false;
    {
        TrafficLock lock(trafficState.trafficMutex);
        show = gf_checkReservedStand(true, text);
    }
    if (show) {
        gf_showMessage(text, true);
    }
    gf_enableControl(REREAD_BUTTON.commandId(), true);
    reservedStandCheckPending = false;
}

// Only the first call after the flight stops pauses the feed, clears the position queues and logs.
// Later calls only process simulator events and count down.
void lf_flightNotRunning() {
    if (!flightPaused.load()) {
        gf_setFeedIntake(false);
        flightPaused = true;
        idleCountdown = 100;
        gf_linkServices().clearPositionQueues();
        gf_log(fmt::format("{} Flight not running", gf_utcClockText()));
    }
    {
        TrafficLock lock(trafficState.trafficMutex);
        gf_processSimEvents();
    }
    // idleCountdown runs from 100 down to 0 and is then reset. Both tests below therefore fire
    // together once every 100 idle cycles: 100 decrements take it from 100 to 0, and 0 % 100 == 0.
    --idleCountdown;
    if (idleCountdown % 100 == 0) {
        lf_checkReservedStandPending();
        gf_rtServices().updateQueryBox();
    }
    if (idleCountdown < 1) {
        idleCountdown = 100;
        lf_updateLiveCount();
        dayHalfHourNow = gf_currentDayHalfHour();
    }
}

// The exchange clears flightPaused, so the resume is logged and the feed reopened once per pause.
void lf_everySecond() {
    if (flightPaused.exchange(false)) {
        gf_log(fmt::format("{} Flight resumed", gf_utcClockText()));
        gf_setFeedIntake(true);
    }
    mainWindow.tickMessageClock();
    lf_updateLiveCount();
    dayHalfHourNow = gf_currentDayHalfHour();
    if (SIM_TIME.value()) {
        const std::int64_t simTime = simUtcSeconds.load();
        // A sim clock that jumped by 30 s or more since the last second shifts the time. With the
        // real clock at 10000 s and the sim at 8770 s, the sim is 1230 s behind, which is 20.5
        // minutes, truncated to 20. A sim clock ahead of the real one, or less than a minute
        // behind, gives 0.
        if (std::llabs(simTime - lastSimUtcSeconds.load()) >= 30) {
            // A simulator clock decades behind must not overflow the int; the time shift caps
            // it at four weeks anyway.
            const double minutes = std::min(
                std::trunc((ksb::gf_utcSecondsNow() - double(simTime)) / 60.0), 1.0e6);
            lf_applyTimeShift(minutes < 1.0 ? 0 : static_cast<int>(minutes), false);
        }
        // Updated every second, so only a jump between two consecutive seconds triggers the shift.
        lastSimUtcSeconds = simTime;
    }
    ++secondsCounter;
    lf_identityCheck();
    // exchange consumes the request, so the statics are removed once per request.
    if (flushStaticRequested.exchange(false)) {
        {
            TrafficLock lock(trafficState.trafficMutex);
            gf_removeAllStatic();
        }
        if (!INITIAL_LOAD_ONLY.value()) {
            lf_setCheckBox(INITIAL_LOAD_ONLY, true);
        }
    }
    lf_userConflicts();
    lf_liveAgainstStatic();
    lf_blockCallsign();
}

// Runs on the fifteen-second path when lf_secondWork marks thirty. The later steps are nested:
// minute work returns early without it, and twenty-minute work does too.
void lf_every30Seconds() {
    if (matchingDepthRaised.exchange(false)) {
        gf_catalogueServices().clearNoLiveryFlights();
        TrafficLock lock(trafficState.trafficMutex);
        trafficState.noLiveryKeys.clear();
    }
    if (AUTO_RANGE.value()) {
        lf_updateRangeFields();
    }
    // A reader error shows error 1001 and requests a system-error exit.
    if (readerError.load()) {
        gf_showError("1001: RT error");
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    gf_flushLog();
    const int n = secondsCounter.load();
    const SecondWork work = lf_secondWork(n);
    if (!work.minute) {
        return;
    }
    mainWindow.minutesToRenewal = lf_minutesToRenewal(n);
    gf_invalidate(kStatusRegion);
    // A restart, the park airport's load and the static plan free their peaks under data that
    // stays; their pages go back once a minute, so that a long session's memory stays flat.
    platform::releaseFreeHeap();
    if (!work.twentyMinutes) {
        return;
    }
    gf_catalogueServices().logUnmatched();
    // A renewal is requested only when a park snapshot exists and none is already pending.
    // Initial-load-only must be off unless park-traffic-only is on.
    if (gf_parkAirportState().parkSnapshot.get().has_value() &&
        (!INITIAL_LOAD_ONLY.value() || RT_PARKTRAFFIC_ONLY.value()) &&
        !staticRenewalRequested.load()) {
        staticRenewalRequested = true;
    }
    // The daily step restarts secondsCounter at 0 and drops the livery caches.
    if (work.day) {
        secondsCounter = 0;
        gf_catalogueServices().printLiveryMatchSummary();
        TrafficLock lock(trafficState.trafficMutex);
        trafficState.liveryCache.clear();
        trafficState.noLiveryKeys.clear();
    }
}

// Traffic ticks on every cycle. The compare-exchange consumes the second tick, so the per-second
// work runs once per tick however many cycles pass.
void lf_mainLoopCycle() {
    if (!flightRunning.load()) {
        lf_flightNotRunning();
        return;
    }
    {
        TrafficLock lock(trafficState.trafficMutex);
        gf_trafficTick();
    }
    bool pending = true;
    if (!secondTick.compare_exchange_strong(pending, false)) {
        return;
    }
    lf_everySecond();
    const SecondWork work = lf_secondWork(secondsCounter.load());
    // Skipped while a renewal is between its two steps.
    if (work.parkCheck && staticRenewalPhase.load() == 0) {
        TrafficLock lock(trafficState.trafficMutex);
        gf_checkParkAirport(false);
    }
    if (work.twinPass) {
        TrafficLock lock(trafficState.trafficMutex);
        if (!trafficState.statics.empty()) {
            for (LiveAircraft& aircraft : trafficState.live) {
                lf_removeStaticTwinOfLive(aircraft);
            }
        }
    }
    if (!work.fifteen) {
        return;
    }
    // Every fifteen seconds the status is shown, the reference moves to the user's position, and
    // pending reserved-stand work and the renewal advance by one step.
    const RtServices& rt = gf_rtServices();
    rt.showStatus();
    const UserAircraftState user = gf_userState();
    rt.setReferencePosition(user.latitude, user.longitude);
    rt.updateQueryBox();
    if (trafficState.reservedStandFlag.load()) {
        TrafficLock lock(trafficState.trafficMutex);
        gf_clearReservedStand();
    }
    lf_checkReservedStandPending();
    lf_runRenewalStep();
    if (work.thirty) {
        lf_every30Seconds();
    }
}

// generation identifies this run. Once runGeneration changes, the loop returns, so a worker from
// an earlier run ends. Any exception is reported and also ends the loop.
void mainLoop(std::uint64_t generation) {
    try {
        ksb::Clock& clock = ksb::gf_clock();
        gf_rtServices().showStatus();
        gf_flushLog();
        secondsCounter = 0;
        // The first deadline lies 10 ms ahead, and each later one comes from lf_nextDeadline using
        // the tick flag.
        auto deadline = clock.steadyNow() + std::chrono::milliseconds(10);
        dayHalfHourNow = gf_currentDayHalfHour();
        gf_setFeedIntake(true);
        // The 1 ms timer resolution holds for as long as the loop runs.
        const platform::TimerResolutionScope resolution(1);
        int cyclesSinceFlag = 0;
        for (;;) {
            lf_mainLoopCycle();
            // Sleeps only when lf_sleepNeeded allows it.
            if (lf_sleepNeeded(deadline, clock.steadyNow())) {
                clock.sleepUntil(deadline, {});
            }
            const bool tick = secondTick.load();
            deadline = lf_nextDeadline(deadline, clock.steadyNow(), tick);
            if (lf_exitOrStop()) {
                // Ends at the next re-anchoring, or soon when the ticks have stopped.
                if (tick || ++cyclesSinceFlag >= 100) {
                    break;
                }
            } else if (runGeneration.load() != generation) {
                break;
            }
        }
    } catch (...) {
        gf_reportException("mainLoop");
    }
}

// Restores the idle countdown so each test starts from 100.
void gf_resetMainLoopForTests() {
    idleCountdown = 100;
}
