/*
 * Builds the answer records for a scripted scene. Live records come from each flight's track at a
 * scene second, kept only when inside the requested box, with overrides laid on top. Parked
 * records are filtered by whether this is the first parked answer and by their time window.
 */
#include "support/rtstub/scene_traffic.h"

#include <cmath>

namespace rtstub {

namespace {

// The service reports pressure altitude; the client corrects it by 30 ft per hPa of QNH.
constexpr double kFeetPerHectopascal = 30.0;

// An empty text is sent as the literal text "null".
std::string lf_sceneText(const std::string& text) {
    return text.empty() ? std::string("null") : text;
}

} // namespace

std::vector<std::pair<std::string, nlohmann::json>> sceneLiveRecords(const SceneTraffic& traffic,
                                                                     const Box& box,
                                                                     double sceneSeconds,
                                                                     double time, int qnh) {
    std::vector<std::pair<std::string, nlohmann::json>> records;
    for (const SceneFlight& flight : traffic.flights) {
        ksb::test::TrackState state;
        // With an infinite start the track is read at the scene second itself; otherwise at
        // seconds since the start. Start 10 and scene second 25 read the track at 15.
        const double offset = std::isinf(flight.start) ? 0.0 : flight.start;
        // Skipped outside [start, until) or when the track has no state for that time.
        if (sceneSeconds < flight.start || sceneSeconds >= flight.until ||
            !flight.track.at(sceneSeconds - offset, state)) {
            continue;
        }
        const double latitude = state.position.latitude;
        const double longitude = state.position.longitude;
        if (latitude > box.top || latitude < box.bottom || longitude < box.left ||
            longitude > box.right) {
            continue;
        }
        // On the ground the altitude is 0. Otherwise it is corrected back to pressure altitude:
        // 5000 ft at QNH 1023 reports 4700.
        const double reported =
            state.onGround ? 0.0 : state.altitude - (qnh - 1013) * kFeetPerHectopascal;
        LiveRecordBuilder record;
        record.set(0, flight.hexid)
            .set(1, latitude)
            .set(2, longitude)
            .set(3, state.course)
            .set(4, reported)
            .set(5, state.knots)
            .squawk(flight.squawk)
            .set(7, "A")
            .set(8, flight.type)
            .set(9, lf_sceneText(flight.registration))
            .set(10, time + flight.stampOffset)
            .set(11, lf_sceneText(flight.departure))
            .set(12, lf_sceneText(flight.destination))
            .set(13, flight.callsign)
            .set(15, state.feetPerMinute)
            .set(17, "adsb_icao")
            .set(18, reported)
            .set(20, state.knots)
            .set(23, state.bank)
            .set(25, state.course)
            .set(28, flight.category);
        // Overrides come last, so they replace any default at the same index.
        for (const auto& [index, value] : flight.overrides) {
            record.set(index, value);
        }
        // The key names the record when set, else the hex id.
        records.emplace_back(flight.key.empty() ? flight.hexid : flight.key, record.json());
    }
    return records;
}

std::vector<std::pair<std::string, nlohmann::json>>
sceneParkedRecords(const SceneTraffic& traffic, bool firstAnswer, double sceneSeconds, double time) {
    std::vector<std::pair<std::string, nlohmann::json>> records;
    // The same last-seen second for every parked record, parkedSeenAgo seconds before time,
    // floored.
    const auto seen = static_cast<std::int64_t>(std::floor(time - traffic.parkedSeenAgo));
    for (const SceneParked& parked : traffic.parked) {
        // The first answer takes only records flagged first, and later answers only those flagged
        // later. Each record must also fall in [from, until).
        if ((firstAnswer ? !parked.first : !parked.later) || sceneSeconds < parked.from ||
            sceneSeconds >= parked.until) {
            continue;
        }
        ParkedRecordBuilder record;
        record.set(0, parked.position.latitude)
            .set(1, parked.position.longitude)
            .set(2, parked.stand)
            .set(3, parked.type)
            .set(4, lf_sceneText(parked.registration))
            .set(5, seen)
            .set(6, lf_sceneText(parked.callsign));
        records.emplace_back(parked.hexid, record.json());
    }
    return records;
}

} // namespace rtstub
