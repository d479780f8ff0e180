/*
 * Formats UTC seconds as fixed-width text of the form "Www Mmm dd hh:mm:ss yyyy" and cuts the
 * clock, the log stamp and the metadata date out of it by position. lf_toUtc does the calendar
 * work and accepts only four-digit years, so every produced string is 24 characters long and the
 * substr offsets hold. Out-of-range input falls back to second 0.
 */
#include "core/time_text.h"

#include "core/clock.h"
#include "core/time_of_week.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fmt/format.h>

namespace {
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool lf_toUtc(double seconds, std::tm& out) {
    // These bounds keep the int64 conversion and the calendar arithmetic in range; the year check
    // below narrows the range further.
    if (!std::isfinite(seconds) || seconds < -1.0e12 || seconds > 1.0e12) {
        return false;
    }
    // The civil calendar of <chrono>, not gmtime: the same on every system, times before 1970
    // included (Windows' gmtime refuses those).
    using namespace std::chrono;
    // Floors instead of truncating: -1.5 becomes -2, which falls on the previous day at 23:59:58.
    const sys_seconds t{duration<std::int64_t>(static_cast<std::int64_t>(std::floor(seconds)))};
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss time{t - day};
    out = std::tm{};
    out.tm_year = static_cast<int>(date.year()) - 1900;
    out.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    out.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    out.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    out.tm_hour = static_cast<int>(time.hours().count());
    out.tm_min = static_cast<int>(time.minutes().count());
    out.tm_sec = static_cast<int>(time.seconds().count());
    const int year = out.tm_year + 1900;
    // out is filled even when this returns false; the result serves only as a validity flag.
    return year >= 1000 && year <= 9999;
}

// "hh:mm:ss": the 8 characters that start 13 before the end of the time text.
std::string lf_clockTextOf(double seconds) {
    const std::string text = gf_utcTimeString(seconds);
    // In the 24-character text the clock sits at offsets 11 to 18.
    return text.substr(text.size() - 13, 8);
}
} // namespace

std::string gf_utcTimeString(double secondsSince1970) {
    std::tm tm{};
    if (!lf_toUtc(secondsSince1970, tm)) {
        lf_toUtc(0.0, tm);
    }
    return fmt::format("{} {} {:02} {:02}:{:02}:{:02} {}", kWeekdays[tm.tm_wday],
                       kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                       tm.tm_year + 1900);
}

bool gf_utcTimeInRange(double secondsSince1970) {
    std::tm tm{};
    return lf_toUtc(secondsSince1970, tm);
}

std::string gf_utcClockText() {
    return lf_clockTextOf(ksb::gf_utcSecondsNow());
}

std::string gf_metaDateText() {
    const std::string text = gf_utcTimeString(ksb::gf_utcSecondsNow());
    // Offsets 4, 8 and 20 pick the month name, the day and the year, giving "Mmm dd, yyyy".
    return fmt::format("{} {}, {}", text.substr(4, 3), text.substr(8, 2), text.substr(20, 4));
}

std::string gf_logTimeStamp() {
    // When gf_feedTimeForNow has a value, the log stamp shows that time, marked with "<<< ",
    // instead of the system clock.
    if (const auto feedTime = gf_feedTimeForNow()) {
        return "<<< " + lf_clockTextOf(*feedTime);
    }
    return lf_clockTextOf(ksb::gf_utcSecondsNow());
}
