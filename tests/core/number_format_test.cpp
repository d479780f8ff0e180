// Fixed-point text: the same bytes as {fmt}, for the values that are easy to get wrong (exact
// halves, values whose scaled product lands next to a half, signs, the very large and small,
// infinity and NaN) and for a sweep of random ones.
#include "core/number_format.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

std::string lf_fixed(double value, int decimals, bool upperCase) {
    char text[kFixedTextRoom];
    return std::string(text, gf_formatFixed(text, value, decimals, upperCase));
}

std::string lf_fmt(double value, int decimals, bool upperCase) {
    return upperCase ? fmt::format("{:.{}F}", value, decimals)
                     : fmt::format("{:.{}f}", value, decimals);
}

TEST(NumberFormatTest, WritesTheBytesFmtWrites) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        const char* oneDecimal; // "{:.1F}", as the airport files write headings and radii
    };
    const Case cases[] = {
        {"zero", 0.0, "0.0"},
        {"negative zero", -0.0, "-0.0"},
        {"an exact half rounds to even, down", 0.25, "0.2"},
        {"an exact half rounds to even, up", 0.75, "0.8"},
        {"a radius of 12.25 m", 12.25, "12.2"},
        {"a small negative rounds to negative zero", -0.01, "-0.0"},
        {"a heading", 359.99999999, "360.0"},
        {"just below a half, scaled", 0.1499999999999999944488848768742172978818416595458984375,
         "0.1"},
        {"beyond the fast range", 1e300,
         "100000000000000005250476025520442024870446858110815915491585411551180245798890819578637"
         "137508044786404370444383288387817694252323536043057564479218478670698284838720092657"
         "580373783023379478809005936895323497079994508111903896764088007465274278014249457925"
         "8788820056842838115669472196386865459400540160.0"},
        {"the smallest denormal", std::numeric_limits<double>::denorm_min(), "0.0"},
        {"infinity", kInf, "INF"},
        {"minus infinity", -kInf, "-INF"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lf_fixed(c.value, 1, true), c.oneDecimal);
        for (int decimals = 0; decimals <= kMaxFixedDecimals; ++decimals) {
            SCOPED_TRACE(decimals);
            EXPECT_EQ(lf_fixed(c.value, decimals, true), lf_fmt(c.value, decimals, true));
            EXPECT_EQ(lf_fixed(c.value, decimals, false), lf_fmt(c.value, decimals, false));
        }
    }
}

TEST(NumberFormatTest, ASweepOfCoordinatesHalvesAndMagnitudesAgreesWithFmt) {
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
    std::uniform_int_distribution<int> exponent(-30, 60);
    int differences = 0;
    for (int i = 0; i < 200'000 && differences < 5; ++i) {
        double value = coordinate(random);
        if (i % 4 == 1) {
            // A multiple of a power of two: exact halves of the last decimal and their
            // neighbours.
            value = std::ldexp(std::round(std::ldexp(value, 10)), -10);
            value = i % 8 == 1 ? value : std::nextafter(value, 0.0);
        } else if (i % 4 == 2) {
            value = std::ldexp(value, exponent(random));
        }
        for (const int decimals : {1, 6, i % (kMaxFixedDecimals + 1)}) {
            if (lf_fixed(value, decimals, false) != lf_fmt(value, decimals, false)) {
                ++differences;
                ADD_FAILURE() << fmt::format("{:.17g} with {} decimals: {} against {}", value,
                                             decimals, lf_fixed(value, decimals, false),
                                             lf_fmt(value, decimals, false));
            }
        }
    }
}

} // namespace
