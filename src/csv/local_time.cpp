/*
 * Turns a time point into local ISO 8601 text by way of its calendar fields, milliseconds and
 * offset from UTC.
 */
#include "csv/local_time.h"

#include <cstdio>
#include <ctime>

namespace {

using std::chrono::system_clock;

struct Parts {
    std::tm local{};
    long offsetSeconds = 0;  // east of UTC
    int ms = 0;
};

long DaysOf(const std::tm& tm) {
    using namespace std::chrono;
    const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                              day{static_cast<unsigned>(tm.tm_mday)}};
    return static_cast<long>(sys_days{date}.time_since_epoch().count());
}

// The offset is the local clock's reading less UTC's, both taken as UTC: no
// tm_gmtoff, which not every C library has.
Parts PartsOf(system_clock::time_point time) {
    // floor rounds down before 1970 too, so the milliseconds are never negative: -0.25 s becomes
    // second -1 and 750 ms.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::time_t t = system_clock::to_time_t(seconds);
    Parts parts;
    std::tm utc{};
    localtime_r(&t, &parts.local);
    gmtime_r(&t, &utc);
    const auto secondsOfDay = [](const std::tm& tm) { return tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec; };
    // The days count because the two dates can differ: 00:30 local against 23:30 UTC the day
    // before gives 86400 + 1800 - 84600 = 3600.
    parts.offsetSeconds = (DaysOf(parts.local) - DaysOf(utc)) * 86400 + secondsOfDay(parts.local) - secondsOfDay(utc);
    parts.ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(time - seconds).count());
    return parts;
}

}  // namespace

std::string IsoLocalTime(system_clock::time_point time) {
    const Parts p = PartsOf(time);
    // The sign is printed on its own, so hours and minutes come from the absolute value: -12600 s
    // gives 210 minutes and prints as -03:30.
    const long offsetMinutes = (p.offsetSeconds < 0 ? -p.offsetSeconds : p.offsetSeconds) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", p.local.tm_year + 1900,
                  p.local.tm_mon + 1, p.local.tm_mday, p.local.tm_hour, p.local.tm_min, p.local.tm_sec, p.ms,
                  p.offsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}
