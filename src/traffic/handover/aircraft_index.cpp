/*
 * Keeps the live and static record vectors and their look-ups in step: position by flight key,
 * position by simulator object id for records whose id is non-zero, and for live records a count
 * per callsign-and-type pair. Appends index the record at its new position; erasing calls
 * gf_indexMoveLastInto while both the leaving and the last record are still in place; object id,
 * callsign and type changes pass through setters so the look-ups follow. The rebuilds recompute
 * everything from the vectors, and the mismatch check compares them, repairing at a tick's start
 * and aborting at its end when KSBY_CHECKED is defined.
 */
#include "traffic/handover/aircraft_index.h"

#include "traffic/traffic_state.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using AircraftIndex = ksb::TrafficState::AircraftIndex;

// emplace never overwrites, so when two records share a key or an object id the first position
// wins.
template <class Record>
void lf_indexRebuild(const std::vector<Record>& records, AircraftIndex& byKey,
                     AircraftIndex& byObject) {
    byKey.clear();
    byObject.clear();
    for (std::size_t i = 0; i < records.size(); ++i) {
        byKey.emplace(records[i].flightKey, i);
        if (records[i].objectId != 0) {
            byObject.emplace(records[i].objectId, i);
        }
    }
}

// Must run before the last record is moved: it reads records[last] at its old place. Example: five
// records, position 1 drops record 1's keys and points the last record's keys at 1; position 4
// only drops.
template <class Record>
void lf_indexMoveLastInto(const std::vector<Record>& records, std::size_t position,
                          AircraftIndex& byKey, AircraftIndex& byObject) {
    const Record& leaving = records[position];
    byKey.erase(leaving.flightKey);
    if (leaving.objectId != 0) {
        byObject.erase(leaving.objectId);
    }
    const std::size_t last = records.size() - 1;
    if (position == last) {
        return;
    }
    const Record& moving = records[last];
    byKey[moving.flightKey] = position;
    if (moving.objectId != 0) {
        byObject[moving.objectId] = position;
    }
}

// Whether the record lies in the vector; one outside it is in no index.
template <class Record>
bool lf_inVector(const std::vector<Record>& records, const Record& aircraft) {
    // std::less gives a total order on pointers, which plain < does not guarantee for a pointer
    // outside the array.
    const std::less<const Record*> before;
    return !records.empty() && !before(&aircraft, records.data()) &&
           !before(&records.back(), &aircraft);
}

template <class Record>
void lf_indexObjectChange(const std::vector<Record>& records, const Record& aircraft,
                          std::uint32_t objectId, AircraftIndex& byObject) {
    // A record outside the vector, such as one not yet appended, only gets its field set by the
    // caller.
    if (!lf_inVector(records, aircraft)) {
        return;
    }
    const auto position = static_cast<std::size_t>(&aircraft - records.data());
    // The old id is dropped before the new one is set, so setting the same id again leaves it
    // indexed.
    if (aircraft.objectId != 0) {
        byObject.erase(aircraft.objectId);
    }
    if (objectId != 0) {
        byObject[objectId] = position;
    }
}

// One more or one fewer live aircraft with the record's callsign and type.
void lf_countCallsignType(const LiveAircraft& aircraft, bool add) {
    auto& counts = trafficState.liveByCallsignType;
    const std::string key = gf_callsignTypeKey(aircraft.callsign, aircraft.type);
    if (add) {
        ++counts[key];
        return;
    }
    const auto found = counts.find(key);
    // A pair is dropped at zero, so the map holds only pairs in use and compares equal to a fresh
    // count.
    if (found != counts.end() && --found->second == 0) {
        counts.erase(found);
    }
}

// The callsign or the type, re-counted when the record lies in the live vector.
void lf_setCountedText(LiveAircraft& aircraft, std::string LiveAircraft::*text,
                       const std::string& value) {
    // The pair must be uncounted under the old text and counted under the new one.
    const bool counted = lf_inVector(trafficState.live, aircraft);
    if (counted) {
        lf_countCallsignType(aircraft, false);
    }
    aircraft.*text = value;
    if (counted) {
        lf_countCallsignType(aircraft, true);
    }
}

// Recounts from the live vector; an empty result means the held counts match.
std::string lf_callsignTypeMismatch() {
    std::unordered_map<std::string, std::uint32_t> counts;
    for (const LiveAircraft& aircraft : trafficState.live) {
        ++counts[gf_callsignTypeKey(aircraft.callsign, aircraft.type)];
    }
    if (counts != trafficState.liveByCallsignType) {
        return fmt::format("live: {} callsign and type pairs counted for {} held",
                           trafficState.liveByCallsignType.size(), counts.size());
    }
    return {};
}

// Returns the first problem found: each record's key, and its object id when non-zero, must map to
// its own position; the sizes then catch entries left over for no record.
template <class Record>
std::string lf_indexMismatch(const char* name, const std::vector<Record>& records,
                             const AircraftIndex& byKey, const AircraftIndex& byObject) {
    std::size_t objects = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto key = byKey.find(records[i].flightKey);
        if (key == byKey.end() || key->second != i) {
            return fmt::format("{} {}: key {} not indexed at its position", name, i,
                               records[i].flightKey);
        }
        if (records[i].objectId == 0) {
            continue;
        }
        ++objects;
        const auto object = byObject.find(records[i].objectId);
        if (object == byObject.end() || object->second != i) {
            return fmt::format("{} {}: object {} not indexed at its position", name, i,
                               records[i].objectId);
        }
    }
    if (byKey.size() != records.size()) {
        return fmt::format("{}: {} keys indexed for {} records", name, byKey.size(),
                           records.size());
    }
    if (byObject.size() != objects) {
        return fmt::format("{}: {} object ids indexed for {} objects", name, byObject.size(),
                           objects);
    }
    return {};
}

} // namespace

// push_back may reallocate, so references to earlier live records do not survive this call.
// operator[] overwrites, so a key already held now points at the new record.
LiveAircraft& gf_appendLive(LiveAircraft&& aircraft) {
    std::vector<LiveAircraft>& live = trafficState.live;
    const std::size_t position = live.size();
    live.push_back(std::move(aircraft));
    LiveAircraft& added = live.back();
    trafficState.liveByKey[added.flightKey] = position;
    if (added.objectId != 0) {
        trafficState.liveByObject[added.objectId] = position;
    }
    lf_countCallsignType(added, true);
    return added;
}

// Static records have no callsign-and-type count.
AiAircraft& gf_appendStatic(AiAircraft&& aircraft) {
    std::vector<AiAircraft>& statics = trafficState.statics;
    const std::size_t position = statics.size();
    statics.push_back(std::move(aircraft));
    AiAircraft& added = statics.back();
    trafficState.staticByKey[added.flightKey] = position;
    if (added.objectId != 0) {
        trafficState.staticByObject[added.objectId] = position;
    }
    return added;
}

// The index is updated first because lf_indexObjectChange reads the record's old id.
void gf_setObjectId(LiveAircraft& aircraft, std::uint32_t objectId) {
    lf_indexObjectChange(trafficState.live, aircraft, objectId, trafficState.liveByObject);
    aircraft.objectId = objectId;
}

void gf_setLiveCallsign(LiveAircraft& aircraft, const std::string& callsign) {
    lf_setCountedText(aircraft, &LiveAircraft::callsign, callsign);
}

void gf_setLiveType(LiveAircraft& aircraft, const std::string& type) {
    lf_setCountedText(aircraft, &LiveAircraft::type, type);
}

// Example: "AB" with "C" gives "AB\0C" and "A" with "BC" gives "A\0BC", so the two pairs never
// share a key.
std::string gf_callsignTypeKey(const std::string& callsign, const std::string& type) {
    // A zero byte never occurs in either text.
    std::string key;
    key.reserve(callsign.size() + 1 + type.size());
    key.append(callsign).push_back('\0');
    key.append(type);
    return key;
}

void gf_setObjectId(AiAircraft& aircraft, std::uint32_t objectId) {
    lf_indexObjectChange(trafficState.statics, aircraft, objectId, trafficState.staticByObject);
    aircraft.objectId = objectId;
}

// Only trafficState.live is indexed; records of any other vector are left alone.
void gf_indexMoveLastInto(std::vector<LiveAircraft>& records, std::size_t position) {
    if (&records == &trafficState.live) {
        lf_countCallsignType(records[position], false);
        lf_indexMoveLastInto(records, position, trafficState.liveByKey, trafficState.liveByObject);
    }
}

void gf_indexMoveLastInto(std::vector<AiAircraft>& records, std::size_t position) {
    if (&records == &trafficState.statics) {
        lf_indexMoveLastInto(records, position, trafficState.staticByKey,
                             trafficState.staticByObject);
    }
}

void gf_rebuildLiveIndex() {
    lf_indexRebuild(trafficState.live, trafficState.liveByKey, trafficState.liveByObject);
    trafficState.liveByCallsignType.clear();
    for (const LiveAircraft& aircraft : trafficState.live) {
        lf_countCallsignType(aircraft, true);
    }
}

void gf_rebuildStaticIndex() {
    lf_indexRebuild(trafficState.statics, trafficState.staticByKey, trafficState.staticByObject);
}

std::string gf_aircraftIndexMismatch() {
    std::string live = lf_indexMismatch("live", trafficState.live, trafficState.liveByKey,
                                        trafficState.liveByObject);
    if (!live.empty()) {
        return live;
    }
    std::string callsigns = lf_callsignTypeMismatch();
    if (!callsigns.empty()) {
        return callsigns;
    }
    return lf_indexMismatch("static", trafficState.statics, trafficState.staticByKey,
                            trafficState.staticByObject);
}

// With KSBY_CHECKED defined, look-ups left wrong before the tick are rebuilt silently; otherwise
// nothing happens.
void gf_beginIndexCheck() {
#ifdef KSBY_CHECKED
    if (!gf_aircraftIndexMismatch().empty()) {
        gf_rebuildLiveIndex();
        gf_rebuildStaticIndex();
    }
#endif
}

// With KSBY_CHECKED defined, a mismatch left by the tick's own changes is printed and the process
// aborts.
void gf_endIndexCheck() {
#ifdef KSBY_CHECKED
    const std::string mismatch = gf_aircraftIndexMismatch();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "aircraft index after the tick: %s\n", mismatch.c_str());
        std::abort();
    }
#endif
}
