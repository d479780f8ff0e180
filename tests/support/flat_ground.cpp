/*
 * Stands in for the simulator's ground answers over a flat plane at one elevation. The constructor
 * wraps the link's request for aircraft in range, so every request that is sent is followed by
 * answer(), which reports ground data through the harness; the destructor puts the previous
 * request back. Heights come from the last altitude written to the link, or from the waiting
 * creation request before any write, and being on the ground is judged against the CG heights
 * given to staticCg().
 */
#include "support/flat_ground.h"

#include "simlink/send_queues.h"
#include "traffic/traffic_state.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace ksb::test {
namespace {

// The simulator sends ground records only up to this height.
constexpr double kReportedHeight = 2500.0;
constexpr double kOnGroundMargin = 1.0;

} // namespace

FlatGround::FlatGround(TrafficHarness& harness, double elevation)
    : harness_(harness), elevation_(elevation) {
    std::lock_guard traffic(trafficState.trafficMutex);
    previous_ = trafficState.linkServices.requestAircraftInRange;
    trafficState.linkServices.requestAircraftInRange = [this](double metres) {
        // Only a request that the previous function reports as sent gets an answer.
        const bool sent = previous_(metres);
        if (sent) {
            answer();
        }
        return sent;
    };
}

FlatGround::~FlatGround() {
    std::lock_guard traffic(trafficState.trafficMutex);
    trafficState.linkServices.requestAircraftInRange = std::move(previous_);
}

void FlatGround::staticCg(std::uint32_t object, double cg, double pitch) {
    cg_[object] = cg;
    harness_.staticCg(object, cg, pitch);
}

void FlatGround::answer() {
    // Later writes overwrite earlier ones and the map persists across answers, so an aircraft
    // keeps its last written altitude when it has no new write.
    for (const PositionUpdate& write : harness_.link().sendList()) {
        lastAltitude_[write.objectId] = write.altitude;
    }
    // Taken only for an aircraft with no position written yet: a copy of every queue at each
    // answer costs more than the engine's whole tick under a large load.
    std::optional<std::vector<AiCreateRequest>> creations;
    for (const LiveAircraft& aircraft : trafficState.live) {
        if (aircraft.state != LiveState::inSimulator || aircraft.objectId == 0) {
            continue;
        }
        const std::uint32_t object = aircraft.objectId;
        double altitude = 0.0;
        bool onGround = false;
        const auto written = lastAltitude_.find(object);
        if (written != lastAltitude_.end()) {
            altitude = written->second;
            const auto cg = cg_.find(object);
            const double cgHeight = cg == cg_.end() ? 0.0 : cg->second;
            // Elevation 100, altitude 102.5 and CG 2.0 give height 2.5, which is within 3.0, so
            // the aircraft is on the ground; with no CG recorded, the limit is 1.0.
            onGround = std::max(0.0, altitude - elevation_) <= cgHeight + kOnGroundMargin;
        } else {
            if (!creations) {
                creations = gf_sendQueueSnapshot().creations;
            }
            const auto created =
                std::find_if(creations->begin(), creations->end(), [&](const AiCreateRequest& r) {
                    return r.flightKey == aircraft.flightKey;
                });
            if (created == creations->end()) {
                // An aircraft neither written nor waiting for creation gets no answer.
                continue;
            }
            altitude = created->initPosition.Altitude;
            onGround = created->initPosition.OnGround != 0;
        }
        const double height = std::max(0.0, altitude - elevation_);
        // Elevation 100 and altitude 2700 give height 2600, which is above the limit, so that
        // aircraft gets no record.
        if (height > kReportedHeight) {
            continue;
        }
        harness_.groundData(object, onGround, elevation_, height);
        ++answers_;
    }
}

} // namespace ksb::test
