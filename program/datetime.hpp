// The date-time value: local wall-clock time as days since 1899-12-30 00:00, with the time of
// day as the fraction. Adding whole days keeps the time of day, and the calendar date comes
// straight from the value with no time zone involved. Pure arithmetic on <chrono>'s calendar,
// no clock (the local clock is app/local_clock.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::program {

struct CivilDateTime {
    int year;
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59 (the fraction of a second is dropped)
};

struct CivilDate {
    int year;
    int month;  // 1 to 12
    int day;    // 1 to 31
};

// The date-time value of a local calendar date and time.
double toDateTime(const CivilDateTime& civil);
// The calendar date and time of any date-time value: values before year 1 or after 9999 give
// the first or last second of that range, NaN gives day 0.
CivilDateTime toCivil(double dateTime);
double plusDays(double dateTime, int days);
// "d/m/yyyy": day, month and year as whole numbers without leading zeros.
std::string dateText(double dateTime);
// "YYYY-MM-DDTHH:MM:SS".
std::string isoText(double dateTime);
// "YYYY-MM-DD".
std::string isoDate(const CivilDate& date);
// Parses "YYYY-MM-DDTHH:MM:SS"; false when the text is not a real date and time of that form.
bool parseIso(std::string_view text, CivilDateTime& out);
// The date-time value of a text parseIso accepts.
std::optional<double> dateTimeFromIso(std::string_view text);
// Reads a date text as dateText writes it, day/month/year (leading zeros allowed, at most two
// digits for day and month and four for the year); nothing unless it names a real date of
// years 1 to 9999.
std::optional<CivilDate> parseDateText(std::string_view text);

}  // namespace vantor::program
