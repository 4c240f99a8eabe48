// The date-time value: local wall-clock time as days since 1899-12-30 00:00, with the time of
// day as the fraction. Adding whole days keeps the time of day, and the calendar date comes
// straight from the value with no time zone involved. Pure arithmetic, no clock.
#pragma once

#include <string>

namespace vantor::program {

struct CivilDateTime {
    int year;
    int month;   // 1 to 12
    int day;     // 1 to 31
    int hour;    // 0 to 23
    int minute;  // 0 to 59
    int second;  // 0 to 59 (the fraction of a second is dropped)
};

// The date-time value of a local calendar date and time.
double toDateTime(const CivilDateTime& civil);
// The calendar date and time of a finite date-time value.
CivilDateTime toCivil(double dateTime);
double plusDays(double dateTime, int days);
// "d/m/yyyy": day, month and year as whole numbers without leading zeros.
std::string dateText(double dateTime);
// "YYYY-MM-DDTHH:MM:SS".
std::string isoText(double dateTime);
// Parses "YYYY-MM-DDTHH:MM:SS"; false when the text is not a real date and time of that form.
bool parseIso(const std::string& text, CivilDateTime& out);

}  // namespace vantor::program
