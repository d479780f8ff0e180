#pragma once
// Fixed-point text of a double, byte for byte as {fmt} writes "{:.<decimals>f}" (or "F", which
// differs only for infinity and NaN), without its cost: the files the add-on scan writes hold
// millions of coordinates, and {fmt} takes its exact but slow path for every one of them.
#include <cstddef>

// Room for any double in fixed notation with up to kMaxFixedDecimals decimals.
inline constexpr std::size_t kFixedTextRoom = 340;
inline constexpr int kMaxFixedDecimals = 9;

// Writes the text at out (kFixedTextRoom chars free) and returns its end; decimals 0 to
// kMaxFixedDecimals; upperCase: "INF" and "NAN" rather than "inf" and "nan".
char* gf_formatFixed(char* out, double value, int decimals, bool upperCase);
