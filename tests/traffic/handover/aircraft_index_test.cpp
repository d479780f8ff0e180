// The indices beside the live and static vectors after each way a record comes, changes or goes:
// each row starts from the same engine, does one thing, and then every index must agree with its
// vector and every present and removed flight key and object id must look up as the walk would,
// and every callsign and type of a live aircraft (and no other) count as shown.
#include "core/flight_records.h"
#include "core/link_records.h"
#include "traffic/handover/aircraft_index.h"
#include "traffic/handover/aircraft_lookup.h"
#include "traffic/handover/creation_cancel.h"
#include "traffic/handover/inbound_records.h"
#include "traffic/handover/live_dispatch.h"
#include "traffic/traffic_state.h"

#include "support/traffic_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ksb::test {
namespace {

// Live: key, object (0 = none yet), callsign. All wait in their start-up, so no tick drives them;
// the last is a new flight.
struct IndexTestLive {
    std::uint32_t key;
    std::uint32_t object;
    const char* callsign;
};
// Six live flights: 0x4ca003, 0x4ca004 and 0x4ca006 start with no object, and only 0x4ca004 and
// 0x4ca006 ever get one, from a row (104 and 106).
constexpr IndexTestLive kIndexLive[] = {
    {0x4ca001, 101, "IDX1"}, {0x4ca002, 102, "IDX2"}, {0x4ca003, 0, "IDX3"},
    {0x4ca004, 0, "IDX4"},   {0x4ca005, 105, "IDX5"}, {0x4ca006, 0, "IDX6"},
};
// Static key 2 has no object; it is the one whose creation is queued below, so only cancel and
// refusal rows can remove it.
constexpr IndexTestLive kIndexStatic[] = {{1, 201, "STA1*"}, {2, 0, "STA2*"}, {3, 203, "STA3*"}};

// A live aircraft's callsign and type after a row.
struct IndexNames {
    const char* callsign;
    const char* type;
};

// goneKeys and goneObjects must no longer look up after the row. newObjects lists objects the row
// binds that the fixture never had.
struct IndexRow {
    const char* name;
    std::function<void()> act; // under the traffic mutex
    std::set<std::uint32_t> goneKeys;
    std::set<std::uint32_t> goneObjects;
    std::set<std::uint32_t> newObjects;
    std::map<std::uint32_t, IndexNames> renamed = {}; // by key; the others keep theirs, type ""
};

// The engine of every row.
class IndexScene {
public:
    // The harness member is built before this body runs, so every record is appended after it
    // exists. The body takes the traffic mutex itself, which is why callers build the scene before
    // locking.
    IndexScene() {
        std::lock_guard traffic(trafficState.trafficMutex);
        // The admission hook is replaced by one that does nothing, so whatever calls it during a
        // row leaves the scene as built.
        trafficState.hooks.admitNewAircraft = [](LiveAircraft&) {};
        for (const IndexTestLive& l : kIndexLive) {
            LiveAircraft a;
            a.flightKey = l.key;
            a.callsign = l.callsign;
            // Only the last flight starts as a new flight; the rest wait as creation requested,
            // which no tick drives.
            a.state = l.key == 0x4ca006 ? LiveState::newFlight : LiveState::creationRequested;
            PositionSample airborne;
            airborne.airborne = true;
            airborne.altitude = 3000.0;
            a.samples.push_back(airborne);
            // The record goes in through the append and set helpers rather than straight into the
            // vector. The "append" row checks that the indices agree after this construction
            // alone. An object of 0 is passed for the flights that have none.
            LiveAircraft& added = gf_appendLive(std::move(a));
            gf_setObjectId(added, l.object);
        }
        AiCreateRequest request;
        request.callsign = "IDX3";
        request.flightKey = 0x4ca003;
        // A queued creation for IDX3, so that the cancel row finds it and the key goes with it.
        trafficState.liveCreations.push_back(request);
        for (const IndexTestLive& s : kIndexStatic) {
            AiAircraft a;
            a.flightKey = s.key;
            a.callsign = s.callsign;
            a.objectId = s.object;
            a.state = LiveState::creationRequested;
            gf_appendStatic(std::move(a));
        }
        // The same request is reused with only its callsign and key changed, for the static STA2*.
        request.callsign = "STA2*";
        request.flightKey = 2;
        trafficState.staticCreations.push_back(request);
    }

    TrafficHarness harness;
};

// Hands the record straight to the handler rather than posting it, so it takes effect inside the
// row under the caller's lock. Both values are zero; key carries the flight key.
void lf_indexPost(SimInboundKind kind, std::uint32_t object, std::uint32_t key) {
    lf_onSimEvent(SimInboundRecord{object, key, 0, kind, 0.0, 0.0});
}

TEST(AircraftIndex, EveryWayARecordGoesKeepsTheIndicesWithTheirVectors) {
    const IndexRow rows[] = {
        {"append", [] {}, {}, {}, {}},
        {"kind 0 binds a live object",
         [] { lf_indexPost(SimInboundKind::liveAdded, 104, 0x4ca004); },
         {},
         {},
         {104}},
        {"kind 2 of the first live moves the last in",
         [] { lf_indexPost(SimInboundKind::objectRemoved, 101, 0); },
         {0x4ca001},
         {101},
         {}},
        {"kind 2 of the last live",
         [] {
             // The new flight at the end bound first, then removed.
             gf_setObjectId(trafficState.live.back(), 106);
             // Binding first puts 106 in the object index, so the removal must take it out of both
             // indices while erasing the last element.
             lf_indexPost(SimInboundKind::objectRemoved, 106, 0);
         },
         {0x4ca006},
         {106},
         {}},
        {"kind 2 of a static",
         [] { lf_indexPost(SimInboundKind::objectRemoved, 201, 0); },
         {1},
         {201},
         {}},
        {"kind 6 of a live",
         [] { lf_indexPost(SimInboundKind::creationRefused, 0, 0x4ca002); },
         {0x4ca002},
         {102},
         {}},
        {"kind 6 of a static",
         [] { lf_indexPost(SimInboundKind::creationRefused, 0, 2); },
         {2},
         {},
         {}},
        {"cancelled creations",
         [] {
             // Both cancels must report that they found something; keys 0x4ca003 and 2 are then
             // expected gone.
             EXPECT_TRUE(lf_cancelQueuedCreations("IDX3"));
             EXPECT_TRUE(lf_cancelStaticCreation("STA2*"));
         },
         {0x4ca003, 2},
         {},
         {}},
        {"the erase pass keeps the order",
         [] {
             // Two records are marked in different ways and one update pass erases both: the
             // blocked new flight and 0x4ca002 with its object 102.
             lf_indexPost(SimInboundKind::blockedCallsign, 0, 0x4ca006);
             gf_liveByKey(0x4ca002)->erase = true;
             lf_updateLiveAircraft(trafficState.tickCounter.load());
         },
         {0x4ca002, 0x4ca006},
         {102},
         {}},
        {"a new callsign",
         [] { gf_setLiveCallsign(*gf_liveByKey(0x4ca005), "IDX7"); },
         {},
         {},
         {},
         {{0x4ca005, {"IDX7", ""}}}},
        {"a new type, then the erase of the last",
         [] {
             // After this, IDX1/A320 must count as shown and IDX1 with an empty type must not.
             gf_setLiveType(*gf_liveByKey(0x4ca001), "A320");
             lf_indexPost(SimInboundKind::creationRefused, 0, 0x4ca006);
         },
         {0x4ca006},
         {},
         {},
         {{0x4ca001, {"IDX1", "A320"}}}},
        {"two of one callsign and type, one renamed",
         [] {
             // IDX1 moves to 0x4ca002 before 0x4ca001 leaves it. Renaming 0x4ca001 away must not
             // drop the entry of the other holder, so IDX1 stays shown, IDX8 appears and IDX2
             // goes.
             gf_setLiveCallsign(*gf_liveByKey(0x4ca002), "IDX1");
             gf_setLiveCallsign(*gf_liveByKey(0x4ca001), "IDX8");
         },
         {},
         {},
         {},
         {{0x4ca001, {"IDX8", ""}}, {0x4ca002, {"IDX1", ""}}}},
    };
    // Each row gets a fresh scene, so no row depends on another's result.
    for (const IndexRow& row : rows) {
        SCOPED_TRACE(row.name);
        IndexScene scene;
        std::lock_guard traffic(trafficState.trafficMutex);
        row.act();
        EXPECT_EQ(gf_aircraftIndexMismatch(), "");
        std::set<std::string> shown; // callsign and type, as the feed intake asks
        for (const IndexTestLive& l : kIndexLive) {
            LiveAircraft* byKey = gf_liveByKey(l.key);
            // A removed key must not look up, and its names are left out of the shown set.
            if (row.goneKeys.count(l.key) != 0) {
                EXPECT_EQ(byKey, nullptr) << l.callsign;
                continue;
            }
            ASSERT_NE(byKey, nullptr) << l.callsign;
            const auto renamed = row.renamed.find(l.key);
            const IndexNames names =
                renamed == row.renamed.end() ? IndexNames{l.callsign, ""} : renamed->second;
            EXPECT_EQ(byKey->callsign, names.callsign);
            EXPECT_EQ(byKey->type, names.type);
            shown.insert(std::string(names.callsign) + "/" + names.type);
        }
        // Every candidate callsign is crossed with both types, so a stale entry shows too. After
        // the rename to IDX7, IDX5 with an empty type must report false.
        for (const char* callsign :
             {"IDX1", "IDX2", "IDX3", "IDX4", "IDX5", "IDX6", "IDX7", "IDX8"}) {
            for (const char* type : {"", "A320"}) {
                EXPECT_EQ(gf_liveCallsignTypeExists(callsign, type),
                          shown.count(std::string(callsign) + "/" + type) != 0)
                    << callsign << "/" << type;
            }
        }
        // Statics are never renamed, so a present one keeps its table callsign.
        for (const IndexTestLive& s : kIndexStatic) {
            AiAircraft* byKey = gf_staticByKey(s.key);
            EXPECT_EQ(byKey == nullptr, row.goneKeys.count(s.key) != 0) << s.callsign;
            if (byKey != nullptr) {
                EXPECT_EQ(byKey->callsign, s.callsign);
            }
        }
        // 104 and 106 are bound only by rows. Objects at or above 200 are statics.
        std::vector<std::uint32_t> objects{101, 102, 104, 105, 106, 201, 203};
        for (const std::uint32_t object : objects) {
            const bool fixtureObject = object != 104 && object != 106;
            const bool present = (fixtureObject || row.newObjects.count(object) != 0) &&
                                 row.goneObjects.count(object) == 0;
            // The live pointer converts to AiAircraft, so one objectId check serves both vectors.
            const AiAircraft* found = object >= 200
                                          ? gf_staticByObject(object)
                                          : static_cast<const AiAircraft*>(gf_liveByObject(object));
            EXPECT_EQ(found != nullptr, present) << "object " << object;
            if (found != nullptr) {
                EXPECT_EQ(found->objectId, object);
            }
        }
        // Object 0 means none, so it must never match a record, even with several live flights
        // still unbound.
        EXPECT_EQ(gf_liveByObject(0), nullptr);
        EXPECT_EQ(gf_staticByObject(0), nullptr);
    }
}

TEST(AircraftIndex, TheResetEmptiesTheIndices) {
    IndexScene scene;
    // The reset runs before the lock is taken; afterwards the four indices must be empty and no
    // lookup may find a scene record.
    trafficState.reset();
    std::lock_guard traffic(trafficState.trafficMutex);
    EXPECT_EQ(gf_aircraftIndexMismatch(), "");
    EXPECT_TRUE(trafficState.liveByKey.empty());
    EXPECT_TRUE(trafficState.liveByObject.empty());
    EXPECT_TRUE(trafficState.staticByKey.empty());
    EXPECT_TRUE(trafficState.staticByObject.empty());
    for (const IndexTestLive& l : kIndexLive) {
        EXPECT_EQ(gf_liveByKey(l.key), nullptr);
    }
    EXPECT_EQ(gf_liveByObject(101), nullptr);
    EXPECT_EQ(gf_staticByObject(201), nullptr);
}

} // namespace
} // namespace ksb::test
