// The Weather Reader's requests: the nearest weather station, then its weather with the QNH,
// which goes to the altitude correction, the traffic engine and the window.
#include "core/clock.h"
#include "core/log.h"
#include "core/number_parse.h"
#include "feed/feed_services.h"
#include "feed/feed_text.h"
#include "feed/rt_reader_loops.h"
#include "feed/rt_request.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using ksb::RtAnswer;
using ksb::RtRequest;
using nlohmann::json;

// A broken service cannot fill the log every wrrl; real answers are far shorter.
constexpr std::size_t kQuotedAnswerBytes = 16384;

// Answers longer than kQuotedAnswerBytes are cut to that many bytes and marked with " ..." before
// gf_feedText, so a log line quoting a 1 MB answer holds only its first 16384 bytes.
std::string lf_quoted(const std::string& text) {
    if (text.size() <= kQuotedAnswerBytes) {
        return ksb::gf_feedText(text);
    }
    return ksb::gf_feedText(text.substr(0, kQuotedAnswerBytes)) + " ...";
}

// An answer without a text "message" gives an empty string, so the 406 and 500 log lines still
// print.
std::string lf_message(const json& answer) {
    return ksb::gf_rtText(answer, "message").value_or("");
}

// The member, or a null value when the object lacks it.
const json& lf_member(const json& object, std::string_view key) {
    // The static null lets the function return a reference that outlives the call when the key is
    // absent, and it makes an absent key and an explicit JSON null read the same through
    // is_null().
    static const json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// The user altitude as the weather request sends it: whole feet, 0 below 1 foot.
int lf_altitudeField(double feet) {
    // NaN, infinities, negative heights and heights under one foot all send 0; otherwise the cast
    // truncates, so 1523.9 feet goes out as 1523.
    if (!std::isfinite(feet) || feet < 1.0) {
        return 0;
    }
    // Heights at or above INT_MAX are clamped before the cast, because converting a double outside
    // int's range is undefined.
    if (feet >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(feet);
}

// A QNH as read, before the checks: 64 bits, so that no value of the answer overflows.
struct QnhValue {
    bool strange = false; // outside the int32 range
    // 1013 stays in place when a QNH string cannot be parsed or the QNH has another JSON type, so
    // such answers publish 1013 after their log line.
    std::int64_t q = 1013;
    std::string asRead; // the value as the answer has it, for the strange line
};

// Values in [-2^31, 2^31) count as in range; both bounds are compared in each number kind's own
// type.
constexpr double kInt32Limit = 2147483648.0; // 2^31

// Each JSON number kind is range-checked in its own type, so a value like 3e9 or 2^63 is flagged
// and not wrapped. A flagged value leaves q at 0, and only asRead keeps what arrived.
QnhValue lf_qnhOfNumber(const json& value) {
    QnhValue result;
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        result.asRead = fmt::format("{}", v);
        // An unsigned value only needs the upper bound.
        result.strange = v >= static_cast<std::uint64_t>(kInt32Limit);
        result.q = result.strange ? 0 : static_cast<std::int64_t>(v);
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        result.asRead = fmt::format("{}", v);
        result.strange = v < -static_cast<std::int64_t>(kInt32Limit) ||
                         v >= static_cast<std::int64_t>(kInt32Limit);
        result.q = result.strange ? 0 : v;
    } else {
        // 1013.5 rounds to 1014 and -0.5 to -1; a non-finite value stays non-finite after rounding
        // and is flagged.
        const double v = value.get<double>();
        result.asRead = fmt::format("{}", v);
        // Halves away from zero.
        const double rounded = std::round(v);
        result.strange =
            !std::isfinite(rounded) || rounded < -kInt32Limit || rounded >= kInt32Limit;
        result.q = result.strange ? 0 : static_cast<std::int64_t>(rounded);
    }
    return result;
}

// Hands the QNH to everyone who uses it, unless it only repeats the last one.
void lf_publishQnh(ksb::RtWeatherClient& client, std::int32_t q) {
    const ksb::FeedServices& services = ksb::gf_feedServices();
    // 1013 goes out again every time: it is also what a missing or unreadable QNH gives.
    if (q == client.lastQnh.load() && q != 1013) {
        return;
    }
    // The new value is stored before it goes out, so the next equal value is skipped unless it is
    // 1013.
    client.lastQnh.store(q);
    // The same value goes to the traffic client, the engine and the window.
    rtTrafficClient.qnh.store(q);
    services.setEngineQnh(q);
    services.setWindowQnh(q);
    // A weather reader cell of 2 is lowered to 1 once a QNH is published; any other value is left
    // unchanged.
    if (services.readerCell(ksb::Reader::weather) == 2) {
        services.setReaderCell(ksb::Reader::weather, 1);
    }
    services.invalidateStatus();
}

} // namespace

namespace ksb {

// A missing data or QNH member is logged and gives nullopt. A data member that exists but is not
// an object throws nlohmann's type_error 302, the same error a get of the wrong type raises.
std::optional<std::int32_t> gf_rtQnhOfAnswer(const json& answer, const std::string& text) {
    const json& data = lf_member(answer, "data");
    if (data.is_null()) {
        gf_logLine(fmt::format("No QNH found in {}", lf_quoted(text)));
        return std::nullopt;
    }
    if (!data.is_object()) {
        throw json::type_error::create(
            302, fmt::format("type must be object, but is {}", data.type_name()), &data);
    }
    const json& qnh = lf_member(data, "QNH");
    if (qnh.is_null()) {
        gf_logLine(fmt::format("No QNH found in {}", lf_quoted(text)));
        return std::nullopt;
    }
    // A QNH that is neither a number nor a string keeps the defaults: it is logged as missing but
    // still returns 1013.
    QnhValue value;
    if (qnh.is_number()) {
        value = lf_qnhOfNumber(qnh);
    } else if (qnh.is_string()) {
        try {
            value.q = gf_stoi(qnh.get_ref<const std::string&>());
        } catch (const std::invalid_argument& e) {
            gf_logLine(fmt::format("QNH string invalid arg: {}", e.what()));
        } catch (const std::out_of_range& e) {
            gf_logLine(fmt::format("QNH string out of range: {}", e.what()));
        }
    } else {
        gf_logLine(fmt::format("No QNH found in {}", lf_quoted(text)));
    }
    // Only the number path sets strange; its line quotes the value as read, because q was zeroed.
    if (value.strange) {
        gf_logLine(fmt::format("Strange QNH {} found in {}", value.asRead, lf_quoted(text)));
        return std::nullopt;
    }
    std::int64_t q = value.q;
    // Above 1080 the value is read as hundredths of an inch of mercury: 2992 × 0.33865307 =
    // 1013.25, which rounds to 1013.
    if (q > 1080) {
        // Hundredths of an inch of mercury.
        q = static_cast<std::int64_t>(std::round(static_cast<double>(q) * 0.33865307));
    }
    // The check runs after the conversion, so both units share one hPa window. An inch value
    // converts into it only from about 2747 to 3189, and 5000 gives 1693 and is rejected.
    if (q < 930 || q > 1080) {
        gf_logLine(fmt::format("Strange QNH {} found in {}", q, lf_quoted(text)));
        return std::nullopt;
    }
    // The range check makes this narrowing exact.
    return static_cast<std::int32_t>(q);
}

} // namespace ksb

// status stays 0 when there is no guid, the transport fails or the body is empty; an abort sets
// kReaderStopped. The result is true only for a 200 whose data array starts with an object holding
// a string ICAO. That success stores the station and also sets weatherReceived.
bool lf_rtNearestMetar(ksb::RtWeatherClient& client, std::int64_t& status,
                       const std::function<bool()>& stop) {
    status = 0;
    const std::string guid = client.guid();
    if (guid.empty()) {
        return false;
    }
    const ksb::UserPosition user = ksb::gf_feedServices().userPosition();
    const RtAnswer answer = ksb::gf_rtPost(
        RtRequest::nearestStation,
        ksb::gf_rtNearestMetarBody(guid, client.toffset.load(), user.latitude, user.longitude),
        stop);
    if (answer.outcome == RtAnswer::Outcome::aborted) {
        status = ksb::kReaderStopped;
        return false;
    }
    if (answer.outcome != RtAnswer::Outcome::answered) {
        return false;
    }
    if (answer.text.empty()) {
        gf_logLine("nearest metar: empty content");
        return false;
    }
    bool found = false;
    ksb::gf_rtHandleAnswer(
        RtRequest::nearestStation, answer, [&](const json& reply, const std::string&) {
            status = ksb::gf_rtStatus(reply);
            if (status == 200) {
                const json& data = lf_member(reply, "data");
                // A 200 with data missing or not an array throws type_error 302; a missing member
                // reads as null here, so it throws as well.
                if (!data.is_array()) {
                    throw json::type_error::create(
                        302, fmt::format("type must be array, but is {}", data.type_name()), &data);
                }
                if (!data.empty() && data[0].is_object()) {
                    const json& icao = lf_member(data[0], "ICAO");
                    if (icao.is_string()) {
                        client.nearestStation = ksb::gf_feedText(icao.get<std::string>());
                        client.weatherReceived.store(true);
                        found = true;
                        return;
                    }
                }
                // A 200 with an empty array or without a string ICAO clears the station and
                // returns false, so the weather request is skipped on that pass.
                client.nearestStation.clear();
            } else if (status == 406 || status == 500) {
                gf_logLine(fmt::format("{} json nearestmetar {}", status, lf_message(reply)));
            }
        });
    return found;
}

// Each pass asks for the nearest station, then for that station's weather, then sleeps wrrl
// milliseconds. The function always returns false. It leaves kReaderStopped in status when stop
// ends it; otherwise the ending status stays there.
bool lf_rtWeatherLoop(ksb::RtWeatherClient& client, std::int64_t& status,
                      const std::function<bool()>& stop) {
    if (client.guid().empty()) {
        status = 0;
        return false;
    }
    const ksb::FeedServices& services = ksb::gf_feedServices();
    while (!stop()) {
        // Starting from the stored flag means a pass whose station lookup fails keeps the previous
        // weatherReceived.
        bool received = client.weatherReceived.load();
        if (lf_rtNearestMetar(client, status, stop)) {
            // After a successful lookup, the flag from the lookup is dropped; only a 200 weather
            // reply sets it again.
            received = false;
            // The reset keeps the station lookup's 200 from surviving a weather request that gets
            // no answer.
            status = 0;
            const ksb::UserPosition user = services.userPosition();
            const RtAnswer answer = ksb::gf_rtPost(
                RtRequest::weather,
                ksb::gf_rtWeatherBody(client.guid(), client.toffset.load(), user.latitude,
                                      user.longitude, lf_altitudeField(user.altitudeFeet),
                                      client.nearestStation),
                stop);
            if (answer.outcome == RtAnswer::Outcome::aborted) {
                status = ksb::kReaderStopped;
                return false;
            }
            if (answer.outcome == RtAnswer::Outcome::answered) {
                if (answer.text.empty()) {
                    gf_logLine("Empty content?, no QNH to be found");
                } else {
                    bool ends = false;
                    ksb::gf_rtHandleAnswer(
                        RtRequest::weather, answer,
                        [&](const json& reply, const std::string& text) {
                            status = ksb::gf_rtStatus(reply);
                            if (status == 200) {
                                // wrrl is taken from every 200 reply, with or without a usable
                                // QNH, and sets this pass's sleep.
                                client.wrrl.store(ksb::gf_rtInterval(reply, "wrrl"));
                                received = true;
                                if (const auto q = ksb::gf_rtQnhOfAnswer(reply, text)) {
                                    lf_publishQnh(client, *q);
                                }
                            } else if (status == 406 || status == 500) {
                                gf_logLine(
                                    fmt::format("{} json weather {}", status, lf_message(reply)));
                            } else {
                                // Any status other than 200, 406 or 500 ends the loop after the
                                // handler returns.
                                ends = true;
                            }
                        });
                    if (ends) {
                        if (stop()) {
                            status = ksb::kReaderStopped;
                        }
                        return false;
                    }
                }
            }
        } else if (status == 400 || status == 401) {
            if (stop()) {
                status = ksb::kReaderStopped;
            }
            return false;
        }
        client.weatherReceived.store(received);
        if (stop()) {
            break;
        }
        // The sleep uses the latest wrrl, from this pass or an earlier one, and is given stop.
        ksb::gf_sleepFor(std::chrono::milliseconds(client.wrrl.load()), stop);
    }
    // Reached when stop holds at the loop test or just after the flag is stored.
    status = ksb::kReaderStopped;
    return false;
}
