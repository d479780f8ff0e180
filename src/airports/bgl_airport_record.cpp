// One BGL airport record: its ident, name, altitude, helipads and taxiway parking stands.
#include "airports/bgl_decode.h"

#include "core/geodesy.h"
#include "core/log.h"
#include "platform/per_thread.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// Sub-record ids the record loop acts on; any other id is stepped over by its size. Which parking
// id applies depends on the record's form.
constexpr std::uint16_t kNameRecord = 0x0019;
constexpr std::uint16_t kHelipadRecord = 0x0026;
constexpr std::uint16_t kParkingRecord = 0x003D;
constexpr std::uint16_t kLaterParkingRecord = 0x00AD;
// Upper bound on the name bytes a NAME record may count.
constexpr std::size_t kMaxNameBytes = 45;
// Radix of packed identifiers.
constexpr std::uint32_t kBase38 = 38;
constexpr double kFeetPerMetre = 3.2808399;
// Altitudes outside this range, in feet, are stored as 0.
constexpr std::int32_t kLowestAltitudeFeet = -20;
constexpr std::int32_t kHighestAltitudeFeet = 10000;
// A parking radius must lie strictly between these two values.
constexpr double kSmallestRadius = 1.0;
constexpr double kLargestRadius = 200.0;
// Suffixes for repeated stand names; its size of 6 caps the extra copies of one name at six.
constexpr std::string_view kLetters = "abcdef";
constexpr std::string_view kWarning = "===> ";

// The decoder's cursor over one sub-record: its declared size, cut at the end of the file.
ksb::ByteCursor lf_subRecord(const ksb::ByteCursor& file, std::size_t offset, std::uint64_t size) {
    // The offset must lie within the file. The declared size is cut to what remains, so a size of
    // 100 at 40 bytes before the end gives 40 bytes.
    const std::size_t available = file.size() - offset;
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, available));
    return ksb::ByteCursor(file.span().subspan(offset, length));
}

Position lf_unpackPosition(std::uint32_t longitudeRaw, std::uint32_t latitudeRaw) {
    // Both maps are linear. latitudeRaw 0 gives 90 and 536870912 gives -90; longitudeRaw 0 gives
    // -180 and 3 × 268435456 gives 180.
    return {90.0 - latitudeRaw * 180.0 / 536870912.0,
            longitudeRaw * 360.0 / (3.0 * 268435456.0) - 180.0};
}

bool lf_isRefusedPosition(const Position& position) {
    const double lat = position.latitude;
    const double lon = position.longitude;
    // Coordinates out of range are refused. So is the small box from latitude 0 to 0.0009 and
    // longitude 0 to 0.05.
    if (lat < -90.0 || lat > 90.0 || lon < -180.0 || lon > 180.0) {
        return true;
    }
    return lat >= 0.0 && lat <= 0.0009 && lon >= 0.0 && lon <= 0.05;
}

double lf_headingRadians(float degrees) {
    // Exactly zero degrees becomes 2π rather than 0. Any other heading converts directly, so 90
    // becomes π/2.
    return degrees == 0.0f ? 2.0 * std::numbers::pi : degrees * std::numbers::pi / 180.0;
}

std::string lf_invalidHeadingLine(std::string_view bglPath) {
    return fmt::format("skipped position with invalid heading or width, in {}", bglPath);
}

// For each name code the first code spelling the same text.
std::uint32_t lf_firstCodeOfText(std::uint32_t nameCode) {
    // Built once, on first use, by comparing texts. Codes 0 and 11 both spell the empty text, so
    // code 11 maps to 0 and names from either code count as one. The inner loop always ends, since
    // at the latest earlier reaches code itself.
    static const std::array<std::uint8_t, 64> kFirst = [] {
        std::array<std::uint8_t, 64> first{};
        for (std::uint32_t code = 0; code < first.size(); ++code) {
            std::uint32_t earlier = 0;
            while (lf_parkingNameText(earlier) != lf_parkingNameText(code)) {
                ++earlier;
            }
            first[code] = static_cast<std::uint8_t>(earlier);
        }
        return first;
    }();
    // Only the low six bits are used, so any input stays inside the table.
    return kFirst[nameCode & 0x3Fu];
}

// Where a name key's probing starts: the product's high bits, so keys of one number and
// different codes spread as well as consecutive numbers do.
std::size_t lf_homeSlot(std::uint32_t key, std::size_t mask) {
    // The key is multiplied in 64 bits, and the bits above 40 are masked. mask is the table size
    // minus one, which works only because grow keeps the size a power of two.
    return static_cast<std::size_t>(key * 0x9E3779B97F4A7C15ull >> 40) & mask;
}

} // namespace

std::string lf_decodeIdentifierOrRegionCode(std::uint32_t packed, bool& ok) {
    // ok stays false on every early return and on an exception.
    ok = false;
    std::string text;
    try {
        // The low five bits are dropped. A value below 38 would be a single digit, so it returns
        // empty text.
        std::uint32_t value = packed >> 5;
        if (value < kBase38) {
            return text;
        }
        bool blank = false;
        // Digits come least significant first and are inserted in front. 0 becomes a blank, 2 to
        // 11 become '0' to '9', and 12 upward become 'A' onward (12 + 53 = 65).
        while (value != 0) {
            const std::uint32_t digit = value % kBase38;
            value /= kBase38;
            blank = blank || digit == 0;
            const std::uint32_t code =
                digit == 0 ? ' ' : (digit >= 2 && digit <= 11 ? digit + 46 : digit + 53);
            text.insert(text.begin(), static_cast<char>(code));
        }
        // Only exactly four characters with no blank count as a valid code.
        ok = text.size() == 4 && !blank;
    } catch (const std::exception&) {
        gf_log(fmt::format("! Exception in {}", "lf_decodeIdentifierOrRegionCode"));
    }
    return text;
}

std::uint32_t StandNameUses::take(std::uint32_t nameCode, std::uint32_t number) {
    // The table grows before an insert that would make it more than half full. An empty table
    // always grows first, to 16 slots.
    if ((used_ + 1) * 2 > slots_.size()) {
        grow();
    }
    // The key is the text's first code shifted by 12, with the 12-bit number below, plus one. The
    // plus one means no key is 0, which marks an empty slot. Code 2 with number 12 gives (2<<12 |
    // 12) + 1 = 8205.
    const std::uint32_t key = (lf_firstCodeOfText(nameCode) << 12 | (number & 0xFFFu)) + 1;
    const std::size_t mask = slots_.size() - 1;
    // Linear probing wraps through mask. It always meets a free or matching slot, because the
    // table stays at most half full.
    for (std::size_t i = lf_homeSlot(key, mask);; i = (i + 1) & mask) {
        std::uint32_t& slot = slots_[i];
        if (slot == 0) {
            // A slot holds the key above three bits that count uses. The first use stores count 1
            // and reports 0 earlier uses.
            slot = key << 3 | 1u;
            ++used_;
            return 0;
        }
        if (slot >> 3 == key) {
            // The count stops at 7. The second to seventh uses return 1 to 6, and every later one
            // returns 7, which the caller treats as too many.
            const std::uint32_t uses = slot & 7u;
            if (uses <= kLetters.size()) {
                ++slot;
            }
            return uses;
        }
    }
}

void StandNameUses::clear() {
    // The table keeps its size, so the next airport reuses it without growing.
    std::fill(slots_.begin(), slots_.end(), 0);
    used_ = 0;
}

// spareStands is left alone: it is the pool addStand draws from across records. Helipad numbering
// restarts at 1.
void BglDecodingState::clear() {
    nameUses.clear();
    helipads.clear();
    helipadNumber = 1;
    relettered = false;
}

// Stands move into the pool; the emptied vector keeps its capacity.
void BglDecodingState::keepStands(std::vector<ParkPosition>& stands) {
    for (ParkPosition& stand : stands) {
        spareStands.push_back(std::move(stand));
    }
    stands.clear();
}

ParkPosition& BglDecodingState::addStand(std::vector<ParkPosition>& stands, std::string&& name,
                                         double latitude, double longitude, double headingRad,
                                         double radiusMetres, bool cargo, bool ramp, bool heli) {
    // With no spare stand a new one is built. Otherwise the last spare is moved in and reset with
    // the new values.
    if (spareStands.empty()) {
        return stands.emplace_back(std::vector<StandObservation>{}, std::move(name), latitude,
                                   longitude, headingRad, radiusMetres, cargo, ramp, heli);
    }
    ParkPosition& stand = stands.emplace_back(std::move(spareStands.back()));
    spareStands.pop_back();
    stand.reset({}, std::move(name), latitude, longitude, headingRad, radiusMetres, cargo, ramp,
                heli);
    return stand;
}

void StandNameUses::grow() {
    // old is made at the new size (twice the current, or 16) and then swapped. slots_ gets the
    // zeroed larger table and old the entries to re-insert.
    std::vector<std::uint32_t> old(std::max<std::size_t>(16, slots_.size() * 2), 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint32_t slot : old) {
        if (slot != 0) {
            // Each entry is re-homed by its key (the slot shifted by 3), and its use count moves
            // with it.
            std::size_t i = lf_homeSlot(slot >> 3, mask);
            while (slots_[i] != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

std::string lf_parkingNameText(std::uint32_t nameCode) {
    // Indexes 0 and 11 are empty text. Codes from 12 upward give the single character code + 53,
    // so 12 is 'A'.
    static constexpr std::array<std::string_view, 12> kTexts{"",   "r",   "p",  "np",
                                                             "ep", "sep", "sp", "swp",
                                                             "wp", "nwp", "g",  ""};
    if (nameCode < kTexts.size()) {
        return std::string(kTexts[nameCode]);
    }
    return std::string(1, static_cast<char>(nameCode + 53));
}

std::string lf_decodeAirportNAME(ksb::ByteCursor nameRecord) {
    std::string name;
    try {
        // The u16 at offset 2, less 6, is the name length, capped at kMaxNameBytes. Below 2 there
        // is no name.
        nameRecord.seek(2);
        const int due = std::min<int>(static_cast<int>(nameRecord.u16()) - 6,
                                      static_cast<int>(kMaxNameBytes));
        if (due < 2) {
            return name;
        }
        nameRecord.seek(6);
        const auto take = [&](std::size_t count) {
            const auto bytes = nameRecord.bytes(count);
            name.append(bytes.begin(), bytes.end());
        };
        // The read takes 2 bytes, then whole groups of 4, then at most 2 more. Due 11 reads 2 + 8
        // + 1 = 11 bytes; due 45 reads 2 + 40 + 2 = 44.
        take(2);
        for (int group = 0; group < (due - 2) / 4; ++group) {
            take(4);
        }
        take(static_cast<std::size_t>(std::min((due - 2) % 4, 2)));
    } catch (const ksb::ByteReadError&) {
        // On a short record, the bytes appended before the failed read are kept.
        gf_log("lf_decodeAirportNAMEEXCEPTION");
    }
    // Trailing NULs are removed, so padded copies of a name compare equal.
    while (!name.empty() && name.back() == '\0') {
        name.pop_back();
    }
    return name;
}

void lf_decodeHelipad(ksb::ByteCursor helipadRecord, ScannedAirport& airport,
                      BglDecodingState& state, ksb::AirportScanSink& sink) {
    // Fields sit at fixed offsets: the position at 12 and 16, width and heading at 28 and 32.
    helipadRecord.seek(12);
    const std::uint32_t longitudeRaw = helipadRecord.u32();
    const std::uint32_t latitudeRaw = helipadRecord.u32();
    helipadRecord.seek(28);
    const float width = helipadRecord.f32();
    const float heading = helipadRecord.f32();
    if (!std::isfinite(width) || !std::isfinite(heading)) {
        sink.addScanLogLine(lf_invalidHeadingLine(airport.bglPath));
        return;
    }
    const Position position = lf_unpackPosition(longitudeRaw, latitudeRaw);
    if (lf_isRefusedPosition(position)) {
        sink.addScanLogLine("lat/lon helipad incorrect (skipped): " + gf_coordinatesText(position));
        return;
    }
    // A helipad at exactly the position of an earlier one in this record is skipped.
    const bool seen = std::any_of(state.helipads.begin(), state.helipads.end(), [&](const auto& p) {
        return p.latitude == position.latitude && p.longitude == position.longitude;
    });
    if (seen) {
        sink.addScanLogLine("double helipad " + airport.airportName + " (skipped) " +
                            gf_coordinatesText(position));
        return;
    }
    state.helipads.push_back(position);
    // Names run helipad1, helipad2, and so on, counting accepted helipads only. The radius is half
    // the width.
    state.addStand(airport.stands, fmt::format("helipad{}", state.helipadNumber), position.latitude,
                   position.longitude, lf_headingRadians(heading), width * 0.5, false, false, true);
    ++state.helipadNumber;
}

void lf_decodeTaxiwayParking(ksb::ByteCursor parkingRecord, ScannedAirport& airport,
                             BglDecodingState& state, bool laterForm, std::string_view bglPath,
                             ksb::AirportScanSink& sink) {
    // The count sits at offset 6; the entries start right after it.
    parkingRecord.seek(6);
    const std::uint16_t count = parkingRecord.u16();
    const std::size_t fixedWords = laterForm ? 10 : 9;
    // No more entries than the sub-record can hold, whatever its count says.
    airport.stands.reserve(airport.stands.size() +
                           std::min<std::size_t>(count, parkingRecord.remaining() / 36));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t start = parkingRecord.position();
        // In the first word, the top byte counts extra code words, bits 8–11 hold the type, bits
        // 12–23 the number and bits 0–5 the name code.
        const std::uint32_t word = parkingRecord.u32();
        const std::size_t codes = word >> 24;
        parkingRecord.seek(start);
        // The entry is cut at its own length, (fixedWords + codes) × 4 bytes, so skipped entries
        // still move the loop past their whole length. An earlier-form entry with 2 codes is 44
        // bytes.
        ksb::ByteCursor entry = parkingRecord.sub((fixedWords + codes) * 4);
        entry.seek(4);
        const float radius = entry.f32();
        const float heading = entry.f32();
        entry.seek(28);
        const std::uint32_t longitudeRaw = entry.u32();
        const std::uint32_t latitudeRaw = entry.u32();

        // A NaN radius is skipped too, since both comparisons fail.
        if (!(radius > kSmallestRadius && radius < kLargestRadius)) {
            sink.addScanLogLine(fmt::format("skipped position with radius {:.1F} meters, in {}",
                                            radius, bglPath));
            continue;
        }
        const std::uint32_t type = (word >> 8) & 0xFu;
        // Types outside 1 to 11 are skipped without a log line.
        if (type < 1 || type > 11) {
            continue;
        }
        if (!std::isfinite(heading)) {
            sink.addScanLogLine(lf_invalidHeadingLine(bglPath));
            continue;
        }
        const Position position = lf_unpackPosition(longitudeRaw, latitudeRaw);
        if (lf_isRefusedPosition(position)) {
            sink.addScanLogLine(
                fmt::format("lat/lon: {}, incorrect (skipped) ", gf_coordinatesText(position)));
            continue;
        }
        const std::uint32_t number = (word >> 12) & 0xFFFu;
        // The name is the code's text followed by the number, so code 2 with number 12 gives
        // "p12".
        std::string name = lf_parkingNameText(word & 0x3Fu) + std::to_string(number);
        // The first stand keeps its plain name and the next six get a to f. The eighth and every
        // later stand of the name is skipped with a warning.
        const std::uint32_t earlierUses = state.nameUses.take(word & 0x3Fu, number);
        if (earlierUses > kLetters.size()) {
            sink.addScanLogLine(fmt::format("{}{}Warning more then 6 the same ids {}, in {}",
                                            kWarning, kWarning, name, bglPath));
            continue;
        }
        const bool lettered = earlierUses > 0;
        if (lettered) {
            name += kLetters[earlierUses - 1];
        }
        ParkPosition& stand =
            state.addStand(airport.stands, std::move(name), position.latitude, position.longitude,
                           lf_headingRadians(heading), radius, type == 5, type <= 7, false);
        // The mark tells lf_makeParkingNamesUnique which names carry a letter.
        stand.relettered = lettered;
        state.relettered = state.relettered || lettered;
    }
}

void lf_makeParkingNamesUnique(ScannedAirport& airport) {
    std::vector<ParkPosition>& stands = airport.stands;
    // A lettered name is its base and one letter, while every other stand name ends in a
    // digit: a group is the stand holding the base and the stands lettered from it. Groups are
    // renamed each on its own, so their numbers need no order; a base is a view into a stand's
    // name, unchanged until its own group is renamed.
    std::unordered_map<std::string_view, std::size_t> groups;
    for (const ParkPosition& stand : stands) {
        if (stand.relettered) {
            groups.try_emplace(std::string_view(stand.name).substr(0, stand.name.size() - 1),
                               groups.size());
        }
    }
    // (group, stand index), sorted: each group's stands in stand order.
    std::vector<std::pair<std::size_t, std::size_t>> members;
    // Every stand whose name, or name less its letter, is a group base joins that group. This
    // includes the unlettered stand that took the name first.
    for (std::size_t i = 0; i < stands.size(); ++i) {
        std::string_view base = stands[i].name;
        if (stands[i].relettered) {
            base.remove_suffix(1);
        }
        const auto found = groups.find(base);
        if (found != groups.end()) {
            members.emplace_back(found->second, i);
        }
    }
    // Sorting by group, then index, makes each group's members contiguous and in stand order.
    std::sort(members.begin(), members.end());
    for (auto first = members.begin(); first != members.end();) {
        const auto last = std::find_if(first, members.end(),
                                       [&](const auto& m) { return m.first != first->first; });
        // A stable sort by radius, largest first: the largest keeps the base, the next gets a, and
        // so on, with ties left in stand order. p12 at radius 20 and p12a at radius 30 swap names.
        std::stable_sort(first, last, [&](const auto& a, const auto& b) {
            return stands[a.second].radius > stands[b.second].radius;
        });
        // The base is copied first, because the map's views point into names that are about to
        // change.
        std::string base = stands[first->second].name;
        if (stands[first->second].relettered) {
            base.pop_back();
        }
        for (auto member = first; member != last; ++member) {
            ParkPosition& stand = stands[member->second];
            const auto rank = static_cast<std::size_t>(member - first);
            stand.name = rank == 0 ? base : base + kLetters[rank - 1];
            // Clearing the mark leaves every renamed stand as an ordinary one for later passes.
            stand.relettered = false;
        }
        first = last;
    }
}

void lf_decodeAirportRecord(ksb::ByteCursor& file, std::size_t recordOffset, bool laterForm,
                            std::uint64_t recordSize, std::string ident, std::string_view bglPath,
                            ksb::AirportScanSink& sink) {
    // The thread's own airport and decoding state, cleared for each record: a scan decodes
    // thousands of airports, and fresh ones cost a stand vector and a name table each.
    ScannedAirport& airport = platform::perThread<ScannedAirport>();
    BglDecodingState& state = platform::perThread<BglDecodingState>();
    // The previous airport's stands go into the pool before the reset, so addStand reuses them.
    state.keepStands(airport.stands);
    {
        // The stand vector survives the reset, empty but with its capacity.
        std::vector<ParkPosition> stands = std::move(airport.stands);
        airport = ScannedAirport{};
        airport.stands = std::move(stands);
    }
    airport.ident = std::move(ident);
    state.clear();
    int archivedStands = 0;
    // The archive link comes before decoding and sets archivedStands. The decision to generate a
    // file waits for the stand count.
    const bool linked = sink.linkArchivedAirport(airport, archivedStands, bglPath);

    file.seek(recordOffset + 20);
    // The i32 at offset 20 is scaled by kFeetPerMetre / 1000 and rounded, so 100000 gives 328 ft.
    // Values outside −20 to 10000 ft are stored as 0.
    const auto feet = static_cast<std::int64_t>(std::llround(file.i32() * kFeetPerMetre / 1000.0));
    airport.altitude = feet < kLowestAltitudeFeet || feet > kHighestAltitudeFeet
                           ? 0
                           : static_cast<std::int32_t>(feet);

    // The record end is rounded down to a multiple of 4. Sub-records start after a 56- or 60-byte
    // head.
    const std::uint64_t recordEnd = recordOffset + recordSize / 4 * 4;
    std::uint64_t position = recordOffset + (laterForm ? 60 : 56);
    const std::uint16_t parkingId = laterForm ? kLaterParkingRecord : kParkingRecord;
    // Up to the record's size: a record that claims more than the file holds fails on the
    // first head read past the end, so a cut airport is never taken for a whole one.
    while (position < recordEnd) {
        file.seek(static_cast<std::size_t>(position));
        const std::uint16_t id = file.u16();
        const std::uint64_t size = file.u32();
        // A size under 4 would not move the loop forward, and one at or above kSizeLimit ends it
        // too; both stop decoding the record.
        if (size < 4 || size >= kSizeLimit) {
            break;
        }
        const auto offset = static_cast<std::size_t>(position);
        if (id == kNameRecord) {
            const std::string name = lf_decodeAirportNAME(lf_subRecord(file, offset, size));
            // The first name is kept, and a different later name clears it. Once cleared, the next
            // name is taken again.
            if (airport.airportName.empty()) {
                airport.airportName = name;
            } else if (airport.airportName != name) {
                airport.airportName.clear();
            }
        } else if (id == kHelipadRecord) {
            lf_decodeHelipad(lf_subRecord(file, offset, size), airport, state, sink);
        } else if (id == parkingId) {
            lf_decodeTaxiwayParking(lf_subRecord(file, offset, size), airport, state, laterForm,
                                    bglPath, sink);
            // Renaming runs only when some name got a letter.
            if (state.relettered) {
                lf_makeParkingNamesUnique(airport);
            }
            // Only the first parking sub-record is decoded; anything after it is not read.
            break;
        }
        // The position advances by the declared size rounded down to a multiple of 4.
        position += size / 4 * 4;
    }

    const auto standCount = static_cast<std::int64_t>(airport.stands.size());
    if (standCount > archivedStands) {
        sink.addScanLogLine(fmt::format("{}{} has {} parkpos while archived one has {}", kWarning,
                                        airport.ident, standCount, archivedStands));
    }
    // A file is generated when the airport has no archived link, or more stands than the archive
    // holds.
    if (!linked || standCount > archivedStands) {
        sink.generateApf(airport);
    }
}
