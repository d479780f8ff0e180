// Writing generated airport files and learned files.
#include "airports/airport_files.h"

#include "catalogue/catalogue.h"
#include "core/geodesy.h"
#include "core/meta_block.h"
#include "core/number_format.h"
#include "core/parameters.h"
#include "core/parameters_file.h"
#include "core/text_file.h"
#include "core/xml_attributes.h"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The one publisher value for which the parameters also carry the airport's bglPath.
constexpr std::string_view kUnknownPublisher = "unknown";

// pugixml returns an empty attribute when it cannot append one, so both kinds of failure reach the
// caller as false. Every writer below chains these results with &&, so the first failure stops the
// rest.
bool lf_appendAttribute(pugi::xml_node element, const char* name, const char* value) {
    pugi::xml_attribute attribute = element.append_attribute(name);
    return attribute && attribute.set_value(value);
}

bool lf_appendAttribute(pugi::xml_node element, const char* name, const std::string& value) {
    return lf_appendAttribute(element, name, value.c_str());
}

// A number in fixed notation ("{:.Nf}", "F" when upperCase), formatted on the stack: a scan
// writes millions of them.
bool lf_appendFixed(pugi::xml_node element, const char* name, double value, int decimals,
                    bool upperCase) {
    // gf_formatFixed returns the end of what it wrote, and the next line terminates the text
    // there. The extra byte is room for that terminator beyond kFixedTextRoom.
    char text[kFixedTextRoom + 1];
    *gf_formatFixed(text, value, decimals, upperCase) = '\0';
    return lf_appendAttribute(element, name, text);
}

// The document's bytes as its save to a stream writes them.
struct StringWriter final : pugi::xml_writer {
    // doc.save may call write many times. Each piece is appended, so after the save bytes holds
    // the whole document in order.
    std::string bytes;
    void write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

bool lf_appendTrue(pugi::xml_node element, const char* name) {
    return lf_appendAttribute(element, name, "true");
}

// Unlike lf_appendTrue, this writes "false" explicitly instead of leaving the attribute out.
bool lf_appendBool(pugi::xml_node element, const char* name, bool value) {
    return lf_appendAttribute(element, name, value ? "true" : "false");
}

bool lf_appendRadius(pugi::xml_node parkpos, const ParkPosition& stand) {
    // The stored radius is scaled by kMetresPerNM and written with one decimal in uppercase fixed
    // form. Full and change records both use this, so the two forms agree.
    return lf_appendFixed(parkpos, "radius", stand.radius * kMetresPerNM, 1, true);
}

// The learned file's copy of the settings an airport may have of its own.
bool lf_writeSettings(pugi::xml_node parameters) {
    // The && chain stops at the first node that fails. The settings after it are then not written,
    // and the whole save reports failure.
    bool written =
        lf_appendNumParameterNode(parameters, LATERAL_RANGE.name(), LATERAL_RANGE.value()) &&
        lf_appendBoolParameterNode(parameters, AUTO_RANGE.name(), AUTO_RANGE.value()) &&
        lf_appendBoolParameterNode(parameters, WEEK.name(), WEEK.value()) &&
        lf_appendBoolParameterNode(parameters, PARK_FAKE.name(), PARK_FAKE.value()) &&
        lf_appendBoolParameterNode(parameters, PARK_SOFT.name(), PARK_SOFT.value()) &&
        lf_appendNumParameterNode(parameters, parking_percentage.name(),
                                  parking_percentage.value()) &&
        lf_appendBoolParameterNode(parameters, INITIAL_LOAD_ONLY.name(),
                                   INITIAL_LOAD_ONLY.value()) &&
        lf_appendNumParameterNode(parameters, MAX_FIT.name(), MAX_FIT.value()) &&
        lf_appendBoolParameterNode(parameters, RT_PARKTRAFFIC_ONLY.name(),
                                   RT_PARKTRAFFIC_ONLY.value());
    // MAX_LIVE is written only when it differs from its default, so a file saved with the default
    // has no node for it.
    const std::int32_t maxLive = MAX_LIVE.value();
    if (written && maxLive != MAX_LIVE.defaultValue()) {
        written = lf_appendNumParameterNode(parameters, MAX_LIVE.name(), maxLive);
    }
    return written && lf_appendBoolParameterNode(parameters, LEARN_SOFT.name(), LEARN_SOFT.value());
}

bool lf_writeFullRecord(pugi::xml_node parkpos, const ParkPosition& stand) {
    // Latitude and longitude keep six decimals. The heading is held in radians and written in
    // degrees, so pi/2 becomes 90.0.
    bool written = lf_appendFixed(parkpos, "latitude", stand.latitude, 6, false) &&
                   lf_appendFixed(parkpos, "longitude", stand.longitude, 6, false) &&
                   lf_appendFixed(parkpos, "heading", stand.heading * kDegreesPerRadian, 1, true) &&
                   lf_appendRadius(parkpos, stand);
    // A helipad gets heli="true" in place of a cargo attribute, so no heli record carries cargo.
    written = written && (stand.heli ? lf_appendTrue(parkpos, "heli")
                                     : lf_appendBool(parkpos, "cargo", stand.cargo));
    written = written && lf_appendBool(parkpos, "ramp", stand.ramp);
    // manual appears only when set; a record without it is read as not manual.
    if (written && stand.manual) {
        written = lf_appendTrue(parkpos, "manual");
    }
    return written;
}

// What the learned file changes of an archived stand.
bool lf_writeChangeRecord(pugi::xml_node parkpos, const ParkPosition& stand) {
    // With neither change flag set, nothing is added here: the record keeps only its id plus any
    // observations lf_writeParkPos adds.
    bool written = true;
    if (stand.radiusChanged) {
        written = lf_appendTrue(parkpos, "radius_change") && lf_appendRadius(parkpos, stand);
    }
    if (written && stand.cargoChanged) {
        written =
            lf_appendTrue(parkpos, "cargo_change") && lf_appendBool(parkpos, "cargo", stand.cargo);
    }
    return written;
}

// The skipped <parkpos> records whose manual flag is as asked, copied as they are.
bool lf_copySkipped(pugi::xml_node parkpositions, pugi::xml_node skipped, bool manual) {
    // An absent skipped node has no children, so nothing is copied and the result is true.
    // append_copy returns an empty node on failure, which ends the copy with false.
    for (pugi::xml_node parkpos : skipped.children("parkpos")) {
        if (gf_getAttributeBool(parkpos, "manual") == manual &&
            !parkpositions.append_copy(parkpos)) {
            return false;
        }
    }
    return true;
}

bool lf_isKnownRegistration(const std::string& registration) {
    // An empty registration is never looked up and counts as unknown, so its opt keeps airline and
    // type.
    return !registration.empty() && gf_dbaseRecordOfReg(registration).has_value();
}

} // namespace

bool lf_writeApfParameters(pugi::xml_node document, const ScannedAirport& airport, bool learned,
                           bool handmade) {
    pugi::xml_node parameters = document.append_child("parameters");
    if (!parameters) {
        return false;
    }
    // airport_name and publisher always come first. Every later node appears only in its case:
    // altitude for generated and handmade files, quality factors for handmade ones, settings for
    // learned ones.
    bool written = lf_appendParameterNode(parameters, "airport_name", airport.airportName) &&
                   lf_appendParameterNode(parameters, "publisher", airport.publisher);
    if (written && handmade) {
        written = lf_appendBoolParameterNode(parameters, "handmade", true);
    }
    if (written && (!learned || handmade)) {
        written = lf_appendNumParameterNode(parameters, "altitude", airport.altitude);
    }
    // The count covers the stands given, not the skipped records copied in beside them.
    written =
        written && lf_appendNumParameterNode(parameters, "num_parkpos",
                                             static_cast<std::int32_t>(airport.stands.size()));
    if (written && handmade) {
        written = lf_appendNumParameterNode(parameters, "Qf_real", airport.realQualityFactor) &&
                  lf_appendNumParameterNode(parameters, "Qf_soft", airport.softQualityFactor);
    }
    if (written && airport.publisher == kUnknownPublisher) {
        written = lf_appendParameterNode(parameters, "BGLpath", airport.bglPath);
    }
    if (written && learned) {
        written = lf_writeSettings(parameters);
    }
    return written;
}

bool lf_writeObservation(pugi::xml_node parkpos, const StandObservation& observation) {
    // Returning true drops the observation without failing its stand, so unnumbered observations
    // and test traffic never reach the file.
    if (observation.sequenceNumber == 0 || observation.testTraffic) {
        return true;
    }
    pugi::xml_node opt = parkpos.append_child("opt");
    bool written = opt && lf_appendAttribute(opt, "reg", observation.registration);
    // A registration the database knows gives its airline and type when read back.
    if (written && !lf_isKnownRegistration(observation.registration)) {
        written = lf_appendAttribute(opt, "airl", observation.airline) &&
                  lf_appendAttribute(opt, "type", observation.type);
    }
    if (written && observation.soft) {
        written = lf_appendTrue(opt, "soft");
    }
    // day is written as a decimal number and hh as the text gf_bitset2hours makes of the half-hour
    // bits.
    written = written && lf_appendAttribute(opt, "day", fmt::format("{}", observation.day)) &&
              lf_appendAttribute(opt, "hh", gf_bitset2hours(observation.halfHours));
    // The coupled callsign follows a colon, so "A" and "B" give cs="A:B". With only the coupled
    // one set, the value starts with the colon; with both empty, no cs attribute is written.
    std::string callsigns = observation.callsign;
    if (!observation.coupledCallsign.empty()) {
        callsigns += ':' + observation.coupledCallsign;
    }
    if (written && !callsigns.empty()) {
        written = lf_appendAttribute(opt, "cs", callsigns);
    }
    return written;
}

bool lf_writeParkPos(pugi::xml_node parkpositions, const ParkPosition& stand, bool learned,
                     bool handmade) {
    pugi::xml_node parkpos = parkpositions.append_child("parkpos");
    // Every record begins with its id; if that fails, nothing else is written.
    if (!parkpos || !lf_appendAttribute(parkpos, "id", stand.name)) {
        return false;
    }
    // A handmade learned file is read back as a whole airport file.
    const bool full = !learned || handmade || stand.manual;
    // Full records go to generated files, handmade learned files and manual stands. Other stands
    // in a learned file get only their changes.
    if (!(full ? lf_writeFullRecord(parkpos, stand) : lf_writeChangeRecord(parkpos, stand))) {
        return false;
    }
    // Generated files carry no observations.
    if (!learned) {
        return true;
    }
    // In a learned file each observation becomes an opt child, in the stand's own order.
    for (const StandObservation& observation : stand.observations) {
        if (!lf_writeObservation(parkpos, observation)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> gf_apfBytes(const ScannedAirport& airport, bool learned, bool handmade,
                                       pugi::xml_node skippedParkPositions) {
    pugi::xml_document doc;
    // The document is built as meta, then parameters, then parkpositions. Any step that fails
    // returns no bytes, so the caller writes nothing.
    if (!gf_writeMeta(doc) || !lf_writeApfParameters(doc, airport, learned, handmade)) {
        return std::nullopt;
    }
    pugi::xml_node parkpositions = doc.append_child("parkpositions");
    if (!parkpositions) {
        return std::nullopt;
    }
    // Each skipped record goes where the next load skips it again: one that found no stand
    // before a manual stand of its name could take it, a refused manual one after the stand
    // that refused it.
    if (!lf_copySkipped(parkpositions, skippedParkPositions, false)) {
        return std::nullopt;
    }
    // The stands sit between the two groups of copied skipped records.
    for (const ParkPosition& stand : airport.stands) {
        if (!lf_writeParkPos(parkpositions, stand, learned, handmade)) {
            return std::nullopt;
        }
    }
    if (!lf_copySkipped(parkpositions, skippedParkPositions, true)) {
        return std::nullopt;
    }
    StringWriter writer;
    doc.save(writer);
    return std::move(writer.bytes);
}

bool gf_saveApf(const ScannedAirport& airport, const fs::path& path, bool learned, bool handmade,
                pugi::xml_node skippedParkPositions) {
    // Exceptions while building or writing become false, so the caller sees only the result.
    try {
        const std::optional<std::string> bytes =
            gf_apfBytes(airport, learned, handmade, skippedParkPositions);
        // Written beside the old file and renamed over it, so a failed write loses nothing.
        return bytes && gf_writeTextFile(*bytes, path, false);
    } catch (const std::exception&) {
        return false;
    }
}
