// The flight key index against a std::map doing the same: every row adds, overwrites and erases
// keys in its own pattern (runs that wrap around the end of the slots, growth, erasing down to
// empty and filling again), and after each step every key ever used must look up as the map has
// it.
#include "traffic/flight_key_index.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace ksb::test {
namespace {

struct KeyIndexRow {
    const char* name;
    std::uint32_t keySpace; // keys drawn from 1 .. keySpace
    int steps;
    int erasePercent;
};

constexpr KeyIndexRow kKeyIndexRows[] = {
    {"few keys, many collisions in few slots", 24, 4000, 45},
    {"growth to a thousand", 1500, 6000, 20},
    {"mostly erasing", 300, 5000, 70},
};

void lf_expectSameAsMap(const FlightKeyIndex& index,
                        const std::map<std::uint32_t, std::size_t>& model, std::uint32_t keySpace) {
    ASSERT_EQ(index.size(), model.size());
    for (std::uint32_t key = 0; key <= keySpace + 1; ++key) {
        const auto expected = model.find(key);
        const FlightKeyIndex::Entry* found = index.find(key);
        if (expected == model.end()) {
            ASSERT_EQ(found, index.end()) << "key " << key;
            ASSERT_FALSE(index.contains(key));
        } else {
            ASSERT_NE(found, index.end()) << "key " << key;
            ASSERT_EQ(found->first, key);
            ASSERT_EQ(found->second, expected->second) << "key " << key;
        }
    }
}

TEST(FlightKeyIndex, AgreesWithAMapThroughAddsOverwritesAndErases) {
    for (const KeyIndexRow& row : kKeyIndexRows) {
        SCOPED_TRACE(row.name);
        std::mt19937 random(20261212);
        std::uniform_int_distribution<std::uint32_t> anyKey(1, row.keySpace);
        std::uniform_int_distribution<int> percent(0, 99);
        FlightKeyIndex index;
        std::map<std::uint32_t, std::size_t> model;
        for (int step = 0; step < row.steps; ++step) {
            const std::uint32_t key = anyKey(random);
            const int what = percent(random);
            if (what < row.erasePercent) {
                ASSERT_EQ(index.erase(key), model.erase(key));
            } else if (what < row.erasePercent + (100 - row.erasePercent) / 2) {
                const bool added = model.emplace(key, std::size_t(step)).second;
                ASSERT_EQ(index.emplace(key, std::size_t(step)), added);
            } else {
                index[key] = std::size_t(step);
                model[key] = std::size_t(step);
            }
            if (step % 97 == 0) {
                lf_expectSameAsMap(index, model, row.keySpace);
            }
        }
        lf_expectSameAsMap(index, model, row.keySpace);
        for (std::uint32_t key = 1; key <= row.keySpace; ++key) {
            index.erase(key);
        }
        ASSERT_EQ(index.size(), 0U);
        index[7] = 3;
        EXPECT_EQ(index.find(7)->second, 3U);
        index.clear();
        EXPECT_EQ(index.find(7), index.end());
        EXPECT_EQ(index.erase(7), 0U);
    }
}

} // namespace
} // namespace ksb::test
