/*
 * Builds the form bodies of the live-traffic service's requests, posts them with libcurl and reads
 * the JSON answers. gf_rtPost finds the request's row in kRequests for its path and log lines,
 * checks the URL with the transfer guard, and makes a handle through the test factory or
 * curl_easy_init. It then runs one blocking transfer: its write callback caps the body and its
 * progress callback polls the stop test. gf_rtHandleAnswer parses the text and passes an object
 * root to the caller's handler, and the status, interval and text getters read the members with
 * fallbacks. The base address, time-outs and factory are process-wide settings read at every post.
 */
#include "feed/rt_request.h"

#include "core/clock.h"
#include "core/log.h"
#include "core/service_address.h"
#include "core/time_text.h"
#include "core/transfer_guard.h"
#include "feed/feed_text.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace ksb {

namespace {

// transferError takes two arguments, the UTC time text and then the error text; exception takes
// one. plainTransferError chooses gf_log over gf_logLine. logsInitError enables the "curl init
// error ?" line.
struct RequestLines {
    std::string_view path;
    std::string_view transferError; // time text, libcurl's text
    bool plainTransferError;
    std::string_view exception;
    bool logsInitError;
};

// Indexed by the RtRequest value, so the rows must keep the enum's order (login, logout,
// nearestStation, weather, bufferedTraffic, traffic, parkedTraffic). The three traffic rows share
// one path and differ only in the body's querytype.
constexpr std::array<RequestLines, 7> kRequests{{
    {"/v4/auth", "{} Authentication code: {}", true, "authentication exception: {}", false},
    {"/v4/deauth", "{} Deauthentication code: {}", true, "deauthentication exception: {} ", false},
    {"/v4/nearestmetar", "{} nearestmetar code_w: {}", false, "nearestmetar exception: {}", false},
    {"/v4/weather", "{} weather code_w: {}", false, "weather exception: {}", true},
    {"/v4/traffic", "{} buffer traffic code_t: {}", false, "buffer traffic exception: {}", true},
    {"/v4/traffic", "{} curl traffic code_t: {}", false, "traffic exception: {}", true},
    {"/v4/traffic", "{} curl parkedtraffic code_pt: {}", false, "parkedtraffic exception: {}",
     true},
}};

// Precondition: request is one of the seven enumerators, since the index is not checked.
const RequestLines& lf_lines(RtRequest request) {
    return kRequests[static_cast<std::size_t>(request)];
}

ServiceAddress& lf_apiBase() {
    static ServiceAddress base("rt api base", "KSBY_RT_API_BASE", kRtDefaultApiBase);
    return base;
}

// Atomics, so settings changed from tests and posts on reader threads do not race. Each post reads
// them once, so a change affects later posts only.
std::atomic<std::int64_t> connectTimeoutMs{kRtConnectTimeout.count()};
std::atomic<std::int64_t> totalTimeoutMs{kRtTotalTimeout.count()};
std::atomic<RtHandleFactory> handleFactory{nullptr};

// Unreserved characters stay as they are, so ordinary values go out unchanged.
std::string lf_escape(std::string_view text) {
    // A null result means libcurl could not allocate, which becomes std::bad_alloc. The text is
    // copied out before curl_free releases libcurl's memory.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr) {
        throw std::bad_alloc();
    }
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

// The body of one answer, and whether the cap cut it off.
struct ReceiveBuffer {
    std::string text;
    bool overCap = false;
};

// The write callback of every request: appends to the request's own text, and refuses to grow
// it past the cap, which fails the transfer; overCap tells that failure from the others.
std::size_t lf_curlWriteString(char* data, std::size_t size, std::size_t count, void* buffer) {
    auto* answer = static_cast<ReceiveBuffer*>(buffer);
    if (answer == nullptr) {
        return 0;
    }
    const std::size_t bytes = size * count;
    if (bytes > kRtMaxAnswerBytes - std::min(answer->text.size(), kRtMaxAnswerBytes)) {
        answer->overCap = true;
        return 0;
    }
    try {
        answer->text.append(data, bytes);
    } catch (const std::exception&) {
        return 0;
    }
    return bytes;
}

// libcurl's own text would blame a write to disk.
std::string lf_overCapText() {
    // The division is integral, and with the cap of 32 MiB the text reads "answer larger than 32
    // MiB, dropped".
    return fmt::format("answer larger than {} MiB, dropped", kRtMaxAnswerBytes / (1024u * 1024u));
}

// What came instead of JSON: a gateway's error page or an empty body says more through its
// HTTP code and first bytes than through the parser's complaint, which follows.
std::string lf_notJsonText(const RtAnswer& answer, std::string_view problem) {
    constexpr std::size_t kShownBytes = 60;
    std::string first = answer.text.substr(0, kShownBytes);
    for (char& c : first) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e) {
            c = '?';
        }
    }
    return fmt::format("HTTP {}, answer is not JSON ({} bytes): {} - {}", answer.httpCode,
                       answer.text.size(), first, problem);
}

// Non-zero aborts the transfer.
int lf_curlProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // stop points at gf_rtPost's stopTest. A nonzero return gives CURLE_ABORTED_BY_CALLBACK. A
    // throwing test also aborts, since an exception must not pass through libcurl's C frames.
    const auto* test = static_cast<const std::function<bool()>*>(stop);
    try {
        return (*test)() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

// Logs the request's transfer-error line with the text.
RtAnswer lf_transferError(const RequestLines& lines, std::string text) {
    // httpCode stays 0 in the answer made here; the caller copies in the code it read. Only the
    // login and logout rows log with plain gf_log.
    RtAnswer answer;
    answer.outcome = RtAnswer::Outcome::transferError;
    answer.text = std::move(text);
    const std::string line = fmt::format(fmt::runtime(lines.transferError),
                                         gf_utcTimeString(gf_utcSecondsNow()), answer.text);
    if (lines.plainTransferError) {
        gf_log(line);
    } else {
        gf_logLine(line);
    }
    return answer;
}

// Deleter for unique_ptr, so every return from gf_rtPost after creation cleans up the handle.
struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

EasyHandle lf_makeHandle() {
    const RtHandleFactory factory = handleFactory.load();
    // A factory that returns nullptr reproduces a failed creation.
    return EasyHandle(factory != nullptr ? factory() : curl_easy_init());
}

std::string lf_fixed(double value, int decimals) {
    // Any decimals other than 4 gives two places; for example, 51.4567 becomes "51.46". The
    // uppercase F prints non-finite values as INF or NAN.
    return decimals == 4 ? fmt::format("{:.4F}", value) : fmt::format("{:.2F}", value);
}

std::string lf_boxFields(std::string_view guid, const QueryBox& box) {
    // Only the GUID is escaped, and the box always goes with two decimals; for example, top 52.123
    // goes as "top=52.12".
    return fmt::format("GUID={}&top={}&bottom={}&left={}&right={}", lf_escape(guid),
                       lf_fixed(box.top, 2), lf_fixed(box.bottom, 2), lf_fixed(box.left, 2),
                       lf_fixed(box.right, 2));
}

} // namespace

std::string_view gf_rtPath(RtRequest request) {
    return lf_lines(request).path;
}

std::string gf_rtApiBase() {
    return lf_apiBase().value();
}

void gf_rtSetApiBase(std::string base) {
    lf_apiBase().set(std::move(base));
}

void gf_rtSetRequestTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    connectTimeoutMs.store(connect.count());
    totalTimeoutMs.store(total.count());
}

void gf_rtSetHandleFactory(RtHandleFactory factory) {
    handleFactory.store(factory);
}

void gf_resetRtRequestSettings() {
    lf_apiBase().reset();
    gf_rtSetRequestTimeouts(kRtConnectTimeout, kRtTotalTimeout);
    handleFactory.store(nullptr);
}

std::string gf_rtLoginBody(std::string_view license) {
    return fmt::format("license={}&software={}_{}", lf_escape(license), "KSBY_P3D", "9.3.0");
}

std::string gf_rtLogoutBody(std::string_view guid) {
    return fmt::format("GUID={}", lf_escape(guid));
}

std::string gf_rtNearestMetarBody(std::string_view guid, int toffset, double latitude,
                                  double longitude) {
    // Coordinates go with four decimals; for example, latitude 47.26 goes as "lat=47.2600".
    return fmt::format("GUID={}&toffset={}&lat={:.4F}&lon={:.4F}", lf_escape(guid), toffset,
                       latitude, longitude);
}

std::string gf_rtWeatherBody(std::string_view guid, int toffset, double latitude, double longitude,
                             int altitudeFeet, std::string_view airports) {
    // airports is escaped like the GUID; for example, a ',' in it goes out as %2C.
    return fmt::format(
        "GUID={}&querytype=locwx&toffset={}&lat={:.4F}&lon={:.4F}&alt={}&airports={}",
        lf_escape(guid), toffset, latitude, longitude, altitudeFeet, lf_escape(airports));
}

std::string gf_rtBufferedTrafficBody(std::string_view guid, const QueryBox& box, int toffset,
                                     int bufferCount, int bufferTime) {
    // Each of the three traffic bodies starts with the same GUID and box fields.
    return fmt::format("{}&querytype=locationtraffic&toffset={}&buffercount={}&buffertime={}",
                       lf_boxFields(guid, box), toffset, bufferCount, bufferTime);
}

std::string gf_rtTrafficBody(std::string_view guid, const QueryBox& box, int toffset) {
    return fmt::format("{}&querytype=locationtraffic&toffset={}", lf_boxFields(guid, box), toffset);
}

std::string gf_rtParkedTrafficBody(std::string_view guid, const QueryBox& box, int toffset) {
    return fmt::format("{}&querytype=parkedtraffic&toffset={}", lf_boxFields(guid, box), toffset);
}

RtAnswer gf_rtPost(RtRequest request, const std::string& body, const std::function<bool()>& stop) {
    const RequestLines& lines = lf_lines(request);
    RtAnswer answer;
    // An empty stop becomes a test that never holds, so this line and the progress callback can
    // always call it. stopTest outlives curl_easy_perform, which keeps the pointer given as
    // XFERINFODATA valid.
    const std::function<bool()> stopTest = stop ? stop : [] { return false; };
    // A stop before any network use gives aborted, with nothing logged and httpCode 0.
    if (stopTest()) {
        answer.outcome = RtAnswer::Outcome::aborted;
        return answer;
    }
    const std::string url = gf_rtApiBase() + std::string(lines.path);
    // A refused URL is logged as a transfer error with the URL, and no handle is made.
    if (!gf_transferAllowed(url)) {
        return lf_transferError(lines, fmt::format("refused to reach {}", url));
    }
    EasyHandle handle = lf_makeHandle();
    if (!handle) {
        if (lines.logsInitError) {
            gf_logLine("curl init error ?");
        }
        answer.outcome = RtAnswer::Outcome::noHandle;
        return answer;
    }
    ReceiveBuffer received;
    received.text.reserve(16384);
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
    // libcurl does not copy POSTFIELDS, so body must outlive the perform call, which it does as
    // the caller's argument. The explicit size sets the length.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &lf_curlWriteString);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    // Loopback addresses bypass any proxy set in the environment.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // Keeps libcurl from using signals for its time-outs, which it needs on these reader threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeoutMs.load()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeoutMs.load()));
    // Without progress enabled the xferinfo callback never runs, and the stop test would not be
    // polled during the transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &lf_curlProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stopTest);
    const CURLcode code = curl_easy_perform(h);
    // Read before the outcome checks, so a failed transfer still carries the response code it got.
    long httpCode = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &httpCode) == CURLE_OK) {
        answer.httpCode = httpCode;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        answer.outcome = RtAnswer::Outcome::aborted;
        return answer;
    }
    // A time-out, for example, logs libcurl's text for CURLE_OPERATION_TIMEDOUT. lf_transferError
    // makes a fresh answer, so httpCode is copied over.
    if (code != CURLE_OK) {
        RtAnswer failed = lf_transferError(lines, code == CURLE_WRITE_ERROR && received.overCap
                                                      ? lf_overCapText()
                                                      : curl_easy_strerror(code));
        failed.httpCode = answer.httpCode;
        return failed;
    }
    // Any finished transfer counts as answered, an HTTP 500 included; the code is in httpCode.
    answer.outcome = RtAnswer::Outcome::answered;
    answer.text = std::move(received.text);
    return answer;
}

bool gf_rtHandleAnswer(
    RtRequest request, const RtAnswer& answer,
    const std::function<void(const nlohmann::json& answer, const std::string& text)>& handler) {
    // The outcome is not checked here; only the text is parsed, and an empty text fails as not
    // JSON, with 0 bytes.
    const auto report = [&](std::string_view problem) {
        gf_logLine(fmt::format(fmt::runtime(lf_lines(request).exception), problem));
    };
    try {
        nlohmann::json json;
        // The inner catch wraps only the parse. Type errors and exceptions from the handler reach
        // the outer catch, which logs just their what().
        try {
            json = nlohmann::json::parse(answer.text);
        } catch (const nlohmann::json::exception& e) {
            // Besides syntax errors the parser refuses a number past a double's range.
            report(lf_notJsonText(answer, e.what()));
            return false;
        }
        // Every answer of the service is an object; anything else is a broken answer.
        if (!json.is_object()) {
            // Thrown so the outer catch logs it like a handler's type error; for example, the
            // answer "[]" reports "type must be object, but is array".
            throw nlohmann::json::type_error::create(
                302, fmt::format("type must be object, but is {}", json.type_name()), &json);
        }
        // Exceptions not derived from std::exception pass on to the caller.
        handler(json, answer.text);
        return true;
    } catch (const std::exception& e) {
        report(e.what());
        return false;
    }
}

std::optional<std::int64_t> gf_rtIntegerStatus(const nlohmann::json& answer) {
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto it = answer.find("status");
    if (it == answer.end()) {
        return std::nullopt;
    }
    // An unsigned value past int64's maximum saturates; for example, 18446744073709551615 gives
    // 9223372036854775807. Floating values such as 200.0 and strings such as "200" give nullopt.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::numeric_limits<std::int64_t>::max();
        }
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer()) {
        return it->get<std::int64_t>();
    }
    return std::nullopt;
}

std::int64_t gf_rtStatus(const nlohmann::json& answer) {
    return gf_rtIntegerStatus(answer).value_or(100);
}

std::int32_t gf_rtInterval(const nlohmann::json& answer, std::string_view key) {
    constexpr std::int32_t absent = 2000;
    if (!answer.is_object()) {
        return absent;
    }
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_number()) {
        return absent;
    }
    // Examples: 1500 gives 1500; 0, -5 and 3000000000 give 2000.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        return value >= 1 &&
                       value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                   ? static_cast<std::int32_t>(value)
                   : absent;
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= 1 && value <= std::numeric_limits<std::int32_t>::max()
                   ? static_cast<std::int32_t>(value)
                   : absent;
    }
    // Only floating values are left here, since is_number covered all three kinds. For example,
    // 2.9 gives 2, while 0.5 truncates to 0 and gives 2000.
    const double value = std::trunc(it->get<double>());
    return std::isfinite(value) && value >= 1.0 &&
                   value <= static_cast<double>(std::numeric_limits<std::int32_t>::max())
               ? static_cast<std::int32_t>(value)
               : absent;
}

std::optional<std::string> gf_rtText(const nlohmann::json& answer, std::string_view key) {
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto it = answer.find(key);
    // A number or other non-string member gives nullopt.
    if (it == answer.end() || !it->is_string()) {
        return std::nullopt;
    }
    return gf_feedText(it->get<std::string>());
}

} // namespace ksb
