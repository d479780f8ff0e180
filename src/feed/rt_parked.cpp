/*
 * Fetches the aircraft parked around the park airport and builds the traffic client's parked list.
 * gf_rtGetParkedTraffic sets a query box of three nautical miles each way around the airport, and
 * lf_rtParkedTraffic posts it with the traffic client's GUID and time offset. Each member of the
 * answer's data object goes through lf_processParkedLine, which parses it into client.parkedRecord
 * and appends it to parkedRecords if it passes every filter. After a successful request,
 * lf_ageSortAndThin turns each half-hour slot into an age, drops old records, sorts by age and
 * keeps one record per stand and per callsign. Status 400 throws, and every other failure is
 * logged and returns false.
 */
#include "feed/rt_parked.h"

#include "core/exceptions.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "core/parameters.h"
#include "core/time_of_week.h"
#include "feed/feed_services.h"
#include "feed/feed_text.h"
#include "feed/json_record.h"
#include "feed/rt_request.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace {

using ksb::gf_recordElement;
using ksb::RtAnswer;
using ksb::RtRequest;
using nlohmann::json;

// Three nautical miles at 111.2 km a degree, and in feet.
constexpr double kBoxHalfHeight = 0.04996402877697842;
// The width is a ground distance because it goes through gf_destinationPoint, which turns it into
// longitudes at the airport's latitude.
constexpr double kBoxHalfWidthFeet = 18228.34647;
// 2100-01-01: the cut to whole seconds stays in range below it.
constexpr double kLatestLastSeen = 4102444800.0;

// Record indices of a parked aircraft.
enum : std::size_t {
    pLatitude = 0,
    pLongitude = 1,
    pStand = 2,
    pType = 3,
    pRegistration = 4,
    pLastSeen = 5,
    pCallsign = 6,
};

// Applied only to the type read from the record; a database hit on the registration replaces the
// type afterwards.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTypeReplacements{{
    {"A380", "A388"},
    {"B767", "B763"},
    {"B747", "B744"},
    {"B757", "B752"},
}};

// Any element that is not a string gives an empty string.
std::string lf_parkedText(const json& record, std::size_t index) {
    const json& value = gf_recordElement(record, index);
    return value.is_string() ? ksb::gf_feedText(value.get<std::string>()) : std::string();
}

// The half-hour slot of "last seen"; a value that is no number, or one outside 1970..2100,
// breaks the record.
int lf_lastSeenSlot(const json& record) {
    const json& value = gf_recordElement(record, pLastSeen);
    if (!value.is_number()) {
        throw json::type_error::create(
            302, fmt::format("type must be number, but is {}", value.type_name()), &value);
    }
    const double seconds = value.get<double>();
    // Written as a negated test so that NaN also fails; for example -1 or 5e9 throws out_of_range,
    // which lf_processParkedLine logs.
    if (!(seconds >= 0.0 && seconds <= kLatestLastSeen)) {
        throw json::out_of_range::create(406, fmt::format("last seen {} out of range", seconds),
                                         &value);
    }
    return gf_halfHourOf(std::trunc(seconds));
}

std::string lf_readType(const json& record) {
    std::string type = lf_parkedText(record, pType);
    // An empty type is kept, and a database hit on the registration may still give the record a
    // type.
    if (type == "0" || type == "ZZZZ") {
        return {};
    }
    for (const auto& [from, to] : kTypeReplacements) {
        if (type == from) {
            return std::string(to);
        }
    }
    return type;
}

std::string lf_readCallsign(const json& record) {
    std::string callsign = lf_parkedText(record, pCallsign);
    // The length test comes before the leading dot is removed, so ".KLM1234X" (9 bytes) is
    // rejected, while ".KLM123" becomes "KLM123".
    if (callsign == "null" || callsign.find('@') != std::string::npos ||
        callsign.find("00000") != std::string::npos || callsign.size() > 8) {
        return {};
    }
    if (!callsign.empty() && callsign.front() == '.') {
        callsign.erase(0, 1);
    }
    return callsign;
}

// Any JSON number within range, as live records read them.
std::optional<double> lf_coordinate(const json& record, std::size_t index) {
    const json& value = gf_recordElement(record, index);
    if (!value.is_number()) {
        return std::nullopt;
    }
    // Integer and float JSON numbers are both accepted; a non-finite value counts as missing.
    const double number = value.get<double>();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// A category value outside the listed cases admits nothing.
bool lf_categoryAdmitted(int category) {
    switch (static_cast<AircraftCategory>(category)) {
    case AircraftCategory::buzjet:
    case AircraftCategory::large:
    case AircraftCategory::heavy:
        return true;
    case AircraftCategory::light:
        return LIGHT_AIRCRAFT.value();
    case AircraftCategory::rotorcraft:
        return HELICOPTERS.value();
    case AircraftCategory::highPerformance:
        return HIGH_PERF_AIRCRAFT.value();
    }
    return false;
}

// The steps of one record into the buffer; false drops it.
bool lf_parseParked(ParkedFlight& flight, const std::string& key, const json& record,
                    const ksb::ParkedContext& context) {
    // This exception is caught and logged by lf_processParkedLine, and only this record is lost.
    if (!record.is_array()) {
        throw json::type_error::create(
            302, fmt::format("type must be array, but is {}", record.type_name()), &record);
    }
    const ksb::FeedServices& services = ksb::gf_feedServices();
    flight.airline.clear();
    const std::optional<std::uint32_t> id = gf_parseHexId(key);
    // The key must parse as hex and exceed 10000: "2710" (10000) is dropped, "2711" (10001) is
    // kept.
    if (!id || *id <= 10000) {
        return false;
    }
    flight.flightId = *id;
    // For now this holds the half-hour slot; lf_ageSortAndThin turns it into an age.
    flight.age = lf_lastSeenSlot(record);
    flight.registration = lf_readParkedText4(record);
    flight.type = lf_readType(record);

    const std::optional<double> latitude = lf_coordinate(record, pLatitude);
    const std::optional<double> longitude = lf_coordinate(record, pLongitude);
    if (!latitude || !longitude) {
        return false;
    }
    flight.latitude = *latitude;
    flight.longitude = *longitude;
    // The explicit range test runs before gf_isValidPosition sees the coordinates.
    if (flight.latitude < -90.0 || flight.latitude > 90.0 || flight.longitude < -180.0 ||
        flight.longitude > 180.0 ||
        !gf_isValidPosition(Position{flight.latitude, flight.longitude})) {
        return false;
    }
    flight.callsign = lf_readCallsign(record);

    if (!flight.registration.empty()) {
        std::optional<DbaseRecord> hit;
        // Stops at the first spelling for which dbaseLookup returns true; hit is tested after the
        // loop either way.
        for (const std::string& spelling : services.registrationVariants(flight.registration)) {
            if (services.dbaseLookup(hit, spelling)) {
                break;
            }
        }
        if (hit) {
            flight.airline = hit->airline;
            // The database type replaces the record's type, and a non-empty operator code is
            // preferred over the airline.
            flight.type = hit->type;
            if (!hit->operatorCode.empty()) {
                flight.airline = hit->operatorCode;
            }
            if (flight.callsign.empty()) {
                flight.callsign = flight.registration;
            }
        }
    }
    // The type filter comes after the lookup because the lookup can change the type.
    if (!services.isKnownType(flight.type) ||
        !lf_categoryAdmitted(services.typeCategory(flight.type))) {
        return false;
    }
    flight.coupledSearchDone = false;
    // A record without a string stand is dropped, even when the stand would be empty.
    const json& stand = gf_recordElement(record, pStand);
    if (!stand.is_string()) {
        return false;
    }
    flight.stand = ksb::gf_feedText(stand.get<std::string>());
    // An empty stand name says nothing about where the user stands.
    if (!flight.stand.empty() &&
        (flight.stand == context.reservedStand || flight.stand == context.userStand)) {
        return false;
    }
    return true;
}

// Youngest first; one record per stand (two empty names are the same stand) and per callsign.
void lf_ageSortAndThin(std::vector<ParkedFlight>& records) {
    // Slots wrap at 48 per day: a record seen in slot 46 and read in slot 2 gets 2 - 46 + 48 = 4.
    const int now = gf_currentHalfHour();
    for (ParkedFlight& record : records) {
        record.age = now - record.age;
        if (record.age < 0) {
            record.age += 48;
        }
    }
    // Records older than MAX_FIT half-hours are removed only when RT_PARKTRAFFIC_ONLY is off.
    if (!RT_PARKTRAFFIC_ONLY.value()) {
        const int oldest = MAX_FIT.value();
        std::erase_if(records, [oldest](const ParkedFlight& r) { return r.age > oldest; });
    }
    // A stable sort keeps the answer's order among equal ages, so the earlier of two equally young
    // records wins.
    std::stable_sort(records.begin(), records.end(),
                     [](const ParkedFlight& a, const ParkedFlight& b) { return a.age < b.age; });
    std::set<std::string> stands;
    std::set<std::string> callsigns;
    std::vector<ParkedFlight> kept;
    kept.reserve(records.size());
    for (ParkedFlight& record : records) {
        // Records come youngest first, so the youngest one per stand and per callsign is kept; all
        // empty-stand records share one entry.
        if (stands.contains(record.stand) ||
            (!record.callsign.empty() && callsigns.contains(record.callsign))) {
            continue;
        }
        stands.insert(record.stand);
        if (!record.callsign.empty()) {
            callsigns.insert(record.callsign);
        }
        kept.push_back(std::move(record));
    }
    records = std::move(kept);
}

} // namespace

namespace ksb {

// Read once per answer and passed to every record, so the reserved stand and the user's stand are
// fixed for the whole batch.
ParkedContext gf_rtParkedContext() {
    const FeedServices& services = gf_feedServices();
    ParkedContext context;
    context.reservedStand = services.reservedStandName();
    const UserPosition user = services.userPosition();
    context.userStand = services.standNameAt(user.latitude, user.longitude);
    return context;
}

} // namespace ksb

std::string lf_readParkedText4(const json& record) {
    std::string registration = lf_parkedText(record, pRegistration);
    if (registration.size() > 12 || registration == "null") {
        return {};
    }
    return registration;
}

void lf_processParkedLine(ksb::RtTrafficClient& client, const std::string& key, const json& record,
                          const ksb::ParkedContext& context) {
    // The shared buffer is cleared for each record, and only the records that pass are copied into
    // parkedRecords.
    ParkedFlight& flight = client.parkedRecord;
    flight = ParkedFlight{};
    // A SysErrorException drops the record without a log line; any other std::exception, json
    // errors included, is logged and drops only this record.
    try {
        if (lf_parseParked(flight, key, record, context)) {
            client.parkedRecords.push_back(flight);
        }
    } catch (const ksb::SysErrorException&) {
    } catch (const std::exception& e) {
        gf_log(fmt::format("exception in processLine: {}", e.what()));
    }
}

bool lf_rtParkedTraffic(ksb::RtTrafficClient& client, std::int64_t& status, bool& aborted) {
    status = 0;
    aborted = false;
    // Cleared first, so every failing path leaves the list empty.
    client.parkedRecords.clear();
    const std::string guid = client.guid();
    // Not logged in gives false with status 0, which gf_rtGetParkedTraffic logs as "error status:
    // 0".
    if (guid.empty()) {
        return false;
    }
    const ksb::FeedServices& services = ksb::gf_feedServices();
    const RtAnswer answer = ksb::gf_rtPost(
        RtRequest::parkedTraffic,
        ksb::gf_rtParkedTrafficBody(guid, client.parkedQueryBox, client.toffset.load()),
        services.exitRequested);
    if (answer.outcome == RtAnswer::Outcome::aborted) {
        aborted = true;
        return false;
    }
    if (answer.outcome != RtAnswer::Outcome::answered) {
        return false;
    }
    bool result = false;
    const bool handled = ksb::gf_rtHandleAnswer(
        RtRequest::parkedTraffic, answer, [&](const json& reply, const std::string&) {
            status = ksb::gf_rtStatus(reply);
            if (status != 200) {
                return;
            }
            const auto data = reply.find("data");
            // A missing or null data member counts as success with an empty list.
            if (data != reply.end() && !data->is_null()) {
                if (!data->is_object()) {
                    throw json::type_error::create(
                        302, fmt::format("type must be object, but is {}", data->type_name()),
                        &*data);
                }
                const ksb::ParkedContext context = ksb::gf_rtParkedContext();
                for (const auto& member : data->items()) {
                    lf_processParkedLine(client, member.key(), member.value(), context);
                }
            }
            result = true;
        });
    // An exception inside the handler or a non-200 status also clears the records collected so
    // far.
    if (!handled || !result) {
        client.parkedRecords.clear();
        return false;
    }
    return true;
}

bool gf_rtGetParkedTraffic() {
    ksb::RtTrafficClient& client = rtTrafficClient;
    const ksb::ParkAirportSnapshot park = ksb::gf_feedServices().parkAirport();
    const Position centre{park.latitude, park.longitude};
    // The parked box is written on this thread just before lf_rtParkedTraffic builds the request
    // body from it.
    client.parkedQueryBox.top = park.latitude + kBoxHalfHeight;
    client.parkedQueryBox.bottom = park.latitude - kBoxHalfHeight;
    client.parkedQueryBox.left =
        gf_destinationPoint(centre, -std::numbers::pi / 2.0, kBoxHalfWidthFeet).longitude;
    client.parkedQueryBox.right =
        gf_destinationPoint(centre, std::numbers::pi / 2.0, kBoxHalfWidthFeet).longitude;

    std::int64_t status = 0;
    bool aborted = false;
    // Only successful lists are sorted and thinned; every failing path returns false with the list
    // empty.
    if (lf_rtParkedTraffic(client, status, aborted)) {
        lf_ageSortAndThin(client.parkedRecords);
        return true;
    }
    if (aborted) {
        return false;
    }
    // Only status 400 throws; 401 is logged as needing a new login, and any other status is logged
    // and returns false.
    if (status == 400) {
        throw ksb::SysErrorException(400, "RT API parameter fault");
    }
    if (status == 401) {
        gf_logLine(
            fmt::format("RT Parked traffic: re-authentication to RT API is needed {}", "KSBY_P3D"));
        return false;
    }
    gf_logLine(fmt::format("RT parkedtraffic error status: {}", status));
    return false;
}
