// The local wall-clock time, the one way every backend reads it: the system time in whole
// seconds and nanoseconds, turned into the local calendar date and time by localtime_r (which
// knows the time zone and its daylight-saving rules) and then into a date-time value.
//
// The conversion goes through seconds, never through a 64-bit count of nanoseconds, which
// wraps outside the years 1677 to 2262: every year from 1 to 9999 converts.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace vantor {

// The date-time value (program/datetime.hpp) of the system time `seconds` + `nanoseconds`
// since 1970-01-01 00:00 UTC, in the local time zone; the fraction of the second is kept. A leap
// second (61st second of a minute) counts as the 60th. 0 when the time cannot be converted.
double localDateTime(std::time_t seconds, long nanoseconds);

// The date-time value of now: the system's real-time clock through localDateTime.
double localNow();

// The other way: the system time (seconds since 1970-01-01 00:00 UTC) at which the local clock
// shows `dateTime`, the fraction of the second dropped, by mktime. A time the clock skips (the
// hour lost when summer time begins) is the same time of day on the clock after the change, as
// an alarm clock takes it; a time it shows twice (the hour repeated when summer time ends) is
// one of the two. Nothing when the C library cannot convert it.
std::optional<std::int64_t> systemSecondsOf(double dateTime);

}  // namespace vantor
