// The operations on stand options: matching, the range test, adding and marking a slot.
#include "traffic/stands/stand_options.h"

#include "core/flight_text.h"

#include "traffic/stand_test_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ksb::test::gf_optionText;
using ksb::test::gf_testOption;
using ksb::test::StandTest;

// Adds nothing to StandTest; the tests below use its fixture harness, whose captured log the range
// and marking tests read for exception lines.
class StandOptionsTest : public StandTest {};

// The flight is BAW A320 throughout. Each case starts from option number 3 of day 2, with callsign
// BAW1 and slot 20, moved to EZY A319 with coupled callsign BAW2. The airline-and-type path can
// therefore only match where a case sets both fields back.
TEST_F(StandOptionsTest, AnOptionMatchesByCallsignOrAirlineAndTypeWhenItCounts) {
    Flight flight;
    flight.airline = "BAW";
    flight.type = "A320";
    struct Case {
        const char* name;
        std::function<void(StandObservation&)> change;
        std::string key;
        bool matches;
        bool found; // by gf_findStandOption over a list of that option alone
    };
    // The last two rows tell the two functions apart. With an empty key, gf_standOptionMatches
    // still answers true, by airline and type or against an emptied coupled callsign, while
    // gf_findStandOption finds nothing for an empty key.
    const Case cases[] = {
        {"callsign", [](StandObservation&) {}, "BAW1", true, true},
        {"coupled callsign", [](StandObservation&) {}, "BAW2", true, true},
        {"neither callsign", [](StandObservation&) {}, "EZY5", false, false},
        {"airline and type", [](StandObservation& o) { o.airline = "BAW", o.type = "A320"; },
         "EZY5", true, true},
        {"airline alone", [](StandObservation& o) { o.airline = "BAW"; }, "EZY5", false, false},
        {"type alone", [](StandObservation& o) { o.type = "A320"; }, "EZY5", false, false},
        {"number 0", [](StandObservation& o) { o.sequenceNumber = 0; }, "BAW1", false, false},
        {"excluded", [](StandObservation& o) { o.excluded = true; }, "BAW1", false, false},
        {"soft", [](StandObservation& o) { o.soft = true; }, "BAW1", false, false},
        {"empty key, airline and type",
         [](StandObservation& o) { o.airline = "BAW", o.type = "A320"; }, "", true, false},
        {"empty key, no coupled callsign", [](StandObservation& o) { o.coupledCallsign = ""; }, "",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandObservation option = gf_testOption(3, 2, {20});
        option.airline = "EZY";
        option.type = "A319";
        option.coupledCallsign = "BAW2";
        c.change(option);
        EXPECT_EQ(gf_standOptionMatches(c.key, flight, option), c.matches);
        EXPECT_EQ(gf_findStandOption({option}, c.key, flight), c.found);
    }
    // Any option of the list will do.
    StandObservation other = gf_testOption(1, 2, {});
    // The first entry is numbered 0 and so can never match; the hit comes from the second, by its
    // callsign EZY5. An empty list answers false.
    other.callsign = "EZY5";
    EXPECT_TRUE(gf_findStandOption({gf_testOption(0, 2, {}), other}, "EZY5", flight));
    EXPECT_FALSE(gf_findStandOption({}, "EZY5", flight));
}

// testRange looks from the start slot down through count more slots of one day (start, start-1,
// ..., start-count). When nothing is found and that range passes below slot 0, carry says how many
// slots remain for the day before, capped at 46; otherwise carry is -1. Worked: start 2, count 5
// checks 2, 1, 0 and carries 5-2 = 3; start 47, count 3 checks 47 down to 44.
TEST_F(StandOptionsTest, TheRangeTestCarriesIntoThePreviousDay) {
    struct Case {
        const char* name;
        int start;
        int count;
        std::vector<int> slots;
        bool hit;
        int carry;
    };
    const Case cases[] = {
        {"2 over 5 reaches below 0", 2, 5, {3}, false, 3},
        {"2 over 5 finds slot 0", 2, 5, {0}, true, -1},
        {"the start itself", 20, 0, {20}, true, -1},
        {"47 over 3 finds 44", 47, 3, {44}, true, -1},
        {"47 over 3 stops at 44", 47, 3, {43}, false, -1},
        {"1 over 1 ends at slot 0 without carry", 1, 1, {}, false, -1},
        {"0 over 47: carry capped at 46", 0, 47, {}, false, 46},
        {"0 over 46", 0, 46, {}, false, 46},
        {"5 over 20", 5, 20, {}, false, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandObservation option = gf_testOption(1, 3, {});
        for (const int slot : c.slots) {
            option.halfHours.set(static_cast<std::size_t>(slot));
        }
        // Seeded with 99, so each case shows that testRange writes the carry itself, -1 included.
        int carry = 99;
        EXPECT_EQ(testRange(option, c.start, c.count, carry), c.hit);
        EXPECT_EQ(carry, c.carry);
    }

    // Every bit is set, so the false answers below can only come from the out-of-range start.
    const StandObservation full = [] {
        StandObservation o = gf_testOption(1, 3, {});
        o.halfHours.set();
        return o;
    }();
    // 48 is one past the last slot and -1 one before the first. Either makes testRange answer
    // false with carry -1 and log the start and offset.
    for (const int start : {48, -1}) {
        SCOPED_TRACE(start);
        int carry = 99;
        EXPECT_FALSE(testRange(full, start, 5, carry));
        EXPECT_EQ(carry, -1);
        EXPECT_EQ(harness.log().body().back(),
                  "===> exception invalid bitset position in testRange, start: " +
                      std::to_string(start) + ", offset: 5");
    }
}

// gf_updateStandOption sets the slot on the first option with the given number and folds the
// callsign in. An empty callsign changes nothing, and one fills an empty option callsign. One
// equal to the callsign or the coupled callsign changes nothing, and any other replaces the
// coupled callsign, after one trailing '_' is dropped. Worked: slot 21 of day 3 turns option 2's
// 'hh 20' into 'hh 20,21'.
TEST_F(StandOptionsTest, MarkingASlotLearnsTheCallsigns) {
    struct Case {
        const char* name;
        std::string optionCallsign;
        std::string given;
        std::uint32_t number;
        bool result;
        std::string expected; // text of option 2 afterwards
    };
    const Case cases[] = {
        {"empty callsign changes no callsign", "BAW1", "", 2, true, "2 day 3 hh 20,21 BAW1:BAW2"},
        {"the first callsign", "", "BAW7", 2, true, "2 day 3 hh 20,21 BAW7:BAW2"},
        {"the option's callsign", "BAW1", "BAW1", 2, true, "2 day 3 hh 20,21 BAW1:BAW2"},
        {"the coupled callsign", "BAW1", "BAW2", 2, true, "2 day 3 hh 20,21 BAW1:BAW2"},
        {"a new one replaces the coupled", "BAW1", "BAW9", 2, true, "2 day 3 hh 20,21 BAW1:BAW9"},
        {"a ghost's mark is dropped", "BAW1", "BAW9_", 2, true, "2 day 3 hh 20,21 BAW1:BAW9"},
        {"a missing number", "BAW1", "BAW9", 7, false, "2 day 3 hh 20 BAW1:BAW2"},
        {"number 0 never answers", "BAW1", "BAW9", 0, false, "2 day 3 hh 20 BAW1:BAW2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParkPosition stand;
        // A number-0 option first, then two options numbered 2. Only the first of these takes the
        // slot, and number 0 is never matched even though the list holds one.
        stand.observations = {gf_testOption(0, 3, {}), gf_testOption(2, 3, {20}),
                              gf_testOption(2, 3, {})};
        stand.observations[1].callsign = c.optionCallsign;
        stand.observations[1].coupledCallsign = "BAW2";
        EXPECT_EQ(gf_updateStandOption(stand, gf_packDayHalfHour(3, 21), c.number, c.given),
                  c.result);
        EXPECT_EQ(gf_optionText(stand.observations[1]), c.expected);
        // Only the first option of the number answers.
        EXPECT_TRUE(stand.observations[0].halfHours.none());
        EXPECT_TRUE(stand.observations[2].halfHours.none());
    }

    // Slot 48 is out of range: the update answers false, logs the option's text and leaves the
    // option as it was.
    ParkPosition stand;
    stand.observations = {gf_testOption(2, 3, {20})};
    stand.observations[0].coupledCallsign = "BAW2";
    EXPECT_FALSE(gf_updateStandOption(stand, gf_packDayHalfHour(3, 48), 2, "BAW9"));
    EXPECT_EQ(harness.log().body().back(),
              "Update Option exception invalid bitset position 2 BAW A320 G-EUUA BAW1:BAW2 day 3 "
              "hh 20");
    EXPECT_EQ(gf_optionText(stand.observations[0]), "2 day 3 hh 20 BAW1:BAW2");
}

// gf_addStandOption drops number-0 options at the end of the list and takes airline and type from
// the database entry of the registration, falling back to the flight's EZY A319. Worked: after 1,
// 3, 0, 0 the two trailing zeros go, the new option gets 4 and three remain. After 1, 0, 2 the
// inner zero stays, the new one gets 3 and four remain.
TEST_F(StandOptionsTest, AnAddedOptionIsNumberedAndNamedFromTheDatabase) {
    Flight flight;
    flight.airline = "EZY";
    flight.type = "A319";
    struct Case {
        const char* name;
        std::vector<std::uint32_t> numbers; // of the options before
        std::string registration;
        std::string callsign;
        bool soft;
        std::uint32_t number;
        std::size_t size;
        std::string airlineType;
        std::string callsignStored;
    };
    // One trailing '_' of the callsign is dropped, so 'BAW1__' is stored as 'BAW1_'; the
    // registration is stored exactly as given, DAIPA included.
    const Case cases[] = {
        {"first option", {}, "G-EUUA", "BAW1", false, 1, 1, "BAW A320", "BAW1"},
        {"after trailing number-0 options",
         {1, 3, 0, 0},
         "G-EUUA",
         "BAW1",
         false,
         4,
         3,
         "BAW A320",
         "BAW1"},
        {"number 0 inside the list stays",
         {1, 0, 2},
         "G-EUUA",
         "BAW1",
         false,
         3,
         4,
         "BAW A320",
         "BAW1"},
        {"one trailing '_' dropped", {}, "G-EUUA", "BAW1__", false, 1, 1, "BAW A320", "BAW1_"},
        {"operator code first", {}, "G-EUPT", "SHT4", false, 1, 1, "SHT A320", "SHT4"},
        {"hyphenated spelling", {}, "DAIPA", "DLH4", true, 1, 1, "DLH A320", "DLH4"},
        {"unknown registration: the flight's",
         {},
         "G-ZZZZ",
         "EZY5",
         false,
         1,
         1,
         "EZY A319",
         "EZY5"},
        {"no registration: the flight's", {}, "", "EZY5", true, 1, 1, "EZY A319", "EZY5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParkPosition stand;
        for (const std::uint32_t number : c.numbers) {
            stand.observations.push_back(gf_testOption(number, 1, {}));
        }
        // Day 6, slot 33: the added option holds that slot alone, as checked below.
        EXPECT_EQ(gf_addStandOption(stand, flight, c.soft, gf_packDayHalfHour(6, 33), c.callsign,
                                    c.registration),
                  c.number);
        ASSERT_EQ(stand.observations.size(), c.size);
        const StandObservation& added = stand.observations.back();
        EXPECT_EQ(gf_airlineTypeKey(added), c.airlineType);
        EXPECT_EQ(added.registration, c.registration);
        EXPECT_EQ(added.callsign, c.callsignStored);
        EXPECT_EQ(added.coupledCallsign, "");
        EXPECT_EQ(added.sequenceNumber, c.number);
        EXPECT_EQ(added.day, 6);
        EXPECT_EQ(added.halfHours, std::bitset<48>().set(33));
        // Each added option comes out learned and not excluded, with soft taken from the argument.
        EXPECT_TRUE(added.learned);
        EXPECT_EQ(added.soft, c.soft);
        EXPECT_FALSE(added.excluded);
    }

    // A slot out of range changes nothing, not even the trailing number-0 options.
    ParkPosition stand;
    stand.observations = {gf_testOption(1, 1, {}), gf_testOption(0, 1, {})};
    // Unlike the update, which catches the error and logs it, the add lets the out_of_range for
    // slot 48 reach its caller.
    try {
        gf_addStandOption(stand, flight, false, gf_packDayHalfHour(6, 48), "EZY5", "");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid bitset position");
    }
    EXPECT_EQ(stand.observations.size(), 2u);
}

} // namespace
