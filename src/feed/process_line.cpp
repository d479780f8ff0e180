/*
 * Turns one JSON array record of the live traffic service into a LiveFlight and appends it to the
 * client's list when every check passes. processLine wraps lf_parse, which fills client.liveRecord
 * step by step and drops the record at the first failed check: impossible numbers, a missing
 * stamp, an unwanted registration, category or type, a position out of bounds or out of range, a
 * bad id, a callsign rule, or a ground aircraft away from the park airport. Shared values such as
 * QNH, range and park airport come in a FeedContext built by lf_feedContext. The order of the
 * steps matters because later steps read fields that earlier ones wrote.
 */
#include "feed/process_line.h"

#include "core/geodesy.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/parameters.h"
#include "core/run_values.h"
#include "feed/feed_services.h"
#include "feed/feed_text.h"
#include "feed/json_record.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>

namespace {

using ksb::gf_recordElement;
using nlohmann::json;

// A true heading of exactly 0 is stored as this value, one full turn, instead of 0.
constexpr double kTwoPi = 6.283185307179586;

// Record indices.
enum : std::size_t {
    // Positions in the record array; positions not listed here are not read in this file.
    iFlightId = 0,
    iLatitude = 1,
    iLongitude = 2,
    iTrack = 3,
    iBaroAltitude = 4,
    iGroundSpeed = 5,
    iLetter = 7,
    iType = 8,
    iRegistration = 9,
    iTimeStamp = 10,
    iDeparture = 11,
    iDestination = 12,
    iCallsign = 13,
    iVerticalRate = 15,
    iSource = 17,
    iSecondAltitude = 18,
    iTrueAirspeed = 20,
    iRoll = 23,
    iTrueHeading = 25,
    iCategory = 28,
};

// Any JSON number, integer or floating; everything else (a text such as "160" included) is no
// number.
std::optional<double> lf_number(const json& record, std::size_t index) {
    const json& value = gf_recordElement(record, index);
    if (!value.is_number()) {
        return std::nullopt;
    }
    // get<double> converts integers too, so 160 and 160.0 read alike.
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// Values no aircraft of the feed can have. The bounds are wide on purpose: no real aircraft comes
// near them, and a record beyond them would put an AI aircraft where nothing flies.
constexpr double kHighestAltitude = 100000.0;     // feet
constexpr double kLowestAltitude = -2000.0;       // feet
constexpr double kFastestGroundSpeed = 2000.0;    // knots
constexpr double kSteepestVerticalRate = 30000.0; // feet per minute, up or down
constexpr double kWidestRoll = 180.0;             // degrees, either way

// Every index that lf_number reads in this file; a non-finite value in any of them rejects the
// whole record.
constexpr std::array<std::size_t, 11> kNumberIndices{
    iLatitude,     iLongitude,      iTrack,        iBaroAltitude, iGroundSpeed, iTimeStamp,
    iVerticalRate, iSecondAltitude, iTrueAirspeed, iRoll,         iTrueHeading};

bool lf_isNotFinite(const json& record, std::size_t index) {
    const json& value = gf_recordElement(record, index);
    // lf_number turns a non-finite number into no value, while this check lets such a value reject
    // the record.
    return value.is_number() && !std::isfinite(value.get<double>());
}

bool lf_beyond(std::optional<double> value, double limit) {
    // Compares the absolute value, so -30001 fpm is beyond 30000 just as +30001 is; a missing
    // value is never beyond.
    return value && std::fabs(*value) > limit;
}

// The barometric altitude, else the second one.
std::optional<double> lf_reportedAltitude(const json& record) {
    const std::optional<double> altitude = lf_number(record, iBaroAltitude);
    // Index 4 not a number and index 18 at 3500 gives 3500.
    return altitude ? altitude : lf_number(record, iSecondAltitude);
}

bool lf_hasImpossibleValue(const json& record) {
    for (const std::size_t index : kNumberIndices) {
        if (lf_isNotFinite(record, index)) {
            return true;
        }
    }
    const std::optional<double> altitude = lf_reportedAltitude(record);
    const std::optional<double> groundSpeed = lf_number(record, iGroundSpeed);
    // Altitude is checked against both bounds, ground speed only against the upper one; an
    // altitude of -2500 ft fails.
    return (altitude && (*altitude > kHighestAltitude || *altitude < kLowestAltitude)) ||
           (groundSpeed && *groundSpeed > kFastestGroundSpeed) ||
           lf_beyond(lf_number(record, iVerticalRate), kSteepestVerticalRate) ||
           lf_beyond(lf_number(record, iRoll), kWidestRoll);
}

bool lf_isNullText(std::string_view text) {
    if (text.size() != 4) {
        return false;
    }
    constexpr std::string_view null = "null";
    for (std::size_t i = 0; i < 4; ++i) {
        // ASCII lowercasing, so "NULL" and "Null" count too.
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != null[i]) {
            return false;
        }
    }
    return true;
}

// A JSON string; the service writes a missing text as "null", which reads as empty like any
// other kind of value.
std::string lf_text(const json& record, std::size_t index) {
    const json& value = gf_recordElement(record, index);
    if (!value.is_string()) {
        return {};
    }
    // get_ref reads the text without a copy for the null check; gf_feedText then takes its own
    // copy and masks the control bytes.
    const auto& text = value.get_ref<const std::string&>();
    if (lf_isNullText(text)) {
        return {};
    }
    return ksb::gf_feedText(text);
}

bool lf_readRegistration(ksb::RtTrafficClient& client, const json& record) {
    LiveFlight& flight = client.liveRecord;
    flight.registration = lf_text(record, iRegistration);
    // A registration longer than 12 characters is treated as absent.
    if (flight.registration.size() > 12) {
        flight.registration.clear();
    }
    // Refuses the record only when the registration is empty and the text at index 7 is "F".
    return !(flight.registration.empty() && lf_text(record, iLetter) == "F");
}

bool lf_isWantedFlight(const ksb::RtTrafficClient& client, const json& record) {
    static constexpr std::array<std::string_view, 5> unwantedCategories{"B1", "B2", "B4", "C1",
                                                                        "C2"};
    static constexpr std::array<std::string_view, 6> unwantedTypes{"GRND", "GLID", "SERV",
                                                                   "BALL", "PARA", "SHIP"};
    // Exact, case-sensitive matches only.
    const std::string category = lf_text(record, iCategory);
    for (const std::string_view c : unwantedCategories) {
        if (category == c) {
            return false;
        }
    }
    for (const std::string_view t : unwantedTypes) {
        // Reads the type that lf_parse sets just before this call, so that step has to come first.
        if (client.liveRecord.type == t) {
            return false;
        }
    }
    return true;
}

bool lf_readFlightId(ksb::RtTrafficClient& client, const json& record) {
    const std::optional<std::uint32_t> id = gf_parseHexId(lf_text(record, iFlightId));
    // Ids that do not parse as hex, or are 10000 or below, are refused.
    if (!id || *id <= 10000) {
        return false;
    }
    client.liveRecord.flightId = *id;
    return true;
}

// reported: index 4, else index 18, when either is a number.
void lf_readAltitude(ksb::RtTrafficClient& client, std::optional<double> reported,
                     const ksb::FeedContext& context) {
    LiveFlight& flight = client.liveRecord;
    // A missing altitude reads as 0 and puts the aircraft on the ground.
    double a = reported.value_or(0.0);
    if (a <= 0.0) {
        flight.altitude = 0.0;
        return;
    }
    // Corrects by 30 ft per hPa away from 1013: a reported 1500 at QNH 1003 gives 1500 - 300 =
    // 1200.
    a += (context.qnh - 1013) * 30.0;
    if (a < 0.0) {
        a = 0.0;
    }
    if (a > 0.0 && a < 14000.0) {
        // With no park elevation the -1000 default makes h exceed 1000, so this block never
        // clamps.
        const double elevation = context.parkElevation.value_or(-1000.0);
        const double h = a - elevation;
        const double gs = flight.groundSpeed;
        // Low height with low speed means the ground: with an elevation of 1150 and a = 1200, h =
        // 50, so 80 kt or less clamps to 0, while at 81 kt the altitude stays 1200.
        if (h <= 0.0 || (h <= 45.0 && gs <= 120.0) || (h <= 90.0 && gs <= 80.0) ||
            (h <= 120.0 && gs <= 43.0)) {
            a = 0.0;
        }
    }
    // Reads groundSpeed, which lf_parse sets before this call; at 35 kt or less the aircraft is on
    // the ground at any height.
    if (flight.groundSpeed <= 35.0) {
        a = 0.0;
    }
    flight.altitude = a;
}

void lf_blockNotice(ksb::RtTrafficClient& client, const std::string& blockCallsign) {
    const ksb::FeedServices& services = ksb::gf_feedServices();
    // With the flag set, the first matching record posts a blockedCallsign event for the flight
    // and shows the notice, then clears the flag so that later matches stay silent.
    if (client.blockFlag.load()) {
        client.blockFlag.store(false);
        lastBlockedCallsign = blockCallsign;
        SimInboundRecord removal;
        removal.objectId = 0;
        removal.flightKeyOrOnGround = client.liveRecord.flightId;
        removal.counter = 0;
        removal.kind = SimInboundKind::blockedCallsign;
        services.postSimEvent(removal);
        services.showMessage("Reader: Live aircraft " + lastBlockedCallsign + " blocked", true);
    } else if (lastBlockedCallsign != blockCallsign) {
        services.showMessage("Reader: Live aircraft " + lastBlockedCallsign + " no longer blocked",
                             true);
        client.blockFlag.store(true);
        lastBlockedCallsign.clear();
    }
}

bool lf_checkCallsign(ksb::RtTrafficClient& client, const json& record,
                      const ksb::FeedContext& context) {
    std::string& callsign = client.liveRecord.callsign;
    callsign = lf_text(record, iCallsign);
    // A callsign that contains '@' is treated as absent.
    if (callsign.find('@') != std::string::npos) {
        callsign.clear();
    }
    if (callsign.empty()) {
        // No callsign is not refused here; lf_parse drops the record later only if the
        // registration is empty too.
        return true;
    }
    // Checked before the block callsign, so these callsigns never raise a block notice.
    if (callsign.starts_with(towPrefix) || callsign == "ERARMTR0") {
        return false;
    }
    // Only an exact match with a non-empty block callsign reaches the notice and drops the record.
    if (context.blockCallsign.empty() || context.blockCallsign != callsign) {
        return true;
    }
    lf_blockNotice(client, context.blockCallsign);
    return false;
}

// Used only when the record has no true airspeed: 8000 ft gives 250 kt.
double lf_airspeedForAltitude(double altitude) {
    if (altitude <= 2000.0) {
        return 180.0;
    }
    if (altitude <= 5000.0) {
        return 220.0;
    }
    if (altitude <= 10000.0) {
        return 250.0;
    }
    if (altitude <= 20000.0) {
        return 350.0;
    }
    return 430.0;
}

// The steps of one record; false drops it.
bool lf_parse(ksb::RtTrafficClient& client, const json& record, const ksb::FeedContext& context) {
    if (!record.is_array()) {
        // Thrown as an nlohmann type_error, so processLine logs it like any other JSON access
        // error.
        throw json::type_error::create(
            302, fmt::format("type must be array, but is {}", record.type_name()), &record);
    }
    LiveFlight& flight = client.liveRecord;

    const std::optional<double> timeStamp = lf_number(record, iTimeStamp);
    // The stamp is stored in lastFeedTimeStamp before any check, so records dropped later still
    // advance it.
    if (timeStamp) {
        flight.timeStamp = *timeStamp;
        lastFeedTimeStamp.store(*timeStamp);
    }
    if (lf_hasImpossibleValue(record)) {
        // Impossible records are counted apart from other drops.
        ++client.impossibleRecords;
        return false;
    }
    // Checked after the impossible-value test, so a record without a stamp but with impossible
    // values still counts as impossible.
    if (!timeStamp) {
        return false;
    }

    if (!lf_readRegistration(client, record)) {
        return false;
    }
    // airline is not filled by lf_parse; clearing it keeps the previous record's value out.
    flight.airline.clear();
    flight.type = lf_text(record, iType);
    // "0" and "ZZZZ" are treated as no type.
    if (flight.type == "0" || flight.type == "ZZZZ") {
        flight.type.clear();
    }
    if (!lf_isWantedFlight(client, record)) {
        return false;
    }

    const std::optional<double> latitude = lf_number(record, iLatitude);
    const std::optional<double> longitude = lf_number(record, iLongitude);
    if (!latitude || !longitude) {
        return false;
    }
    flight.latitude = *latitude;
    flight.longitude = *longitude;
    const Position position{flight.latitude, flight.longitude};
    if (flight.latitude < -90.0 || flight.latitude > 90.0 || flight.longitude < -180.0 ||
        flight.longitude > 180.0 || !gf_isValidPosition(position)) {
        return false;
    }
    // A record beyond the injection radius from the reference position is dropped.
    if (gf_distanceNM(context.reference, position) > context.liveRange) {
        return false;
    }

    flight.trueHeadingValid = false;
    flight.trueHeadingFlag = false;
    // Only the adsb_icao source gives a true heading; for other sources trueHeadingValid stays
    // false.
    if (lf_text(record, iSource) == "adsb_icao") {
        // Without a number the heading stays unset; read as 0 it would become 2 pi.
        if (const std::optional<double> h = lf_number(record, iTrueHeading)) {
            // Above 360 the whole record is dropped; a negative heading keeps the record but
            // leaves trueHeadingValid false and trueHeading unchanged.
            if (*h > 360.0) {
                return false;
            }
            if (*h == 0.0) {
                flight.trueHeading = kTwoPi;
            } else if (*h > 0.0) {
                flight.trueHeading = *h * kRadiansPerDegree;
            }
            flight.trueHeadingValid = *h >= 0.0;
            flight.trueHeadingFlag = flight.trueHeadingValid;
        }
    }

    if (!lf_readFlightId(client, record)) {
        return false;
    }

    const std::optional<double> reportedAltitude = lf_reportedAltitude(record);
    const std::optional<double> groundSpeed = lf_number(record, iGroundSpeed);
    if (!groundSpeed && reportedAltitude && *reportedAltitude > 0.0) {
        // Standing still would put an airborne aircraft on the ground.
        return false;
    }
    // Set before lf_readAltitude, which reads it for the ground test.
    flight.groundSpeed = groundSpeed.value_or(0.0);
    lf_readAltitude(client, reportedAltitude, context);
    // airborne follows the corrected altitude, so any clamp to 0 makes the aircraft a ground one.
    flight.airborne = flight.altitude > 0.0;

    if (!lf_checkCallsign(client, record, context)) {
        return false;
    }
    // Needs a name to show: a registration or a callsign.
    if (flight.registration.empty() && flight.callsign.empty()) {
        return false;
    }
    // Collection sees every record that passed the name check, ground records that the distance
    // test below may still drop included.
    if (client.collectFlag.load()) {
        client.collect(flight.callsign, flight.flightId);
    }
    if (!flight.airborne) {
        // Ground aircraft are kept only within 5 NM of a known park airport.
        if (context.parkIcao.empty() || gf_distanceNM(context.parkPosition, position) > 5.0) {
            return false;
        }
    }

    flight.track = lf_number(record, iTrack).value_or(0.0);
    // A missing or zero track falls back to the ADS-B true heading in degrees; a heading stored as
    // 2 pi gives 360.
    if (flight.track == 0.0 && flight.trueHeadingValid) {
        flight.track = flight.trueHeading * kDegreesPerRadian;
    }
    flight.verticalRate = lf_number(record, iVerticalRate).value_or(0.0);
    flight.departure = lf_text(record, iDeparture);
    flight.destination = lf_text(record, iDestination);

    flight.bankValid = false;
    if (flight.airborne) {
        const std::optional<double> roll = lf_number(record, iRoll);
        // 0 and -1 read as no roll; the sign is flipped, so a roll of 10 becomes a bank of -10
        // degrees in radians.
        if (roll && *roll != 0.0 && *roll != -1.0) {
            flight.bank = -*roll * kRadiansPerDegree;
            flight.bankValid = true;
        }
    }

    // -1 stands for no true airspeed, and a -1 in the record is treated the same way.
    flight.trueAirspeed = lf_number(record, iTrueAirspeed).value_or(-1.0);
    if (flight.trueAirspeed == -1.0) {
        flight.trueAirspeed = lf_airspeedForAltitude(flight.altitude);
    }
    flight.repeated = false;
    return true;
}

} // namespace

ksb::FeedContext lf_feedContext(const ksb::RtTrafficClient& client) {
    ksb::FeedContext context;
    context.reference = client.referencePosition();
    // Each shared value is read once into the context, and lf_parse reads it from there instead of
    // the shared sources.
    context.liveRange = injectionRadiusNm.load();
    context.qnh = client.qnh.load();
    const ksb::ParkAirportSnapshot park = ksb::gf_feedServices().parkAirport();
    context.parkIcao = park.icao;
    context.parkPosition = Position{park.latitude, park.longitude};
    context.parkElevation = client.parkElevation();
    context.blockCallsign = BLOCK_CALLSIGN.value();
    return context;
}

void processLine(ksb::RtTrafficClient& client, const nlohmann::json& record,
                 const ksb::FeedContext& context) {
    try {
        if (lf_parse(client, record, context)) {
            // Copies the scratch record; liveRecord itself is reused and overwritten by the next
            // record.
            client.liveRecords.push_back(client.liveRecord);
        }
    } catch (const std::exception& e) {
        // A failing record is logged and skipped; the exception does not leave processLine.
        gf_log(fmt::format("exception in processLine: {}", e.what()));
    }
}
