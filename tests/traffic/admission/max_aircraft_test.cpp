// The farthest aircraft in the simulator goes first when there are too many.
#include "core/controls.h"
#include "core/parameters.h"
#include "traffic/handover/aircraft_lookup.h"
#include "traffic/admission/max_aircraft.h"

#include "traffic/engine_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ksb::test::EngineTest;

// On the sphere of the system, one degree of latitude is exactly 60 NM.
constexpr double kUserLatitude = 50.0;

// The user sits at 50 N, 8 E and every aircraft is placed due north, so its distance equals the
// latitude difference times 60.
class MaxAircraftTest : public EngineTest {
protected:
    MaxAircraftTest() {
        std::lock_guard lock(trafficState.trafficMutex);
        trafficState.userState.latitude = kUserLatitude;
        trafficState.userState.longitude = 8.0;
    }
    // An aircraft north of the user at the distance.
    static void addAt(std::uint32_t key, double distanceNm,
                      LiveState state = LiveState::inSimulator) {
        LiveAircraft& aircraft = addLive(key, state, true, key - 20000 + 100);
        // For example, 5.2 NM puts the aircraft at 50 + 5.2 / 60, about 50.0867 degrees.
        aircraft.position.latitude = kUserLatitude + distanceNm / 60.0;
        aircraft.position.longitude = 8.0;
    }
    // An aircraft counts as released when its state has become beingRemoved. Keys come in the
    // order of trafficState.live.
    static std::vector<std::uint32_t> released() {
        std::vector<std::uint32_t> keys;
        for (const LiveAircraft& aircraft : trafficState.live) {
            if (aircraft.state == LiveState::beingRemoved) {
                keys.push_back(aircraft.flightKey);
            }
        }
        return keys;
    }
};

TEST_F(MaxAircraftTest, RemoveFarthestOnlyBeyondTheMargin) {
    struct Case {
        const char* name;
        double d;
        std::vector<double> distances; // keys 20001, 20002, ... in this order
        bool result;
        std::vector<std::uint32_t> released;
    };
    // In every case the return is true exactly when nothing is released. With d = 5.0, 5.05 stays.
    // With 5.2 and 5.25 the nearer 5.2 goes, since 5.25 is within its margin. With 5.2 and 5.35
    // the farther one goes.
    const Case cases[] = {
        {"only 0.05 NM farther: nothing to release", 5.0, {5.05}, true, {}},
        {"0.2 and 0.25 NM farther: the first, the second is within its margin",
         5.0,
         {5.2, 5.25},
         false,
         {20001}},
        {"0.2 and 0.35 NM farther: the second", 5.0, {5.2, 5.35}, false, {20002}},
        {"no aircraft", 5.0, {}, true, {}},
        {"-1: any aircraft in the simulator", -1.0, {0.0}, false, {20001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard lock(trafficState.trafficMutex);
        trafficState.live.clear();
        for (std::size_t i = 0; i < c.distances.size(); ++i) {
            addAt(static_cast<std::uint32_t>(20001 + i), c.distances[i]);
        }
        EXPECT_EQ(lf_removeFarthest(c.d), c.result);
        EXPECT_EQ(released(), c.released);
    }
}

// None of these three states is released, even at 30 to 50 NM, and the call still returns true.
TEST_F(MaxAircraftTest, OnlyAircraftInTheSimulatorCount) {
    std::lock_guard lock(trafficState.trafficMutex);
    addAt(20001, 30.0, LiveState::creationRequested);
    addAt(20002, 40.0, LiveState::toBeRecreated);
    addAt(20003, 50.0, LiveState::newFlight);
    EXPECT_TRUE(lf_removeFarthest(5.0));
    EXPECT_TRUE(released().empty());
}

TEST_F(MaxAircraftTest, ApplyMaxAircraftReleasesTheFarthestAboveTheLimit) {
    struct Case {
        const char* name;
        std::int32_t maxLive;
        std::vector<std::uint32_t> released;
    };
    // Seven aircraft are in the simulator. A limit of 5 releases the two farthest, 20006 at 55 NM
    // and 20004 at 40 NM, and a limit of 6 releases only 20006.
    const Case cases[] = {
        {"at the count: nothing", 7, {}},
        {"two below the count: the two farthest", 5, {20004, 20006}},
        // Releases by the farthest rule, never below the limit.
        {"six: the farthest", 6, {20006}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MAX_LIVE.setRaw(c.maxLive);
        std::lock_guard lock(trafficState.trafficMutex);
        trafficState.live.clear();
        trafficState.removals.clear();
        const double distances[] = {3.0, 12.0, 7.0, 40.0, 1.0, 55.0, 20.0};
        for (std::size_t i = 0; i < std::size(distances); ++i) {
            addAt(static_cast<std::uint32_t>(20001 + i), distances[i]);
        }
        // At 90 NM this is the farthest aircraft, but it is only creationRequested. It is never
        // released and does not count toward the limit.
        addAt(20008, 90.0, LiveState::creationRequested);
        ksb::gf_applyMaxAircraft();
        std::vector<std::uint32_t> keys = released();
        // Keys are sorted because release order is not part of the expectation.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, c.released);
        // Each release must add exactly one entry to trafficState.removals.
        EXPECT_EQ(trafficState.removals.size(), c.released.size());
    }
}

// The edit control is registered and its text set before the value goes back to the default.
// Applying the default then releases none of the three aircraft and the field reads "300".
TEST_F(MaxAircraftTest, AtTheDefaultOnlyTheFieldIsShown) {
    gf_registerControl(MAX_LIVE.createEdit(217, 34));
    lf_setControlText(MAX_LIVE.commandId());
    MAX_LIVE.setRaw(MAX_LIVE.defaultValue());
    std::lock_guard lock(trafficState.trafficMutex);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The three aircraft sit at 0, 10 and 20 NM.
        addAt(20001 + i, 10.0 * i);
    }
    ksb::gf_applyMaxAircraft();
    EXPECT_TRUE(released().empty());
    EXPECT_EQ(gf_controlState(MAX_LIVE.commandId())->text, "300");
}

} // namespace
