#include "program/datetime.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace vantor::program {

namespace {

namespace chr = std::chrono;

constexpr std::int64_t kMsPerDay = 86'400'000;

// The calendar is <chrono>'s proleptic Gregorian one. sys_days counts days from 1970-01-01;
// libc++ keeps that count in an int, which holds every day of years 1 to 9999 with room to
// spare.
constexpr chr::sys_days daysOf(int year, int month, int day) {
    return chr::year{year} / month / day;
}

// Day 0 of the date-time value, and the range of dates that "YYYY" can write; values beyond
// that range are clamped to its ends, so every finite or infinite value yields a real date that
// isoText prints and parseIso reads back.
constexpr chr::sys_days kEpoch = daysOf(1899, 12, 30);
constexpr std::int64_t kFirstDay = (daysOf(1, 1, 1) - kEpoch).count();
constexpr std::int64_t kLastDay = (daysOf(9999, 12, 31) - kEpoch).count();
static_assert((daysOf(1970, 1, 1) - kEpoch).count() == 25569);

// Reads the decimal digits text[from, to); false if there are none or any is not a digit.
bool readDigits(std::string_view text, std::size_t from, std::size_t to, int& value) {
    if (from >= to || to > text.size()) return false;
    value = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// A real date of the years that four digits write.
bool isRealDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    return chr::year_month_day{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                               chr::day{static_cast<unsigned>(day)}}
        .ok();
}

void appendPadded(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

// Appends "a<sep>b<sep>c", a zero-padded to `width` digits and b and c to two.
void appendFields(std::string& out, int a, int width, char sep, int b, int c) {
    appendPadded(out, a, width);
    out += sep;
    appendPadded(out, b, 2);
    out += sep;
    appendPadded(out, c, 2);
}

}  // namespace

double toDateTime(const CivilDateTime& civil) {
    const auto days = daysOf(civil.year, civil.month, civil.day) - kEpoch;
    const double seconds = civil.hour * 3600.0 + civil.minute * 60.0 + civil.second;
    return static_cast<double>(days.count()) + seconds / 86400.0;
}

CivilDateTime toCivil(double dateTime) {
    if (std::isnan(dateTime)) dateTime = 0;
    // Clamping first keeps floor and the integer conversions inside the range of days.
    const double clamped = std::fmin(std::fmax(dateTime, static_cast<double>(kFirstDay)),
                                     static_cast<double>(kLastDay + 1));
    const double whole = std::floor(clamped);
    auto days = static_cast<std::int64_t>(whole);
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
    const chr::year_month_day date{kEpoch + chr::days{static_cast<int>(days)}};
    const chr::hh_mm_ss time{chr::milliseconds{ms}};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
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
    std::string out = isoDate({c.year, c.month, c.day});
    out += 'T';
    appendFields(out, c.hour, 2, ':', c.minute, c.second);
    return out;
}

std::string isoDate(const CivilDate& date) {
    std::string out;
    appendFields(out, date.year, 4, '-', date.month, date.day);
    return out;
}

bool parseIso(std::string_view text, CivilDateTime& out) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return false;
    }
    CivilDateTime c{};
    if (!readDigits(text, 0, 4, c.year) || !readDigits(text, 5, 7, c.month) ||
        !readDigits(text, 8, 10, c.day) || !readDigits(text, 11, 13, c.hour) ||
        !readDigits(text, 14, 16, c.minute) || !readDigits(text, 17, 19, c.second)) {
        return false;
    }
    if (!isRealDate(c.year, c.month, c.day) || c.hour > 23 || c.minute > 59 || c.second > 59) {
        return false;
    }
    out = c;
    return true;
}

std::optional<double> dateTimeFromIso(std::string_view text) {
    CivilDateTime civil{};
    if (!parseIso(text, civil)) return std::nullopt;
    return toDateTime(civil);
}

std::optional<CivilDate> parseDateText(std::string_view text) {
    const std::size_t first = text.find('/');
    const std::size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    CivilDate d{};
    // At most two digits for day and month and four for the year keep the numbers small.
    if (first > 2 || second - first - 1 > 2 || text.size() - second - 1 > 4 ||
        !readDigits(text, 0, first, d.day) || !readDigits(text, first + 1, second, d.month) ||
        !readDigits(text, second + 1, text.size(), d.year) || !isRealDate(d.year, d.month, d.day)) {
        return std::nullopt;
    }
    return d;
}

}  // namespace vantor::program
