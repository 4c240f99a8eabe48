/*
 * Converts between system seconds and local date-time values through the C library's broken-down
 * local time. Reading the current time goes through the same conversion as any given time.
 */
#include "app/local_clock.hpp"

#include <algorithm>
#include <cerrno>

#include "program/datetime.hpp"

namespace vantor {

double localDateTime(std::time_t seconds, long nanoseconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 0 become January 2024.
    const program::CivilDateTime civil{local.tm_year + 1900, local.tm_mon + 1,
                                       local.tm_mday,        local.tm_hour,
                                       local.tm_min,         std::min(local.tm_sec, 59)};
    // The clamp keeps the fraction under one second; 500,000,000 ns adds 0.5 / 86400 of a day.
    const double fraction = std::clamp(nanoseconds, 0L, 999'999'999L) / 1e9;
    return program::toDateTime(civil) + fraction / 86400.0;
}

double localNow() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return localDateTime(std::time(nullptr), 0);
    return localDateTime(now.tv_sec, now.tv_nsec);
}

std::optional<std::int64_t> systemSecondsOf(double dateTime) {
    const program::CivilDateTime civil = program::toCivil(dateTime);
    std::tm local{};
    local.tm_year = civil.year - 1900;
    local.tm_mon = civil.month - 1;
    local.tm_mday = civil.day;
    local.tm_hour = civil.hour;
    local.tm_min = civil.minute;
    local.tm_sec = civil.second;
    local.tm_isdst = -1;  // as the zone's rules have it on that day
    // A successful mktime may leave an old errno in place, which would make a valid -1 look like a
    // failure.
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    // -1 is also 1969-12-31T23:59:59 UTC: an error only when mktime says so.
    if (seconds == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace vantor
