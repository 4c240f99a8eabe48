/*
 * Splits a system time into local calendar fields and adds the part below a second as a fraction
 * of a day.
 */
#include "app/local_clock.hpp"

#include <algorithm>

#include "program/datetime.hpp"

namespace vantor {

double localDateTime(std::time_t seconds, long nanoseconds) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    // tm counts years from 1900 and months from 0.
    const program::CivilDateTime civil{local.tm_year + 1900, local.tm_mon + 1,
                                       local.tm_mday,        local.tm_hour,
                                       local.tm_min,         std::min(local.tm_sec, 59)};
    // Clamped below one second, so it never carries over; 500'000'000 adds 0.5 / 86400.
    const double fraction = std::clamp(nanoseconds, 0L, 999'999'999L) / 1e9;
    return program::toDateTime(civil) + fraction / 86400.0;
}

double localNow() {
    timespec now{};
    // Falls back to whole seconds when the finer clock fails.
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return localDateTime(std::time(nullptr), 0);
    return localDateTime(now.tv_sec, now.tv_nsec);
}

}  // namespace vantor
