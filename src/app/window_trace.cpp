/*
 * Turns each paint's values into "name=value" text, compares it with the text of the previous
 * paint and appends only what changed to the file named by KSBY_WINDOW_TRACE. gf_traceWindowPaint
 * owns one WindowTrace, made at the first paint. That WindowTrace keeps the last painted values
 * and an unbuffered stream that is opened lazily. gf_windowTraceLines does the comparison, using
 * lf_oneLine to flatten line ends and gf_colourName for colours. After the first failed open or
 * write, the trace keeps computing lines but writes nothing more.
 */
#include "app/window_trace.h"

#include "core/log.h"
#include "platform/environment.h"
#include "platform/utf8_path.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Drops every '\r' and writes each '\n' as a backslash followed by 'n'. For example, "a\r\nb"
// becomes the five characters a, \, n and b, so a Windows line end leaves the same mark as a bare
// one. The reserve covers the usual case; text with line ends grows past it.
std::string lf_oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// Compares the rendered text, not the raw value, so two values that render alike count as
// unchanged. With all set, the line is written whatever before holds.
template <class Value>
void lf_add(std::string& out, bool all, std::string_view name, const Value& before,
            const Value& now) {
    if (all || before != now) {
        out += name;
        out += '=';
        out += now;
        out += '\n';
    }
}

} // namespace

// The four named colours must match exactly. Any other colour is written with two lowercase hex
// digits per channel, so r=255, g=128, b=0 gives "#ff8000".
std::string gf_colourName(ui::Rgb colour) {
    if (colour == colours::red) {
        return "red";
    }
    if (colour == colours::yellow) {
        return "yellow";
    }
    if (colour == colours::green) {
        return "green";
    }
    if (colour == colours::black) {
        return "black";
    }
    return fmt::format("#{:02x}{:02x}{:02x}", colour.r, colour.g, colour.b);
}

std::string gf_windowTraceLines(const std::optional<PaintedValues>& before,
                                const PaintedValues& now) {
    // Without a previous paint, b refers to now, so no empty optional is dereferenced. The
    // comparisons do not matter then, because all forces every line.
    const bool all = !before.has_value();
    const PaintedValues& b = all ? now : *before;
    const auto number = [](auto value) { return fmt::format("{}", value); };
    std::string out;
    lf_add(out, all, "message", lf_oneLine(b.message), lf_oneLine(now.message));
    lf_add(out, all, "error", lf_oneLine(b.error), lf_oneLine(now.error));
    lf_add(out, all, "sim", gf_colourName(b.status.sim), gf_colourName(now.status.sim));
    lf_add(out, all, "rt", gf_colourName(b.status.rt), gf_colourName(now.status.rt));
    lf_add(out, all, "simText", lf_oneLine(b.status.simText), lf_oneLine(now.status.simText));
    lf_add(out, all, "title", lf_oneLine(b.status.title), lf_oneLine(now.status.title));
    lf_add(out, all, "weather", number(b.weather), number(now.weather));
    lf_add(out, all, "traffic", number(b.traffic), number(now.traffic));
    lf_add(out, all, "qnh", number(b.qnh), number(now.qnh));
    lf_add(out, all, "live", number(b.live), number(now.live));
    lf_add(out, all, "liveries", number(b.liveries), number(now.liveries));
    // An absent count renders as the empty string. A count that disappears therefore yields a line
    // such as "parkedLive=" with nothing after the '='.
    const auto count = [](const std::optional<std::int32_t>& value) {
        return value ? fmt::format("{}", *value) : std::string();
    };
    const PaintedStatistics& bs = b.statistics;
    const PaintedStatistics& ns = now.statistics;
    lf_add(out, all, "park", lf_oneLine(bs.park), lf_oneLine(ns.park));
    lf_add(out, all, "parkedLive", count(bs.parkedLive), count(ns.parkedLive));
    lf_add(out, all, "parkedStatic", count(bs.parkedStatic), count(ns.parkedStatic));
    lf_add(out, all, "maxPark", count(bs.maxPark), count(ns.maxPark));
    lf_add(out, all, "staticActive", std::string(b.staticActive ? "1" : "0"),
           std::string(now.staticActive ? "1" : "0"));
    return out;
}

WindowTrace::WindowTrace(std::filesystem::path file) : file_(std::move(file)) {}

WindowTrace::~WindowTrace() = default;

void WindowTrace::afterPaint(const PaintedValues& painted) {
    const std::string lines = gf_windowTraceLines(last_, painted);
    // Stored before the early return, so the next paint is compared with this one even when
    // nothing changed or the file has failed.
    last_ = painted;
    if (lines.empty() || failed_) {
        return;
    }
    // Cleared so that the errno read below belongs to this open or write and not to an earlier
    // call.
    errno = 0;
    if (!out_.is_open()) {
        // Unbuffered: each paint's lines go to the system in one write, so a reader never sees
        // them in part and they are on their way to the disk once the write returns.
        out_.rdbuf()->pubsetbuf(nullptr, 0);
        out_.open(file_, std::ios::binary | std::ios::app);
    }
    if (out_.is_open()) {
        out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        out_.flush();
    }
    // The check catches a failed open as well as a fail or bad bit set by write or flush. EIO
    // stands in when the stream failed without setting errno. Setting failed_ makes sure the log
    // line is written only once.
    if (!out_.is_open() || !out_) {
        const int error = errno != 0 ? errno : EIO;
        failed_ = true;
        gf_logLine(fmt::format("window trace {}: {}", platform::utf8FromPath(file_),
                               std::strerror(error)));
    }
}

void gf_traceWindowPaint(const PaintedValues& painted) {
    // Only the GUI thread paints, so the first paint decides alone.
    static const std::unique_ptr<WindowTrace> trace = [] {
        const auto file = platform::environmentValue("KSBY_WINDOW_TRACE");
        return file ? std::make_unique<WindowTrace>(platform::pathFromUtf8(*file))
                    : std::unique_ptr<WindowTrace>();
    }();
    if (trace) {
        trace->afterPaint(painted);
    }
}
