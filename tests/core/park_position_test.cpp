// The stand constructor: the unit of the radius, the start values and the tracking maps.
#include "core/airport_records.h"
#include "core/flight_key_hash.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The search maps must hash with the project's flight-key hash over 32-bit keys.
static_assert(std::is_same_v<StandSearchMap::hasher, ksb::FlightKeyHash>);
static_assert(std::is_same_v<StandSearchMap::key_type, std::uint32_t>);

// A fresh map is empty, with the bucket count that a map asked for 8 buckets gets and the standard
// default maximum load factor of 1.0.
void expectFreshMap(const StandSearchMap& map) {
    EXPECT_TRUE(map.empty());
    // The library rounds a wish of 8 buckets up to its own size.
    EXPECT_EQ(map.bucket_count(), StandSearchMap(8).bucket_count());
    EXPECT_GE(map.bucket_count(), 8u);
    EXPECT_EQ(map.max_load_factor(), 1.0f);
}

// The constructor takes the radius in metres and keeps it in nautical miles, dividing by 1852:
// 1852 m becomes 1.0 and 40 m about 0.0216.
TEST(ParkPosition, TheConstructorKeepsTheRadiusInNauticalMiles) {
    struct Case {
        const char* name;
        double metres;
        double nauticalMiles;
    };
    const Case cases[] = {
        {"one nautical mile", 1852.0, 1.0},
        {"the smallest written radius", 18.52, 0.01},
        {"a gate", 40.0, 40.0 / 1852.0},
        {"none", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments in the order used here: observations, name, latitude, longitude, heading,
        // radius in metres, then the cargo, ramp and heli flags.
        const ParkPosition stand({}, "A1", 0.0, 0.0, 0.0, c.metres, false, false, false);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, since 18.52 / 1852 need not come
        // out exactly as 0.01.
        EXPECT_DOUBLE_EQ(stand.radius, c.nauticalMiles);
    }
}

TEST(ParkPosition, TheConstructorTakesTheFileValuesAndStartsEverythingElseCleared) {
    StandObservation seen;
    seen.airline = "KLM";
    seen.sequenceNumber = 1;
    seen.halfHours.set(14);
    std::vector<StandObservation> observations{seen, seen};
    // The address of the vector's buffer; it must still be the buffer inside the stand after
    // construction.
    const StandObservation* held = observations.data();

    ParkPosition stand(std::move(observations), std::string("D7"), 52.308611, 4.763889,
                       std::numbers::pi / 2, 45.0, true, true, false);
    // Moved in, not copied.
    EXPECT_EQ(stand.observations.data(), held);
    ASSERT_EQ(stand.observations.size(), 2u);
    EXPECT_EQ(stand.observations[1].airline, "KLM");
    // testTraffic was never set on the observation, so its default of false must come through.
    EXPECT_FALSE(stand.observations[0].testTraffic);
    EXPECT_EQ(stand.name, "D7");
    EXPECT_EQ(stand.latitude, 52.308611);
    EXPECT_EQ(stand.longitude, 4.763889);
    EXPECT_EQ(stand.heading, std::numbers::pi / 2);
    EXPECT_TRUE(stand.cargo);
    EXPECT_TRUE(stand.ramp);
    EXPECT_FALSE(stand.heli);
    // Every field the constructor does not take must start at zero, false or empty.
    EXPECT_EQ(stand.standId, 0u);
    for (const bool flag : {stand.manual, stand.radiusChanged, stand.cargoChanged, stand.relettered,
                            stand.taken, stand.occupied, stand.blocked, stand.adjacentTaken}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_TRUE(stand.adjacentStandIds.empty());
    // The adjacent list starts empty but with room already reserved for at least 8 ids.
    EXPECT_GE(stand.adjacentStandIds.capacity(), 8u);
    expectFreshMap(stand.realSearchMap);
    expectFreshMap(stand.softSearchMap);

    // With only the heli flag passed true, cargo and ramp must stay false.
    const ParkPosition helipad({}, "H1", 0.0, 0.0, 0.0, 20.0, false, false, true);
    EXPECT_TRUE(helipad.heli);
    EXPECT_FALSE(helipad.cargo);
    EXPECT_FALSE(helipad.ramp);
}

TEST(ParkPosition, DefaultAndCopiedStandsHaveTheSameMaps) {
    const ParkPosition empty;
    expectFreshMap(empty.realSearchMap);
    expectFreshMap(empty.softSearchMap);

    ParkPosition stand({}, "B2", 1.0, 2.0, 3.0, 1852.0, false, true, false);
    // operator[] inserts a default entry under key 10001, so the copy has one entry to carry over.
    stand.realSearchMap[10001];
    const ParkPosition copy = stand;
    EXPECT_EQ(copy.name, "B2");
    EXPECT_EQ(copy.radius, 1.0);
    EXPECT_EQ(copy.realSearchMap.count(10001), 1u);
    // A copied map must keep the stand's load factor as well as its entries.
    EXPECT_EQ(copy.softSearchMap.max_load_factor(), 1.0f);
}

TEST(ParkPosition, AResetStandIsTheStandTheConstructorMakes) {
    // A stand that has been everything: learned on, searched, numbered, flagged; and one whose
    // maps and lists were moved away.
    ParkPosition used({}, "A1", 1.0, 2.0, 3.0, 100.0, true, true, true);
    used.observations.emplace_back();
    for (std::uint32_t key = 10001; key < 10040; ++key) {
        used.realSearchMap[key];
        used.softSearchMap[key];
    }
    used.adjacentStandIds = {1, 2, 3};
    used.standId = 7;
    used.manual = used.radiusChanged = used.cargoChanged = used.relettered = true;
    used.taken = used.occupied = used.blocked = used.adjacentTaken = true;
    // Moving from this stand leaves its vectors, text and maps valid but unspecified; reset must
    // rebuild it as fully as the used stand.
    ParkPosition movedFrom({}, "A2", 1.0, 2.0, 3.0, 100.0, true, true, true);
    const ParkPosition taker = std::move(movedFrom);

    std::vector<StandObservation> observations(1);
    // The stand a fresh constructor makes from the same arguments that each reset below gets.
    const ParkPosition made(std::vector<StandObservation>(observations), std::string("D7"),
                            52.308611, 4.763889, std::numbers::pi / 2, 45.0, true, false, false);
    for (ParkPosition* stand : {&used, &movedFrom}) {
        SCOPED_TRACE(stand->name);
        // Each reset gets its own copy of the observations as a temporary, so both stands start
        // from one element.
        stand->reset(std::vector<StandObservation>(observations), std::string("D7"), 52.308611,
                     4.763889, std::numbers::pi / 2, 45.0, true, false, false);
        EXPECT_EQ(stand->observations.size(), 1u);
        EXPECT_EQ(stand->name, made.name);
        EXPECT_EQ(stand->latitude, made.latitude);
        EXPECT_EQ(stand->longitude, made.longitude);
        EXPECT_EQ(stand->heading, made.heading);
        EXPECT_EQ(stand->radius, made.radius);
        EXPECT_EQ(stand->standId, 0u);
        // Ramp and heli were true on both stands and are passed false, so reset must overwrite
        // them too and not only the tracking flags.
        for (const bool flag : {stand->manual, stand->radiusChanged, stand->cargoChanged,
                                stand->relettered, stand->taken, stand->occupied, stand->blocked,
                                stand->adjacentTaken, stand->ramp, stand->heli}) {
            EXPECT_FALSE(flag);
        }
        // Cargo was passed true, so it is the one flag that must come out set.
        EXPECT_TRUE(stand->cargo);
        EXPECT_TRUE(stand->adjacentStandIds.empty());
        EXPECT_GE(stand->adjacentStandIds.capacity(), 8u);
        expectFreshMap(stand->realSearchMap);
        expectFreshMap(stand->softSearchMap);
    }
}

} // namespace
