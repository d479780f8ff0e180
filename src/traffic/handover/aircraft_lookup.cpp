#include "traffic/handover/aircraft_lookup.h"

#include "traffic/handover/aircraft_index.h"
#include "traffic/traffic_state.h"

#include <algorithm>

namespace {

using AircraftIndex = ksb::TrafficState::AircraftIndex;

// The indexed record when the index still points at it. Otherwise the walk: a vector filled or
// changed outside the engine's functions (test fixtures do) is still searched right. A value the
// index does not hold is in no record when missIsFinal.
template <class Record, class Field>
Record* lf_indexedRecord(std::vector<Record>& records, const AircraftIndex& index,
                         std::uint32_t value, Field field, bool missIsFinal = false) {
    const auto found = index.find(value);
    if (found == index.end()) {
        if (missIsFinal) {
            return nullptr;
        }
    } else if (found->second < records.size() && records[found->second].*field == value) {
        return &records[found->second];
    }
    const auto walked = std::find_if(records.begin(), records.end(),
                                     [value, field](const Record& r) { return r.*field == value; });
    return walked == records.end() ? nullptr : &*walked;
}

// Whether the engine's functions filled the vector: they keep the flight key index up wherever
// records come and go, one entry per record. A vector of another size than its index was
// filled outside them.
template <class Record>
bool lf_keptByEngine(const std::vector<Record>& records, const AircraftIndex& byKey) {
    return byKey.size() == records.size();
}

// By flight key: for a vector the engine kept, a miss is final and the feed's records of
// flights not live cost no walk. One look-up per call: the feed asks this for every record.
template <class Record>
Record* lf_recordByKey(std::vector<Record>& records, const AircraftIndex& byKey,
                       std::uint32_t flightKey) {
    return lf_indexedRecord(records, byKey, flightKey, &Record::flightKey,
                            lf_keptByEngine(records, byKey));
}

} // namespace

LiveAircraft* gf_liveByKey(std::uint32_t flightKey) {
    return lf_recordByKey(trafficState.live, trafficState.liveByKey, flightKey);
}
LiveAircraft* gf_liveByObject(std::uint32_t objectId) {
    if (objectId == 0) {
        return nullptr;
    }
    return lf_indexedRecord(trafficState.live, trafficState.liveByObject, objectId,
                            &LiveAircraft::objectId);
}
AiAircraft* gf_staticByKey(std::uint32_t flightKey) {
    return lf_recordByKey(trafficState.statics, trafficState.staticByKey, flightKey);
}
AiAircraft* gf_staticByObject(std::uint32_t objectId) {
    if (objectId == 0) {
        return nullptr;
    }
    return lf_indexedRecord(trafficState.statics, trafficState.staticByObject, objectId,
                            &AiAircraft::objectId);
}

bool gf_liveCallsignTypeExists(const std::string& callsign, const std::string& type) {
    const std::vector<LiveAircraft>& live = trafficState.live;
    if (lf_keptByEngine(live, trafficState.liveByKey)) {
        return trafficState.liveByCallsignType.contains(gf_callsignTypeKey(callsign, type));
    }
    return std::any_of(live.begin(), live.end(), [&](const LiveAircraft& aircraft) {
        return aircraft.callsign == callsign && aircraft.type == type;
    });
}
