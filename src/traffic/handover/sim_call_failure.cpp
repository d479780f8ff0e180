/*
 * Logs and counts a failed simulator call, returning its result unchanged so callers can test it
 * inline.
 */
#include "traffic/handover/sim_call_failure.h"

#include "core/log.h"
#include "traffic/traffic_state.h"

bool gf_checkSimCall(bool succeeded, std::string_view failureLine) {
    if (!succeeded) {
        gf_logLine(failureLine);
        trafficState.linkServices.countRequestError();
    }
    return succeeded;
}
