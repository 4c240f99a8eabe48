#include "program/datetime.hpp"

#include <cmath>
#include <cstdint>

namespace vantor::program {

namespace {

using Days = std::int64_t;

constexpr std::int64_t kMsPerDay = 86'400'000;

// Day numbers count from 1970-01-01 in the proleptic Gregorian calendar. The calendar repeats
// every 400 years (146097 days), so both directions split the date into a 400-year era and a
// position inside it. Inside an era the year is taken to begin on 1 March, which puts the leap
// day last and lets month lengths follow the fixed 153-days-per-5-months pattern.
constexpr Days daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;                           // 0 to 399
    const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;  // 0 to 11
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// The inverse of daysFromCivil; the caller keeps the day number within years 1 to 9999.
constexpr CivilDate civilFromDays(Days days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;  // 0 to 146096
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// Day 0 of the date-time value.
constexpr Days kEpoch = daysFromCivil(1899, 12, 30);
static_assert(kEpoch == -25569);
static_assert(civilFromDays(kEpoch).year == 1899 && civilFromDays(kEpoch).day == 30);

// The range of dates that "YYYY" can write; values beyond it are clamped to its ends, so every
// finite or infinite value yields a real date that isoText prints and parseIso reads back.
constexpr Days kFirstDay = daysFromCivil(1, 1, 1) - kEpoch;
constexpr Days kLastDay = daysFromCivil(9999, 12, 31) - kEpoch;

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

void appendPadded(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

// Reads `count` decimal digits at `pos`; false if any of them is not a digit.
bool readDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

double toDateTime(const CivilDateTime& civil) {
    const Days days = daysFromCivil(civil.year, civil.month, civil.day) - kEpoch;
    const double seconds = civil.hour * 3600.0 + civil.minute * 60.0 + civil.second;
    return static_cast<double>(days) + seconds / 86400.0;
}

CivilDateTime toCivil(double dateTime) {
    if (std::isnan(dateTime)) dateTime = 0;
    // Clamping first keeps floor and the integer conversions inside the range of Days.
    const double clamped = std::fmin(std::fmax(dateTime, static_cast<double>(kFirstDay)),
                                     static_cast<double>(kLastDay + 1));
    const double whole = std::floor(clamped);
    Days days = static_cast<Days>(whole);
    // Rounding to the millisecond absorbs the float error of stored fractions, so 07:30:00
    // kept as 0.3125-and-a-bit does not come back as 07:29:59.
    std::int64_t ms = std::llround((clamped - whole) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        ++days;
        ms -= kMsPerDay;
    }
    if (days > kLastDay) {
        days = kLastDay;
        ms = kMsPerDay - 1;
    }
    const CivilDate date = civilFromDays(days + kEpoch);
    const int second = static_cast<int>(ms / 1000);
    return {date.year, date.month, date.day, second / 3600, second / 60 % 60, second % 60};
}

double plusDays(double dateTime, int days) {
    return dateTime + days;
}

std::string dateText(double dateTime) {
    const CivilDateTime c = toCivil(dateTime);
    return std::to_string(c.day) + '/' + std::to_string(c.month) + '/' + std::to_string(c.year);
}

std::string isoText(double dateTime) {
    const CivilDateTime c = toCivil(dateTime);
    std::string out;
    out.reserve(19);
    appendPadded(out, c.year, 4);
    out += '-';
    appendPadded(out, c.month, 2);
    out += '-';
    appendPadded(out, c.day, 2);
    out += 'T';
    appendPadded(out, c.hour, 2);
    out += ':';
    appendPadded(out, c.minute, 2);
    out += ':';
    appendPadded(out, c.second, 2);
    return out;
}

bool parseIso(const std::string& text, CivilDateTime& out) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    CivilDateTime c{};
    if (!readDigits(text, 0, 4, c.year) || !readDigits(text, 5, 2, c.month) ||
        !readDigits(text, 8, 2, c.day) || !readDigits(text, 11, 2, c.hour) ||
        !readDigits(text, 14, 2, c.minute) || !readDigits(text, 17, 2, c.second)) {
        return false;
    }
    if (c.year < 1 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > daysInMonth(c.year, c.month) || c.hour > 23 || c.minute > 59 || c.second > 59) {
        return false;
    }
    out = c;
    return true;
}

}  // namespace vantor::program
