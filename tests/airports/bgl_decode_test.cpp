// The BGL airport decoder on builder fixtures: idents, altitude, names, helipads, parking
// entries, re-lettering, the walks, the link decision and the failures.
#include "airports/bgl_decode.h"
#include "airports_test_fixture.h"
#include "core/geodesy.h"
#include "core/globals.h"
#include "support/airport_scan_sinks.h"
#include "support/bgl_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>

namespace ksb::test {
namespace {

// Path handed to the decoder; it reappears in the log lines the sink records, such as "... in
// x.bgl".
constexpr const char* kPath = "x.bgl";
// NaN and infinity are fed into the radius, width and heading fields to reach the decoder's
// validity checks.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class BglDecodeTest : public AirportsTest {
protected:
    // Two forms: raw file bytes, or a single airport record that BglBuilder wraps into a whole
    // file.
    void decode(const Bytes& bytes) { lf_decodeBglBytes(bytes, kPath, sink); }
    void decode(const BglAirport& record) { decode(BglBuilder().airport(record).bytes()); }
    // The one airport generated.
    ScannedAirport generatedOne() {
        const std::vector<ScannedAirport> generated = sink.generated();
        EXPECT_EQ(generated.size(), 1u);
        return generated.empty() ? ScannedAirport{} : generated.front();
    }
    std::vector<std::string> standNames() {
        std::vector<std::string> names;
        for (const ParkPosition& stand : generatedOne().stands) {
            names.push_back(stand.name);
        }
        return names;
    }

    RecordingAirportScanSink sink;
};

// A parking entry with the given number and radius in metres. Every other field keeps
// BglParkingEntry's default, which the tests below take as a valid entry at 50 N 8 E that gives
// the name g plus the number.
BglParkingEntry gate(std::uint32_t number, float radius = 20.0f) {
    BglParkingEntry entry;
    entry.number = number;
    entry.radius = radius;
    return entry;
}

TEST(BglIdentTest, DecodesBase38Characters) {
    struct Case {
        const char* name;
        std::uint32_t packed;
        std::string text;
        bool ok;
    };
    // Each character is a base-38 digit, and the digits sit above five low bits. The "digit 1
    // gives 6" case packs the digits 12, 1, 12, 12 and expects A6AA. Three or five characters or
    // an inner blank still return their text, but with ok false. A single digit below 38, as in 37
    // << 5, and zero give empty text.
    const Case cases[] = {
        {"four letters", 0x025C9400, "KJFK", true},
        {"low bits set", 0x0273BFA1, "LEAB", true},
        {"digits", packIdent("EG01"), "EG01", true},
        {"digit 1 gives 6", ((((12u * 38 + 1) * 38) + 12) * 38 + 12) << 5, "A6AA", true},
        {"three characters", packIdent("JFK"), "JFK", false},
        {"five characters", packIdent("EDDFX"), "EDDFX", false},
        {"inner blank", packIdent("ED F"), "ED F", false},
        {"below 38", 37u << 5, "", false},
        {"zero", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts ok at the opposite of the expected value, so the check shows the decoder sets it
        // in both directions.
        bool ok = !c.ok;
        EXPECT_EQ(lf_decodeIdentifierOrRegionCode(c.packed, ok), c.text);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST_F(BglDecodeTest, OnlyUsableIdentsAreDecoded) {
    decode(BglBuilder()
               .airports({BglAirport("JFK"), BglAirport("ED F"), BglAirport().identWord(37u << 5),
                          BglAirport("KJFK"), BglAirport().identWord(0x0273BFA1)})
               .bytes());
    // Only KJFK and the raw word of the "low bits set" case reach the link step. The
    // three-character, blank-containing and one-digit idents are dropped without any sink call for
    // them.
    EXPECT_EQ(sink.linkedIdents(), (std::vector<std::string>{"KJFK", "LEAB"}));
}

TEST_F(BglDecodeTest, AltitudeIsFeetWithinRange) {
    struct Case {
        const char* name;
        std::int32_t millimetres;
        std::int32_t feet;
    };
    // Millimetres are divided by 304.8 and rounded. 701000 mm is 2299.9 ft, giving 2300, and -3000
    // mm is -9.8 ft, giving -10. The range -20 to 10000 ft holds at both ends. -6401 mm (-21 ft)
    // and 3100000 mm (10171 ft) fall outside and give 0.
    const Case cases[] = {
        {"minus 3 m", -3000, -10},       {"minus 20 ft", -6096, -20},
        {"below minus 20 ft", -6401, 0}, {"10000 ft", 3048000, 10000},
        {"above 10000 ft", 3100000, 0},  {"Albacete", 701000, 2300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        // The second argument picks the 0x003C record form and the third is the altitude in
        // millimetres.
        lf_decodeBglBytes(BglBuilder().airport(BglAirport("LEAB", 0x3C, c.millimetres)).bytes(),
                          kPath, one);
        ASSERT_EQ(one.generated().size(), 1u);
        EXPECT_EQ(one.generated().front().altitude, c.feet);
    }
}

TEST_F(BglDecodeTest, NameTakesItsBytesAsTheLayoutSays) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::optional<std::uint32_t>>> names;
        std::string expected;
    };
    const std::string fifty(50, 'N');
    // The declared size, not the padding, limits the name: size 13 leaves 7 name bytes and keeps
    // them all, while size 15 leaves 9 and keeps only 8. Names of 45 bytes or more keep 44. A
    // second equal NAME keeps the name, a different one clears it, and a third sets it again.
    const Case cases[] = {
        {"no NUL", {{"Los Llanos", 16}}, "Los Llanos"},
        {"trailing NULs", {{std::string("Albacete\0\0", 10), 16}}, "Albacete"},
        {"one leftover byte", {{"ABCDEFG", 13}}, "ABCDEFG"},
        {"three leftover bytes lose the third", {{"ABCDEFGHI", 15}}, "ABCDEFGH"},
        {"45 bytes and more keep 44", {{fifty, std::nullopt}}, std::string(44, 'N')},
        {"size 4", {{"", 4}}, ""},
        {"size 7", {{"A", 7}}, ""},
        {"size 8", {{"AB", 8}}, "AB"},
        {"two equal", {{"Frankfurt", std::nullopt}, {"Frankfurt", std::nullopt}}, "Frankfurt"},
        {"two different", {{"Frankfurt", std::nullopt}, {"Main", std::nullopt}}, ""},
        {"a third sets it anew",
         {{"Frankfurt", std::nullopt}, {"Main", std::nullopt}, {"Rhein", std::nullopt}},
         "Rhein"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BglAirport record;
        for (const auto& [text, size] : c.names) {
            // Whole words, as real files keep them, so the next head is where the walk looks.
            std::string padded = text;
            // Pads so that the 6-byte head plus the name fill whole 4-byte words. "Los Llanos" is
            // 10 bytes: (10 + 6 + 3) / 4 * 4 = 16, minus 6 leaves 10. "ABCDEFG" is padded from 7
            // to 10 with NULs.
            padded.resize((text.size() + 6 + 3) / 4 * 4 - 6, '\0');
            // Without an explicit size, the declared size covers the 6-byte head and the padded
            // name.
            record.name(padded, size.value_or(static_cast<std::uint32_t>(6 + padded.size())));
        }
        RecordingAirportScanSink one;
        // Zeros after the record end a walk that a short size left inside the name.
        lf_decodeBglBytes(BglBuilder().airport(record).trailing(Bytes(8, 0)).bytes(), kPath, one);
        ASSERT_EQ(one.generated().size(), 1u);
        EXPECT_EQ(one.generated().front().airportName, c.expected);
    }
}

TEST_F(BglDecodeTest, HelipadsBecomeNumberedHeliStands) {
    // The repeat at 50.1/8.1 is dropped as a double, and 0/0 and latitude -95 are dropped as out
    // of range. The NaN width and the infinite heading are dropped as invalid. The helipad placed
    // after the parking sub-record gives no stand and no line, as the two-stand assertion shows.
    decode(BglAirport()
               .name(std::string("Heli\0\0", 6))
               .helipad(50.1, 8.1, 30.0f, 0.0f)
               .helipad(50.1, 8.1, 20.0f, 45.0f)
               .helipad(0.0, 0.0, 30.0f, 45.0f)
               .helipad(-95.0, 8.0, 30.0f, 45.0f)
               .helipad(50.2, 8.2, kNaN, 45.0f)
               .helipad(50.2, 8.2, 30.0f, kInf)
               .helipad(50.3, 8.3, 10.0f, 90.0f)
               .parking(BglAirport::kParking, {})
               .helipad(50.4, 8.4, 10.0f, 90.0f));
    const ScannedAirport airport = generatedOne();
    ASSERT_EQ(airport.stands.size(), 2u);
    const ParkPosition& first = airport.stands[0];
    EXPECT_EQ(first.name, "helipad1");
    EXPECT_TRUE(first.heli);
    EXPECT_FALSE(first.ramp || first.cargo);
    // A heading of 0 comes out as 2π rather than 0, while 90 degrees gives π/2.
    EXPECT_DOUBLE_EQ(first.heading, 2 * std::numbers::pi);
    // The radius is half the helipad's width, 30 m giving 15 m, converted to nautical miles.
    EXPECT_DOUBLE_EQ(first.radius, 15.0 * kNMPerMetre);
    EXPECT_EQ(gf_coordinatesText({first.latitude, first.longitude}), "50.100000,8.100000");
    EXPECT_EQ(airport.stands[1].name, "helipad2");
    EXPECT_DOUBLE_EQ(airport.stands[1].heading, std::numbers::pi / 2);
    // The double line carries the airport name Heli from the NAME sub-record. The final line
    // compares against 0 archived stands because no link answer was set.
    EXPECT_EQ(sink.lines(),
              (std::vector<std::string>{
                  "double helipad Heli (skipped) 50.100000,8.100000",
                  "lat/lon helipad incorrect (skipped): 0.000000,0.000000",
                  "lat/lon helipad incorrect (skipped): -95.000000,8.000000",
                  "skipped position with invalid heading or width, in x.bgl",
                  "skipped position with invalid heading or width, in x.bgl",
                  "===> EDDF has 2 parkpos while archived one has 0",
              }));
}

TEST_F(BglDecodeTest, ParkingEntriesAreTestedInTheirOrder) {
    struct Case {
        const char* name;
        BglParkingEntry entry;
        std::vector<std::string> lines; // before the parkpos line
        bool taken;
        bool cargo = false;
        bool ramp = false;
    };
    // Starts from gate(12) and changes one field, so each case differs from a taken entry in just
    // the tested way.
    const auto with = [](auto change) {
        BglParkingEntry entry = gate(12);
        change(entry);
        return entry;
    };
    // Radii of 1.0 and 200.0 m are refused and logged, while 1.1 is taken. Types 0, 12 and 13 are
    // dropped without a line. A bad type together with a NaN heading logs nothing, so the type is
    // tested before the heading. Types 1, 5 and 7 give ramp stands, 5 also cargo; types 8 and 11
    // give no ramp.
    const Case cases[] = {
        {"radius 1.0", with([](auto& e) { e.radius = 1.0f; }),
         {"skipped position with radius 1.0 meters, in x.bgl"}, false},
        {"radius 200.0", with([](auto& e) { e.radius = 200.0f; }),
         {"skipped position with radius 200.0 meters, in x.bgl"}, false},
        {"radius NaN", with([](auto& e) { e.radius = kNaN; }),
         {"skipped position with radius NAN meters, in x.bgl"}, false},
        {"radius infinite", with([](auto& e) { e.radius = kInf; }),
         {"skipped position with radius INF meters, in x.bgl"}, false},
        {"radius 1.1", with([](auto& e) { e.radius = 1.1f; }), {}, true, false, true},
        {"type 0", with([](auto& e) { e.type = 0; }), {}, false},
        {"type 12", with([](auto& e) { e.type = 12; }), {}, false},
        {"type 13", with([](auto& e) { e.type = 13; }), {}, false},
        {"type 1", with([](auto& e) { e.type = 1; }), {}, true, false, true},
        {"type 5 cargo", with([](auto& e) { e.type = 5; }), {}, true, true, true},
        {"type 7 ramp", with([](auto& e) { e.type = 7; }), {}, true, false, true},
        {"type 8 gate", with([](auto& e) { e.type = 8; }), {}, true, false, false},
        {"type 11", with([](auto& e) { e.type = 11; }), {}, true, false, false},
        {"heading NaN", with([](auto& e) { e.heading = kNaN; }),
         {"skipped position with invalid heading or width, in x.bgl"}, false},
        {"bad type before bad heading", with([](auto& e) { e.type = 12; e.heading = kNaN; }), {},
         false},
        {"position 0/0", with([](auto& e) { e.latitude = 0.0; e.longitude = 0.0; }),
         {"lat/lon: 0.000000,0.000000, incorrect (skipped) "}, false},
        {"latitude beyond 90", with([](auto& e) { e.latitude = -91.0; }),
         {"lat/lon: -91.000000,8.000000, incorrect (skipped) "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        lf_decodeBglBytes(
            BglBuilder().airport(BglAirport().parking(BglAirport::kParking, {c.entry})).bytes(),
            kPath, one);
        std::vector<std::string> lines = c.lines;
        if (c.taken) {
            lines.push_back("===> EDDF has 1 parkpos while archived one has 0");
        }
        EXPECT_EQ(one.lines(), lines);
        ASSERT_EQ(one.generated().size(), 1u);
        const std::vector<ParkPosition> stands = one.generated().front().stands;
        ASSERT_EQ(stands.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            // The name is the text of the default name code, g, followed by the entry's number.
            EXPECT_EQ(stands[0].name, "g12");
            EXPECT_EQ(stands[0].cargo, c.cargo);
            EXPECT_EQ(stands[0].ramp, c.ramp);
            EXPECT_FALSE(stands[0].heli);
            // The parking radius is kept as given in metres and converted by kNMPerMetre, not
            // halved as for helipads.
            EXPECT_DOUBLE_EQ(stands[0].radius, c.entry.radius * kNMPerMetre);
        }
    }
}

TEST(BglNameCodeTest, GivesTheTextBeforeTheNumber) {
    const std::vector<std::string> texts{"",   "r",  "p",   "np", "ep", "sep",
                                         "sp", "swp", "wp", "nwp", "g", ""};
    // Codes 10 and 11 give g and the empty text, which the re-lettering cases rely on when they
    // say 50 spells what 10 does and 11 what 0 does.
    for (std::uint32_t code = 0; code < texts.size(); ++code) {
        EXPECT_EQ(lf_parkingNameText(code), texts[code]) << code;
    }
    EXPECT_EQ(lf_parkingNameText(12), "A");
    EXPECT_EQ(lf_parkingNameText(37), "Z");
    EXPECT_EQ(lf_parkingNameText(63), "t");
}

TEST_F(BglDecodeTest, EntriesOfBothKindsWithAirlineCodesFollowOneAnother) {
    struct Case {
        const char* name;
        std::uint16_t record;
        std::uint16_t parking;
        std::size_t stands;
    };
    // Record and parking ids come in pairs, 0x003C with 0x003D and 0x00AB with 0x00AD. A parking
    // id from the other pair gives no stands.
    const Case cases[] = {
        {"0x003C with 0x003D", BglAirport::kRecord, BglAirport::kParking, 3},
        {"0x00AB with 0x00AD", BglAirport::kLaterRecord, BglAirport::kLaterParking, 3},
        {"0x00AB with 0x003D", BglAirport::kLaterRecord, BglAirport::kParking, 0},
        {"0x003C with 0x00AD", BglAirport::kRecord, BglAirport::kLaterParking, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries with 0, 1 and 3 airline codes follow one another. If the length of an entry with
        // codes were misjudged, the second and third entries would be read at the wrong offset and
        // would not show 51 N and Z3 at 9.5 E.
        std::vector<BglParkingEntry> entries{gate(1), gate(2), gate(3)};
        entries[0].codeCount = 0;
        entries[1].codeCount = 1;
        entries[1].latitude = 51.0;
        entries[2].codeCount = 3;
        entries[2].nameCode = 37;
        entries[2].longitude = 9.5;
        RecordingAirportScanSink one;
        lf_decodeBglBytes(
            BglBuilder().airport(BglAirport("EDDF", c.record).parking(c.parking, entries)).bytes(),
            kPath, one);
        ASSERT_EQ(one.generated().size(), 1u);
        const std::vector<ParkPosition> stands = one.generated().front().stands;
        ASSERT_EQ(stands.size(), c.stands);
        if (c.stands == 3) {
            EXPECT_EQ(stands[0].name, "g1");
            EXPECT_EQ(gf_coordinatesText({stands[1].latitude, stands[1].longitude}),
                      "51.000000,8.000000");
            EXPECT_EQ(stands[2].name, "Z3");
            EXPECT_EQ(gf_coordinatesText({stands[2].latitude, stands[2].longitude}),
                      "50.000000,9.500000");
        }
    }
}

// Marks every stand it is given as used in every way, as a park airport would; the decoder
// must still hand the next airport only stands as constructed.
class DirtyingSink final : public ksb::AirportScanSink {
public:
    // Passes links through, so the recorder's answers decide them.
    bool linkArchivedAirport(ScannedAirport& airport, int& archivedStandCount,
                             std::string_view bglPath) override {
        return recorder.linkArchivedAirport(airport, archivedStandCount, bglPath);
    }
    // Records the airport first, then marks every stand's observations, search maps, neighbour
    // list, id and flags as a park airport would.
    void generateApf(ScannedAirport& airport) override {
        recorder.generateApf(airport);
        for (ParkPosition& stand : airport.stands) {
            stand.observations.emplace_back();
            for (std::uint32_t key = 10001; key < 10020; ++key) {
                // operator[] inserts the key, growing the map, so a reused stand would show in the
                // size and bucket count checked below.
                stand.realSearchMap[key];
                stand.softSearchMap[key];
            }
            stand.adjacentStandIds.assign(20, 1);
            stand.standId = 3;
            stand.manual = stand.radiusChanged = stand.cargoChanged = stand.relettered = true;
            stand.taken = stand.occupied = stand.blocked = stand.adjacentTaken = true;
        }
    }
    void addScanLogLine(std::string line) override { recorder.addScanLogLine(std::move(line)); }

    RecordingAirportScanSink recorder;
};

TEST_F(BglDecodeTest, StandsOfEarlierAirportsComeBackAsConstructed) {
    DirtyingSink dirtying;
    const auto airport = [](std::string_view ident, std::uint32_t gates) {
        std::vector<BglParkingEntry> entries;
        for (std::uint32_t i = 1; i <= gates; ++i) {
            entries.push_back(gate(i));
        }
        return BglBuilder()
            .airport(BglAirport(ident)
                         .helipad(50.3, 8.3, 10.0f, 90.0f)
                         .parking(BglAirport::kParking, entries))
            .bytes();
    };
    // More stands than the first airport had, then fewer, all on this thread.
    for (const auto& [ident, gates] : {std::pair{"EDDF", 5u}, {"EDDS", 9u}, {"EDDM", 2u}}) {
        // Three airports with 5, 9 and then 2 gates are decoded one after another on this thread.
        // Stand storage kept between calls would therefore be reused first grown, then shrunk.
        lf_decodeBglBytes(airport(ident, gates), kPath, dirtying);
    }
    const std::vector<ScannedAirport> generated = dirtying.recorder.generated();
    ASSERT_EQ(generated.size(), 3u);
    // A freshly constructed stand, used for the bucket counts an unused search map has.
    const ParkPosition constructed({}, "g1", 50.0, 8.0, 0.0, 20.0, false, false, false);
    for (const ScannedAirport& one : generated) {
        SCOPED_TRACE(one.ident);
        ASSERT_FALSE(one.stands.empty());
        EXPECT_EQ(one.stands.front().name, "helipad1");
        EXPECT_TRUE(one.stands.front().heli);
        for (const ParkPosition& stand : one.stands) {
            SCOPED_TRACE(stand.name);
            EXPECT_TRUE(stand.observations.empty());
            EXPECT_TRUE(stand.realSearchMap.empty() && stand.softSearchMap.empty());
            EXPECT_EQ(stand.realSearchMap.bucket_count(), constructed.realSearchMap.bucket_count());
            EXPECT_EQ(stand.softSearchMap.bucket_count(), constructed.softSearchMap.bucket_count());
            EXPECT_TRUE(stand.adjacentStandIds.empty());
            EXPECT_EQ(stand.standId, 0u);
            for (const bool flag :
                 {stand.manual, stand.radiusChanged, stand.cargoChanged, stand.relettered,
                  stand.taken, stand.occupied, stand.blocked, stand.adjacentTaken}) {
                EXPECT_FALSE(flag);
            }
        }
    }
    // EDDS has its helipad plus its 9 gates.
    EXPECT_EQ(generated[1].stands.size(), 10u);
    // EDDM ends with g2, so nothing from EDDS's longer list is left over.
    EXPECT_EQ(generated[2].stands.back().name, "g2");
}

TEST_F(BglDecodeTest, OnlyTheFirstParkingSubRecordIsRead) {
    decode(BglAirport()
               .parking(BglAirport::kParking, {gate(1)})
               .parking(BglAirport::kParking, {gate(2)}));
    // Only the first parking sub-record counts; gate 2 from the second never appears.
    EXPECT_EQ(standNames(), (std::vector<std::string>{"g1"}));
}

TEST_F(BglDecodeTest, SharedNamesAreLetteredByDecreasingRadius) {
    struct Case {
        const char* name;
        std::vector<BglParkingEntry> entries;
        std::vector<std::string> names; // in stand order
    };
    // An entry whose name text comes from nameCode instead of the default code.
    const auto coded = [](std::uint32_t nameCode, std::uint32_t number, float radius) {
        BglParkingEntry entry = gate(number, radius);
        entry.nameCode = nameCode;
        return entry;
    };
    // The plain name goes to the largest radius, then a, b and onwards by decreasing radius, with
    // ties kept in entry order: radii 20, 30, 25 give g12b, g12, g12a. Codes that spell one text
    // share a group, 50 with the default g and 11 with 0; code 61 gives r12, a name of its own.
    const Case cases[] = {
        // Code 50 spells "g" as code 10 does, and code 11 the empty text as code 0 does.
        {"codes spelling one text",
         {gate(12, 20), coded(50, 12, 30), coded(0, 12, 20), coded(11, 12, 25), coded(61, 12, 9)},
         {"g12a", "g12", "12a", "12", "r12"}},
        {"radii 20 30 25", {gate(12, 20), gate(12, 30), gate(12, 25)}, {"g12b", "g12", "g12a"}},
        {"largest first", {gate(12, 30), gate(12, 20)}, {"g12", "g12a"}},
        {"equal radii keep order", {gate(12, 20), gate(12, 20), gate(12, 30)},
         {"g12a", "g12b", "g12"}},
        {"two groups", {gate(1, 10), gate(2, 10), gate(1, 20), gate(2, 30), gate(3, 5)},
         {"g1a", "g2a", "g1", "g2", "g3"}},
        {"seventh", std::vector<BglParkingEntry>(7, gate(12)),
         {"g12", "g12a", "g12b", "g12c", "g12d", "g12e", "g12f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        lf_decodeBglBytes(
            BglBuilder().airport(BglAirport().parking(BglAirport::kParking, c.entries)).bytes(),
            kPath, one);
        ASSERT_EQ(one.generated().size(), 1u);
        std::vector<std::string> names;
        const std::vector<ParkPosition> stands = one.generated().front().stands;
        for (const ParkPosition& stand : stands) {
            names.push_back(stand.name);
            // The relettered flag is cleared on every stand the sink receives.
            EXPECT_FALSE(stand.relettered);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(BglDecodeTest, AnEighthSharedNameIsSkippedWithAWarning) {
    // Eight g12 entries: g12 plus a to f take seven, and the eighth has no letter left.
    decode(BglAirport().parking(BglAirport::kParking, std::vector<BglParkingEntry>(8, gate(12))));
    EXPECT_EQ(generatedOne().stands.size(), 7u);
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{
                                "===> ===> Warning more then 6 the same ids g12, in x.bgl",
                                "===> EDDF has 7 parkpos while archived one has 0"}));
}

// The re-lettering in its plain form: groups found one flagged stand at a time, renamed
// through temporary names. The decoder's direct form must agree with it on every input.
void referenceRelettering(std::vector<ParkPosition>& stands) {
    // Numbers the temporary names across all groups, so they never clash.
    int running = 0;
    for (;;) {
        // Each pass takes the first stand still flagged. Its name minus the last letter is the
        // group's base; for g12b that is g12.
        auto first = std::find_if(stands.begin(), stands.end(),
                                  [](const ParkPosition& s) { return s.relettered; });
        if (first == stands.end()) {
            return;
        }
        first->relettered = false;
        const std::string base = first->name.substr(0, first->name.size() - 1);
        std::vector<std::pair<std::string, double>> group;
        for (ParkPosition& stand : stands) {
            const std::string& n = stand.name;
            // A member is the base itself or the base plus one letter a to f; g123 and r12 are not
            // members of g12.
            if (n == base ||
                (n.size() == base.size() + 1 && n.starts_with(base) && n.back() >= 'a' &&
                 n.back() <= 'f')) {
                stand.relettered = false;
                // Every member is renamed to a temporary name first, so giving g12 to one member
                // cannot collide with another member still named g12.
                stand.name = "zorel" + std::to_string(running++);
                group.emplace_back(stand.name, stand.radius);
            }
        }
        // Stable, so equal radii keep stand order; the largest radius comes first.
        std::stable_sort(group.begin(), group.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (std::size_t i = 0; i < group.size(); ++i) {
            for (ParkPosition& stand : stands) {
                if (stand.name == group[i].first) {
                    // The first gets the base, the rest the base plus a, b, c in order. Radii 20,
                    // 30, 25 end as g12b, g12, g12a.
                    stand.name = i == 0 ? base : base + static_cast<char>('a' + i - 1);
                }
            }
        }
    }
}

TEST_F(BglDecodeTest, ReletteringAgreesWithTheGroupByGroupProcedure) {
    // A fixed seed, so the 200 rounds are the same on every run.
    std::mt19937 random(7);
    // Some of them spell one text: 0 and 11, 1 and 61, 2 and 59.
    const std::uint32_t codes[] = {0, 1, 2, 11, 59, 61};
    for (int round = 0; round < 200; ++round) {
        // From 1 to 40 entries, numbers 1 to 6 and radii of 10, 15, 20 or 25, so shared names and
        // equal radii are common.
        std::vector<BglParkingEntry> entries(static_cast<std::size_t>(random() % 40 + 1));
        for (BglParkingEntry& entry : entries) {
            entry = gate(random() % 6 + 1, static_cast<float>(random() % 4 * 5 + 10));
            entry.nameCode = codes[random() % std::size(codes)];
        }
        RecordingAirportScanSink one;
        lf_decodeBglBytes(
            BglBuilder().airport(BglAirport().parking(BglAirport::kParking, entries)).bytes(),
            kPath, one);
        ASSERT_EQ(one.generated().size(), 1u);
        // The names before re-lettering, as the entries got them.
        std::vector<ParkPosition> before;
        std::set<std::string> seen;
        // The first entry with a name keeps it plain, a later duplicate takes the first free
        // letter a to f, and one with no letter free is dropped, as the eighth one is in the test
        // above.
        for (const BglParkingEntry& entry : entries) {
            std::string name = lf_parkingNameText(entry.nameCode) + std::to_string(entry.number);
            bool lettered = false;
            if (!seen.insert(name).second) {
                for (const char letter : std::string("abcdef")) {
                    if (seen.insert(name + letter).second) {
                        name += letter;
                        lettered = true;
                        break;
                    }
                }
                if (!lettered) {
                    continue;
                }
            }
            // Only the name and radius matter to the reference procedure.
            ParkPosition stand({}, std::move(name), 0, 0, 0, entry.radius, false, true, false);
            // Only lettered stands are flagged, so a name with no duplicate starts no group.
            stand.relettered = lettered;
            before.push_back(std::move(stand));
        }
        referenceRelettering(before);
        const std::vector<ParkPosition> stands = one.generated().front().stands;
        ASSERT_EQ(stands.size(), before.size());
        for (std::size_t i = 0; i < stands.size(); ++i) {
            EXPECT_EQ(stands[i].name, before[i].name) << "round " << round << " stand " << i;
        }
    }
}

TEST_F(BglDecodeTest, WalksFollowSectionsAndRecordSizes) {
    // Filler bytes for sections the walk must not read.
    const Bytes other(40, 0x77);
    // A 12-byte record with id 0x0099 and size 12, which the walk steps over.
    Bytes notAirport(12, 0);
    putU16(notAirport, 0, 0x0099);
    putU32(notAirport, 2, 12);
    // Its declared size of 11 is not a multiple of 4, yet the EDDF record placed 8 bytes after it
    // is still found.
    Bytes small(8, 0);
    putU16(small, 0, 0x0099);
    putU32(small, 2, 11);
    // An 8-byte record head declaring any size, to try sizes the walk refuses.
    const auto record = [](std::uint32_t size) {
        Bytes bytes(8, 0);
        putU16(bytes, 0, 0x0099);
        putU32(bytes, 2, size);
        return bytes;
    };
    const auto section = [](std::vector<Bytes> parts) {
        Bytes data;
        for (const Bytes& part : parts) {
            data.insert(data.end(), part.begin(), part.end());
        }
        return data;
    };
    const Bytes eddf = BglAirport("EDDF").bytes();
    const Bytes kjfk = BglAirport("KJFK").bytes();
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> idents;
    };
    // Only type 3 sections are walked, and one with bit 16 of its flags set is skipped. A record
    // size below 4, or of 2^31, ends the walk of that section and drops the records after it.
    const Case cases[] = {
        {"flags bit 16", BglBuilder().airport(BglAirport("EDDF")).bytes(), {"EDDF"}},
        {"flags bit 16 set",
         BglBuilder().airports({BglAirport("EDDF")}, 0x10001).bytes(), {}},
        {"other section types", BglBuilder().section(0x65, eddf).section(0x22, other).bytes(), {}},
        {"two airport sections",
         BglBuilder().section(0x65, other).airport(BglAirport("EDDF")).section(0x2A, other)
             .airport(BglAirport("KJFK")).bytes(),
         {"EDDF", "KJFK"}},
        {"records before and after",
         BglBuilder().section(3, section({notAirport, eddf, notAirport, kjfk})).bytes(),
         {"EDDF", "KJFK"}},
        {"size below 4 ends the walk",
         BglBuilder().section(3, section({eddf, record(3), kjfk})).bytes(), {"EDDF"}},
        {"size of 2^31 ends the walk",
         BglBuilder().section(3, section({record(0x80000000u), eddf})).bytes(), {}},
        {"size not a multiple of 4", BglBuilder().section(3, section({small, eddf})).bytes(),
         {"EDDF"}},
        {"several airports in one stream",
         BglBuilder().airports({BglAirport("EDDF"), BglAirport("KJFK"), BglAirport("LEAB")})
             .bytes(),
         {"EDDF", "KJFK", "LEAB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        lf_decodeBglBytes(c.file, kPath, one);
        EXPECT_EQ(one.linkedIdents(), c.idents);
    }
}

TEST_F(BglDecodeTest, TheLinkDecidesWhatIsGenerated) {
    struct Case {
        const char* name;
        std::size_t stands;
        std::optional<RecordingAirportScanSink::LinkAnswer> answer;
        std::vector<std::string> lines;
        bool generated;
    };
    // A linked airport is generated only when it has more stands than the archived one. An
    // unlinked one always is, with a line only when it has stands.
    const Case cases[] = {
        {"not linked, no stands", 0, std::nullopt, {}, true},
        {"not linked, stands", 2, std::nullopt,
         {"===> EDDF has 2 parkpos while archived one has 0"}, true},
        {"linked, fewer than archived", 2, RecordingAirportScanSink::LinkAnswer{true, 3}, {},
         false},
        {"linked, as many as archived", 3, RecordingAirportScanSink::LinkAnswer{true, 3}, {},
         false},
        {"linked, more than archived", 4, RecordingAirportScanSink::LinkAnswer{true, 3},
         {"===> EDDF has 4 parkpos while archived one has 3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BglParkingEntry> entries;
        for (std::uint32_t i = 1; i <= c.stands; ++i) {
            entries.push_back(gate(i));
        }
        RecordingAirportScanSink one;
        // The sink's publisher reaches the generated airport, as does the BGL path.
        one.publisher = "Aerosoft";
        if (c.answer) {
            one.answers["EDDF"] = *c.answer;
        }
        lf_decodeBglBytes(
            BglBuilder().airport(BglAirport().parking(BglAirport::kParking, entries)).bytes(),
            kPath, one);
        EXPECT_EQ(one.lines(), c.lines);
        ASSERT_EQ(one.generated().size(), c.generated ? 1u : 0u);
        if (c.generated) {
            EXPECT_EQ(one.generated().front().bglPath, kPath);
            EXPECT_EQ(one.generated().front().publisher, "Aerosoft");
        }
    }
}

// Written out by hand from the file layout: header, one airport section (flags 1, subsection
// table at 76, data at 92), an 0x003C record of 112 bytes for EDDF at 100 m with the NAME
// "Test" and one parking entry g12 (type 2, radius 25, heading 90, at 50 N 8 E).
const Bytes kHandWritten{
    // header: magic, header size 56, 8 bytes, 0x08051803, one section, 32 bytes
    0x01, 0x02, 0x92, 0x19, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x18, 0x05, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // section entry at 56: type 3, flags 1, one subsection, table at 76, 16 bytes
    0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4C, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00,
    // subsection entry at 76: id 0, one record, data at 92, 112 bytes
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x5C, 0x00, 0x00, 0x00, 0x70, 0x00, 0x00,
    0x00,
    // airport record at 92: id 0x003C, size 112, counts and more (14 bytes)
    0x3C, 0x00, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00,
    // altitude 100000 mm at 20, 16 bytes, ident EDDF 0x01B78CE0 at 40, 12 bytes
    0xA0, 0x86, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x8C, 0xB7, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // NAME at 148: size 12, "Test" and two NULs
    0x19, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x54, 0x65, 0x73, 0x74, 0x00, 0x00,
    // parking at 160: size 44, one entry: word 0x0000C20A, radius 25.0, heading 90.0
    0x3D, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0A, 0xC2, 0x00, 0x00, 0x00, 0x00, 0xC8,
    0x41, 0x00, 0x00, 0xB4, 0x42,
    // 16 bytes not read, longitude 0x19111111, latitude 0x071C71C7
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x11, 0x11, 0x11, 0x19, 0xC7, 0x71, 0x1C, 0x07};

TEST_F(BglDecodeTest, HandWrittenFixtureAgreesWithBuilderAndDecoder) {
    ASSERT_EQ(kHandWritten.size(), 204u);
    BglParkingEntry entry = gate(12, 25.0f);
    entry.type = 2;
    // The builder must give these exact bytes, so a drift of BglBuilder from the layout shows here
    // and not only in decoded results.
    EXPECT_EQ(BglBuilder()
                  .airport(BglAirport("EDDF").name(std::string("Test\0\0", 6)).parking(
                      BglAirport::kParking, {entry}))
                  .bytes(),
              kHandWritten);
    EXPECT_TRUE(lf_hasAirportSection(kHandWritten));
    decode(kHandWritten);
    const ScannedAirport airport = generatedOne();
    EXPECT_EQ(airport.ident, "EDDF");
    EXPECT_EQ(airport.airportName, "Test");
    // 100000 mm is 328.08 ft, which rounds to 328.
    EXPECT_EQ(airport.altitude, 328);
    ASSERT_EQ(airport.stands.size(), 1u);
    const ParkPosition& stand = airport.stands[0];
    EXPECT_EQ(stand.name, "g12");
    EXPECT_EQ(gf_coordinatesText({stand.latitude, stand.longitude}), "50.000000,8.000000");
    EXPECT_DOUBLE_EQ(stand.heading, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(stand.radius, 25.0 * kNMPerMetre);
    // Type 2 gives a ramp stand that is neither cargo nor heli.
    EXPECT_TRUE(stand.ramp);
    EXPECT_FALSE(stand.cargo || stand.heli);
}

TEST_F(BglDecodeTest, AReadPastTheFileEndsTheFileAndReachesTheCaller) {
    // The second airport's parking list is cut off by the end of the file.
    const Bytes whole = BglBuilder()
                            .airports({BglAirport("EDDF").parking(BglAirport::kParking, {gate(1)}),
                                       BglAirport("KJFK").parking(BglAirport::kParking,
                                                                  {gate(1), gate(2)})})
                            .bytes();
    // Cutting 20 bytes leaves KJFK's parking list short.
    const Bytes cut(whole.begin(), whole.end() - 20);
    writeBytes("cut.bgl", std::string(cut.begin(), cut.end()));
    const std::int32_t before = runningWorkers.load();
    // lf_toParkingPositions lowers runningWorkers on leaving, even by an exception, so the test
    // raises it first and expects it back at its old value.
    ++runningWorkers;
    try {
        lf_toParkingPositions("cut.bgl", sink);
        ADD_FAILURE() << "no failure";
    } catch (const ByteReadError& e) {
        EXPECT_EQ(std::string(e.what()), "read past end: 36 bytes at offset 44 of 60");
    }
    EXPECT_EQ(runningWorkers.load(), before);
    // KJFK was linked before its parking read failed, and EDDF was generated before that. The
    // exception is logged to the sink and still reaches the caller.
    EXPECT_EQ(sink.linkedIdents(), (std::vector<std::string>{"EDDF", "KJFK"}));
    ASSERT_EQ(sink.generated().size(), 1u);
    EXPECT_EQ(sink.generated().front().ident, "EDDF");
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{
                                "===> EDDF has 1 parkpos while archived one has 0",
                                "===> !? Exception in lf_toParkingPositions: cut.bgl"}));
}

TEST_F(BglDecodeTest, SubRecordFieldsMustLieInsideTheirSubRecord) {
    struct Case {
        const char* name;
        BglAirport record;
        std::string failure;
    };
    // Each message counts within the sub-record: a count of 2 with one entry, or a helipad of 20
    // bytes, fails though the file has bytes to spare.
    const Case cases[] = {
        {"parking count beyond its entries",
         BglAirport().parking(BglAirport::kParking, {gate(1)}, 2),
         "read past end: 4 bytes at offset 44 of 44"},
        {"helipad of 20 bytes", BglAirport().helipad(50, 8, 20, 90, 20),
         "read past end: 8 bytes at offset 20 of 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        // More bytes after the record, so that only the sub-record's own size can refuse.
        const Bytes file = BglBuilder().airport(c.record).trailing(Bytes(400, 0)).bytes();
        try {
            lf_decodeBglBytes(file, kPath, one);
            ADD_FAILURE() << "no failure";
        } catch (const ByteReadError& e) {
            EXPECT_EQ(std::string(e.what()), c.failure);
        }
        // An airport whose read fails is not generated.
        EXPECT_TRUE(one.generated().empty());
    }
}

TEST_F(BglDecodeTest, AFileThatIsNoBglGivesNothing) {
    struct Case {
        const char* name;
        Bytes file;
    };
    Bytes wrongHeader = BglBuilder().airport(BglAirport()).bytes();
    // The header size word at offset 4 becomes 60 instead of 56.
    putU32(wrongHeader, 4, 60);
    Bytes fourteenWords = BglBuilder().airport(BglAirport()).bytes();
    // Cut to the 56-byte header, with no section table.
    fourteenWords.resize(56);
    const Case cases[] = {
        {"header size not 56", wrongHeader},
        {"14 words", fourteenWords},
        {"two words", Bytes{0, 0, 0, 0, 56, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        // None of these throws or calls the sink.
        EXPECT_NO_THROW(lf_decodeBglBytes(c.file, kPath, one));
        EXPECT_TRUE(one.calls().empty());
    }
    const std::int32_t before = runningWorkers.load();
    ++runningWorkers;
    // A missing file is not an error either, and the worker count is still lowered.
    EXPECT_NO_THROW(lf_toParkingPositions("missing.bgl", sink));
    EXPECT_EQ(runningWorkers.load(), before);
    EXPECT_TRUE(sink.calls().empty());
}

TEST_F(BglDecodeTest, AFileOfAWordOrLessFails) {
    writeBytes("tiny.bgl", std::string("\x01\x02\x92", 3));
    // Raised for the decrement lf_toParkingPositions makes when it leaves.
    ++runningWorkers;
    // Three bytes, less than one 4-byte word, is the case that throws, after logging the exception
    // line.
    EXPECT_THROW(lf_toParkingPositions("tiny.bgl", sink), ByteReadError);
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{
                                "===> !? Exception in lf_toParkingPositions: tiny.bgl"}));
}

// The scan's worker reads the file once and makes the quick check on those bytes: what the
// check refuses gives nothing, not even the failure lf_toParkingPositions reports.
TEST_F(BglDecodeTest, TheScanWorkerDecodesOnlyFilesWithAnAirportSection) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> linked;
    };
    const Case cases[] = {
        {"airport section",
         BglBuilder().airport(BglAirport("EDDF").parking(BglAirport::kParking, {gate(1)})).bytes(),
         {"EDDF"}},
        {"no airport section", BglBuilder().section(0x65, Bytes(64, 0x11)).bytes(), {}},
        {"a word or less", Bytes{0x01, 0x02, 0x92}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAirportScanSink one;
        writeBytes("scan.bgl", std::string(c.file.begin(), c.file.end()));
        const std::int32_t before = runningWorkers.load();
        ++runningWorkers;
        // Unlike lf_toParkingPositions, this does not throw on the three-byte file: the quick
        // check refuses it first, so no exception line is logged and the count is still restored.
        EXPECT_NO_THROW(lf_scanBglFile("scan.bgl", one));
        EXPECT_EQ(runningWorkers.load(), before);
        EXPECT_EQ(one.linkedIdents(), c.linked);
        if (c.linked.empty()) {
            EXPECT_TRUE(one.calls().empty());
        }
    }
}

TEST_F(BglDecodeTest, NamePastTheEndOfTheFileIsLoggedAndKeepsItsBytes) {
    const Bytes file =
        BglBuilder().airport(BglAirport().name(std::string("Frankfurt\0", 10), 40)).bytes();
    // The NAME's declared 34 bytes run past the end of the file, which ends with the record.
    decode(file);
    // The failure appears only in the program log; the name bytes inside the file are still used.
    EXPECT_TRUE(log->contains("lf_decodeAirportNAMEEXCEPTION"));
    EXPECT_EQ(generatedOne().airportName, "Frankfurt");
}

TEST(BglQuickCheckTest, LooksForAnAirportSectionInTheTable) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool expected;
    };
    // A header of the given size, with 56 as its header size at offset 4 and the section count at
    // offset 20. Entries of 20 bytes start at 56, with the type in their first word.
    const auto header = [](std::uint32_t count, std::size_t size) {
        Bytes bytes(size, 0);
        putU32(bytes, 4, 56);
        putU32(bytes, 20, count);
        return bytes;
    };
    // Three entries at 56, 76 and 96, type 3 in the last, and one byte past the table.
    Bytes lastIsAirport = header(3, 56 + 60 + 1);
    putU32(lastIsAirport, 56, 0x65);
    putU32(lastIsAirport, 76, 0x22);
    putU32(lastIsAirport, 96, 3);
    Bytes noAirport = header(2, 56 + 40 + 10);
    putU32(noAirport, 56, 0x65);
    putU32(noAirport, 76, 0x22);
    // The file ends exactly at the table's end, 56 + 20. It is refused, while the 77-byte file is
    // accepted, so the check needs a byte after the table.
    Bytes exact = header(1, 76);
    putU32(exact, 56, 3);
    Bytes oneMore = header(1, 77);
    putU32(oneMore, 56, 3);
    // In 32 bits the table would seem to end at 60, inside the 200 bytes; the check still refuses
    // it.
    Bytes wraps = header(0xCCCCCCCDu, 200); // × 20 wraps to 4 in 32 bits
    putU32(wraps, 56, 3);
    // 30 bytes with a count of 1, too short for the header itself.
    Bytes shortHeader = header(0, 30);
    putU32(shortHeader, 20, 1);
    const Case cases[] = {
        {"empty", {}, false},
        {"14 bytes", Bytes(14, 3), false},
        {"30 bytes", shortHeader, false},
        {"n = 0", header(0, 200), false},
        {"size exactly n x 20 + 56", exact, false},
        {"one byte more", oneMore, true},
        {"n whose x 20 wraps", wraps, false},
        {"type 3 in the last entry", lastIsAirport, true},
        {"no type 3", noAirport, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lf_hasAirportSection(c.bytes), c.expected);
        const std::filesystem::path path = folder.path() / "q.bgl";
        writeBytes(path, std::string(c.bytes.begin(), c.bytes.end()));
        // The path form must agree with the byte form in every case.
        EXPECT_EQ(lf_hasAirportSection(path), c.expected);
    }
    // A missing file gives false rather than an error.
    EXPECT_FALSE(lf_hasAirportSection(folder.path() / "missing.bgl"));
}

TEST(BglExtensionTest, TakesExactlyTwoSpellings) {
    // Only the exact lower- and upper-case spellings pass; mixed case, a trailing blank and the
    // empty text are refused.
    EXPECT_TRUE(lf_isBglFile(".BGL"));
    EXPECT_TRUE(lf_isBglFile(".bgl"));
    EXPECT_FALSE(lf_isBglFile(".Bgl"));
    EXPECT_FALSE(lf_isBglFile(".bgl "));
    EXPECT_FALSE(lf_isBglFile(""));
}

} // namespace
} // namespace ksb::test
