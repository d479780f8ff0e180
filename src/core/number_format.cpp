#include "core/number_format.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::array<double, kMaxFixedDecimals + 1> kScales{1e0, 1e1, 1e2, 1e3, 1e4,
                                                            1e5, 1e6, 1e7, 1e8, 1e9};
constexpr std::array<std::uint64_t, kMaxFixedDecimals + 1> kPowers{
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

char* lf_writeDigits(char* out, std::uint64_t value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (; count < width; ++count) {
        digits[count] = '0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

} // namespace

char* gf_formatFixed(char* out, double value, int decimals, bool upperCase) {
    if (!std::isfinite(value)) {
        return upperCase ? fmt::format_to(out, "{:.{}F}", value, decimals)
                         : fmt::format_to(out, "{:.{}f}", value, decimals);
    }
    // The value scaled to whole units of the last decimal: one rounding of the product, so it
    // is off by at most a part in 2^53. Its nearest integer is the exact value's too unless the
    // fraction lies that close to a half; then, and for values too large, the standard
    // library's exact conversion writes it (the same text as {fmt}'s).
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * kScales[static_cast<std::size_t>(decimals)];
    if (scaled < 0x1p52) {
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > scaled * 0x1p-51 + 0x1p-60) {
            const auto units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            const std::uint64_t power = kPowers[static_cast<std::size_t>(decimals)];
            if (std::signbit(value)) {
                *out++ = '-';
            }
            out = lf_writeDigits(out, units / power, 1);
            if (decimals > 0) {
                *out++ = '.';
                out = lf_writeDigits(out, units % power, decimals);
            }
            return out;
        }
    }
    return std::to_chars(out, out + kFixedTextRoom, value, std::chars_format::fixed, decimals).ptr;
}
