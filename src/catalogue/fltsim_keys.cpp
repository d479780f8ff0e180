/*
 * Matches the key lines and [fltsim.N] header lines of aircraft.cfg and sim.cfg byte by byte, with
 * no regex engine. lf_matchKeyValue does the parsing. Each lf_match* wrapper fixes one key, and
 * through lf_matchInto it writes the caller's field only when the value is non-empty, so a miss
 * never clears a field that is already set. Header numbers come back as digit text for the caller
 * to parse. The functions keep no state.
 */
#include "catalogue/fltsim_keys.h"

#include <array>

bool lf_isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char lf_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

namespace {

// What ECMAScript's '.' does not match.
bool lf_isLineTerminator(char c) {
    return c == '\n' || c == '\r';
}

// Case folding covers ASCII only, so bytes of 0x80 and above must be equal to match.
bool lf_startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lf_lower(text[i]) != lf_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

std::size_t lf_skipSpaces(std::string_view text, std::size_t pos) {
    while (pos < text.size() && lf_isSpace(text[pos])) {
        ++pos;
    }
    return pos;
}

bool lf_matchInto(std::string_view line, std::string_view key, std::string& out) {
    std::string value = lf_matchKeyValue(line, key);
    if (value.empty()) {
        return false;
    }
    out = std::move(value);
    return true;
}

} // namespace

// Example: "  Title = My Plane  // x " with key "title" gives "My Plane  // x". With "titles=x",
// the byte after "title" is 's' and not '=', so the result is empty.
std::string lf_matchKeyValue(std::string_view line, std::string_view key) {
    std::size_t pos = lf_skipSpaces(line, 0);
    if (!lf_startsWithNoCase(line.substr(pos), key)) {
        return {};
    }
    pos = lf_skipSpaces(line, pos + key.size());
    if (pos >= line.size() || line[pos] != '=') {
        return {};
    }
    const std::size_t first = lf_skipSpaces(line, pos + 1);
    std::size_t end = line.size();
    while (end > first && lf_isSpace(line[end - 1])) {
        --end;
    }
    if (end == first) {
        return {};
    }
    const std::string_view value = line.substr(first, end - first);
    // Trailing CR or LF were already trimmed as blanks, so only an embedded one gets here; the
    // line is then refused, because the regex '.' would not cross it.
    for (const char c : value) {
        if (lf_isLineTerminator(c)) {
            return {};
        }
    }
    return std::string(value);
}

bool lf_matchTitle(std::string_view line, std::string& out) {
    return lf_matchInto(line, "title", out);
}

bool lf_matchSim(std::string_view line, std::string& out) {
    return lf_matchInto(line, "sim", out);
}

bool lf_matchModel(std::string_view line, std::string& out) {
    return lf_matchInto(line, "model", out);
}

bool lf_matchTexture(std::string_view line, std::string& out) {
    return lf_matchInto(line, "texture", out);
}

bool lf_matchAtcId(std::string_view line, std::string& out) {
    return lf_matchInto(line, "atc_id", out);
}

bool lf_matchAtcParkingTypes(std::string_view line, std::string& out) {
    return lf_matchInto(line, "atc_parking_types", out);
}

std::string lf_matchAtcModel(std::string_view line) {
    return lf_matchKeyValue(line, "atc_model");
}

std::string lf_matchAtcParkingCodes(std::string_view line) {
    return lf_matchKeyValue(line, "atc_parking_codes");
}

// This is a raw, case-sensitive search anywhere in the line, so it also sees a commented-out
// "//atc_id=X", which lf_matchAtcId does not match.
bool lf_hasAtcIdKey(std::string_view line) {
    return line.find("atc_id=") != std::string_view::npos;
}

bool lf_hasAtcParkingTypesKey(std::string_view line) {
    return line.find("atc_parking_types") != std::string_view::npos;
}

// A line commented out with "//" never counts as a header, even though the fallback search below
// would find "[fltsim." in it.
std::string lf_matchFltSimHeader(std::string_view line) {
    if (line.starts_with("//")) {
        return {};
    }
    // "\s*(\[fltsim\.)(\d+)\]\s*" as a whole.
    std::size_t pos = lf_skipSpaces(line, 0);
    if (lf_startsWithNoCase(line.substr(pos), "[fltsim.")) {
        // 8 is the length of "[fltsim.". Example: " [FLTSIM.12] " gives "12".
        pos += 8;
        const std::size_t digits = pos;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
            ++pos;
        }
        if (pos > digits && pos < line.size() && line[pos] == ']' &&
            lf_skipSpaces(line, pos + 1) == line.size()) {
            return std::string(line.substr(digits, pos - digits));
        }
    }
    // The fallback catches headers that fail the strict form, such as "[fltsim.]" or
    // "[fltsim.3]x". It only sees the all-lower and all-upper spellings, so "[Fltsim.x]" gives
    // empty.
    if (line.find("[fltsim.") != std::string_view::npos ||
        line.find("[FLTSIM.") != std::string_view::npos) {
        // fltsim_sections.cpp reads this value as kHeaderWithoutNumber. A header with too many
        // digits still returns its digits here, and the caller's from_chars then refuses them.
        return "10000";
    }
    return {};
}

bool lf_isManufacturerCode(std::string_view code) {
    static constexpr std::array<std::string_view, 5> kCodes{"BOE", "AIB", "EMB", "BBA", "AED"};
    for (const std::string_view known : kCodes) {
        if (code == known) {
            return true;
        }
    }
    return false;
}
