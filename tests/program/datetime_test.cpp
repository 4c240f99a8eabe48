/*
 * Checks the conversions between a day count held as a double, a civil date and time, and the
 * texts written from them. Fixed cases pin known values in both directions; loops then walk every
 * day from year 1 to 9999 against <chrono>, and every second of one day against itself. Further
 * tests cover adding days, the two text parsers and values far outside the calendar. Several tests
 * reach their result through a chain such as parseIso, toDateTime, plusDays and isoText, so a
 * change in one function can fail tests in more than one section; the known values then tell which
 * direction moved.
 */
#include "program/datetime.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace vantor::program {

// Has to stay outside the unnamed namespace below: gtest compares inside its own namespace and
// finds this operator only by argument-dependent lookup, which searches the type's namespace but
// not an unnamed one nested in it.
bool operator==(const CivilDateTime& a, const CivilDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

// gtest finds this by the same lookup and uses it in failure messages. It writes the raw fields
// without padding, for example 2026-3-5 7:30:0, and so does not depend on isoText, which is itself
// under test.
void PrintTo(const CivilDateTime& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':'
        << c.second;
}

namespace {

namespace chr = std::chrono;

// <chrono>'s calendar is the oracle: whether a date is real, and which day follows which.
bool isRealDate(int y, int m, int d) {
    // Building a year_month_day checks nothing; ok() does, leap years included. chrono holds day
    // and month in a small unsigned range, so callers should stay near the calendar, as day 0 and
    // day 32 do.
    return chr::year_month_day{chr::year{y}, chr::month{static_cast<unsigned>(m)},
                               chr::day{static_cast<unsigned>(d)}}
        .ok();
}

// Gives midnight of the date. chrono's month and day convert only to unsigned, and the braces
// refuse a narrowing conversion, hence the two casts in a row.
CivilDateTime civilOf(chr::year_month_day date) {
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            0,
            0,
            0};
}

// ---------------------------------------------------------------------------------------------
// Known values

struct KnownCase {
    CivilDateTime civil;  // local calendar date and time
    double value;         // days since 1899-12-30 00:00
    const char* date;     // dateText
    const char* iso;      // isoText
};

class KnownDateTimeTest : public ::testing::TestWithParam<KnownCase> {};

// The whole part of a value counts days and the fraction is the time since that day's midnight:
// 0.3125 x 24 is 7.5 hours, or 07:30. Below zero the fraction still runs forward from midnight, so
// -0.25 is day -1 plus 0.75, which is 18:00 on 29 December 1899.
TEST_P(KnownDateTimeTest, ConvertsBothWaysAndPrints) {
    const KnownCase& c = GetParam();
    // Allows a few units in the last place, because a time such as 86399/86400 has no exact
    // double. The way back to a civil time must match exactly.
    EXPECT_DOUBLE_EQ(toDateTime(c.civil), c.value);
    EXPECT_EQ(toCivil(c.value), c.civil);
    EXPECT_EQ(dateText(c.value), c.date);
    EXPECT_EQ(isoText(c.value), c.iso);
    CivilDateTime parsed{};
    // Stops the test here on failure, since the comparison below means nothing without a parsed
    // date.
    ASSERT_TRUE(parseIso(c.iso, parsed));
    EXPECT_EQ(parsed, c.civil);
}

// The rows take in day 0, values on both sides of it, the leap years 2000 and 2024, and the first
// and last day that a four-digit year can name, -693593 and 2958465.
INSTANTIATE_TEST_SUITE_P(
    Calendar, KnownDateTimeTest,
    ::testing::Values(
        KnownCase{{1899, 12, 30, 0, 0, 0}, 0, "30/12/1899", "1899-12-30T00:00:00"},
        KnownCase{{1900, 1, 1, 0, 0, 0}, 2, "1/1/1900", "1900-01-01T00:00:00"},
        // 1900 is not a leap year: 28 February is followed by 1 March.
        KnownCase{{1900, 2, 28, 0, 0, 0}, 60, "28/2/1900", "1900-02-28T00:00:00"},
        KnownCase{{1900, 3, 1, 0, 0, 0}, 61, "1/3/1900", "1900-03-01T00:00:00"},
        KnownCase{{2000, 2, 29, 0, 0, 0}, 36585, "29/2/2000", "2000-02-29T00:00:00"},
        KnownCase{{2024, 2, 29, 0, 0, 0}, 45351, "29/2/2024", "2024-02-29T00:00:00"},
        KnownCase{{2026, 3, 5, 7, 30, 0}, 46086.3125, "5/3/2026", "2026-03-05T07:30:00"},
        KnownCase{{2026, 12, 31, 23, 59, 59},
                  46387 + 86399.0 / 86400,
                  "31/12/2026",
                  "2026-12-31T23:59:59"},
        KnownCase{{1970, 1, 1, 12, 0, 0}, 25569.5, "1/1/1970", "1970-01-01T12:00:00"},
        KnownCase{{1899, 12, 29, 18, 0, 0}, -0.25, "29/12/1899", "1899-12-29T18:00:00"},
        KnownCase{{1600, 3, 1, 0, 0, 0}, -109511, "1/3/1600", "1600-03-01T00:00:00"},
        KnownCase{{1, 1, 1, 0, 0, 0}, -693593, "1/1/1", "0001-01-01T00:00:00"},
        KnownCase{{9999, 12, 31, 0, 0, 0}, 2958465, "31/12/9999", "9999-12-31T00:00:00"}),
    [](const auto& info) {
        // gtest needs a different name for each instance; the ISO text differs in every row.
        const auto& p = info.param;
        return vantor::test::caseName(p.iso);
    });

// ---------------------------------------------------------------------------------------------
// Round trips

// Every day from 0001-01-01 to 9999-12-31, as <chrono> counts them: each value is the number of
// days since 1899-12-30 and converts to that day and back.
TEST(DateTimeRoundTrip, EveryDayOfEveryYearAgreesWithChrono) {
    const chr::sys_days epoch = chr::year{1899} / 12 / 30;
    const chr::sys_days last = chr::year{9999} / 12 / 31;
    // Runs over 3,652,059 days with the last one included. The ASSERT checks in the body end the
    // test at the first mismatch instead of printing one message per day.
    for (chr::sys_days day = chr::year{1} / 1 / 1; day <= last; day += chr::days{1}) {
        // Whole numbers of this size are exact in a double, so both directions can be compared
        // without a tolerance.
        const double value = static_cast<double>((day - epoch).count());
        const CivilDateTime expected = civilOf(chr::year_month_day{day});
        ASSERT_EQ(toCivil(value), expected) << value;
        ASSERT_EQ(toDateTime(expected), value);
    }
}

// Every second of a day comes back as itself, also after the value has been moved by whole
// days (which rounds the fraction differently).
TEST(DateTimeRoundTrip, EverySecondOfADay) {
    for (int s = 0; s < 86400; ++s) {
        // For s = 27000 the hour is 27000 / 3600 = 7, the minute 450 % 60 = 30 and the second 0.
        const CivilDateTime civil{2026, 3, 5, s / 3600, s / 60 % 60, s % 60};
        const double value = toDateTime(civil);
        ASSERT_EQ(toCivil(value), civil);
        // From 2026 to 2124 is 98 x 365 = 35770 days plus 24 leap days, 2100 having none, which
        // makes 35794. The move takes the value from 46086 to 81880, past 65536, where the spacing
        // of doubles doubles and the fraction loses a bit.
        const CivilDateTime later{2124, 3, 5, civil.hour, civil.minute, civil.second};
        ASSERT_EQ(toCivil(plusDays(value, 35794)), later);
    }
}

// A fraction a hair below a whole second, as float error leaves it, still names that second;
// one just below midnight rolls over to the next day.
TEST(DateTimeRoundTrip, RoundsToMillisecondBeforeDroppingSeconds) {
    const double half = toDateTime({2026, 3, 5, 7, 30, 0});
    // The next double below 07:30:00 would read as 07:29:59 if the seconds were simply cut off.
    EXPECT_EQ(isoText(std::nextafter(half, 0.0)), "2026-03-05T07:30:00");
    EXPECT_EQ(isoText(half - 1e-9), "2026-03-05T07:30:00");
    // Only the rounding to milliseconds goes to the nearest; the 900 ms left over are dropped and
    // do not lift the second to 07:30:01.
    EXPECT_EQ(isoText(half + 0.9 / 86400), "2026-03-05T07:30:00");
    const double midnight = toDateTime({2026, 3, 6, 0, 0, 0});
    // 0.1 ms before midnight rounds up to 24:00:00.000, so the date has to move along with the
    // time. The next check shows that a full second before midnight stays on the old day.
    EXPECT_EQ(isoText(midnight - 0.0001 / 86400), "2026-03-06T00:00:00");
    EXPECT_EQ(isoText(midnight - 1.0 / 86400), "2026-03-05T23:59:59");
}

// ---------------------------------------------------------------------------------------------
// Adding days

struct PlusDaysCase {
    const char* from;  // start, as isoText
    int days;          // whole days added
    const char* to;    // result, as isoText
};

class PlusDaysTest : public ::testing::TestWithParam<PlusDaysCase> {};

// Start and result are both texts, so each row passes through parseIso, toDateTime, plusDays and
// isoText, and a rounding slip in the time of day shows as a wrong second.
TEST_P(PlusDaysTest, MovesDateAndKeepsTimeOfDay) {
    CivilDateTime from{};
    ASSERT_TRUE(parseIso(GetParam().from, from));
    EXPECT_EQ(isoText(plusDays(toDateTime(from), GetParam().days)), GetParam().to);
}

// A day is always 1.0, with no time zone in it: 02:30 stays 02:30 across 29 March 2026, when many
// European clocks change. The 36524 days to 2126 are 36500 plus 24 leap days, as 2100 has none.
INSTANTIATE_TEST_SUITE_P(
    Calendar, PlusDaysTest,
    ::testing::Values(PlusDaysCase{"2026-03-05T07:30:00", 2, "2026-03-07T07:30:00"},
                      PlusDaysCase{"2026-03-05T07:30:00", 0, "2026-03-05T07:30:00"},
                      PlusDaysCase{"2026-03-05T07:30:00", -5, "2026-02-28T07:30:00"},
                      PlusDaysCase{"2024-02-28T23:59:59", 1, "2024-02-29T23:59:59"},
                      PlusDaysCase{"2024-02-28T23:59:59", 2, "2024-03-01T23:59:59"},
                      PlusDaysCase{"1900-02-28T12:00:01", 1, "1900-03-01T12:00:01"},
                      PlusDaysCase{"2026-12-31T18:45:30", 2, "2027-01-02T18:45:30"},
                      PlusDaysCase{"2026-03-28T02:30:00", 2, "2026-03-30T02:30:00"},
                      PlusDaysCase{"2026-03-05T00:00:00", 36524, "2126-03-05T00:00:00"},
                      PlusDaysCase{"2026-03-05T00:00:01", -46086, "1899-12-30T00:00:01"}),
    [](const auto& info) {
        // Several rows share a start, so the number of days is needed to keep the names apart.
        const auto& p = info.param;
        return vantor::test::caseName(p.from, "plus", p.days);
    });

// ---------------------------------------------------------------------------------------------
// Parsing

struct ParseCase {
    const char* text;  // input
    bool valid;        // whether it is a real date and time of the form YYYY-MM-DDTHH:MM:SS
};

class ParseIsoTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseIsoTest, AcceptsOnlyRealDateTimes) {
    const ParseCase& c = GetParam();
    // A value that no row of the list spells, so that any field written by a rejected parse is
    // noticed.
    const CivilDateTime untouched{7, 7, 7, 7, 7, 7};
    CivilDateTime out = untouched;
    EXPECT_EQ(parseIso(c.text, out), c.valid) << c.text;
    if (c.valid) {
        // Writing the parsed fields out again must give the input letter for letter, which catches
        // swapped or lost fields.
        EXPECT_EQ(isoText(toDateTime(out)), c.text);
    } else {
        // A text can fail as late as its seconds, as 23:59:60 does; even then the fields read
        // before must not have reached the caller.
        EXPECT_EQ(out, untouched);
    }
}

// The rejected rows fail either by value, such as hour 24 or second 60, or by form. Those with a
// sign, +026 and -7, have the right length and would pass a reader built on the usual C number
// parsing, which accepts signs.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIsoTest,
    ::testing::Values(
        ParseCase{"2026-03-05T07:30:00", true}, ParseCase{"2024-02-29T00:00:00", true},
        ParseCase{"2000-02-29T23:59:59", true}, ParseCase{"2026-12-31T00:00:00", true},
        ParseCase{"2026-04-30T12:00:00", true}, ParseCase{"0001-01-01T00:00:00", true},
        ParseCase{"9999-12-31T23:59:59", true}, ParseCase{"2023-02-29T00:00:00", false},
        ParseCase{"1900-02-29T00:00:00", false}, ParseCase{"2026-04-31T00:00:00", false},
        ParseCase{"2026-02-30T00:00:00", false}, ParseCase{"2026-13-01T00:00:00", false},
        ParseCase{"2026-00-10T00:00:00", false}, ParseCase{"2026-01-00T00:00:00", false},
        ParseCase{"2026-01-32T00:00:00", false}, ParseCase{"2026-01-01T24:00:00", false},
        ParseCase{"2026-01-01T23:60:00", false}, ParseCase{"2026-01-01T23:59:60", false},
        ParseCase{"0000-01-01T00:00:00", false}, ParseCase{"2026-3-5T07:30:00", false},
        ParseCase{"2026-03-05 07:30:00", false}, ParseCase{"2026-03-05t07:30:00", false},
        ParseCase{"2026-03-05T07:30", false}, ParseCase{"2026-03-05T07:30:00Z", false},
        ParseCase{"2026-03-05T07:30:0x", false}, ParseCase{"+026-03-05T07:30:00", false},
        ParseCase{"2026-03-05T-7:30:00", false}, ParseCase{"2026/03/05T07:30:00", false},
        ParseCase{"", false}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(p.valid ? "real" : "not", p.text);
    });

// Over four centuries and the ends of the range, parseIso takes exactly the dates <chrono> calls
// real, day 0 and day 32 of every month included.
TEST(ParseIso, AcceptsTheDatesChronoCallsReal) {
    // Both ends of the range plus 1800 to 2199, which holds three century years without a leap day
    // (1800, 1900, 2100) and one with it (2000).
    std::vector<int> years{1, 2, 9998, 9999};
    for (int y = 1800; y < 2200; ++y) years.push_back(y);
    for (int y : years) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 0; d <= 32; ++d) {
                char text[32];
                // Pads year 1 to 0001, as the format demands. The time is fixed at noon, so the
                // date alone decides the outcome.
                std::snprintf(text, sizeof text, "%04d-%02d-%02dT12:00:00", y, m, d);
                CivilDateTime out{};
                ASSERT_EQ(parseIso(text, out), isRealDate(y, m, d)) << text;
            }
        }
    }
}

// Date texts as the training-day log holds them ("d/m/yyyy"), read back as a calendar date.
struct DateTextCase {
    const char* text;  // as stored
    const char* iso;   // the date it names as isoDate, or "" when it names none
};

class DateTextTest : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextTest, ReadsRealDatesOnly) {
    const auto date = parseDateText(GetParam().text);
    EXPECT_EQ(date ? isoDate(*date) : "", GetParam().iso) << GetParam().text;
}

// Day and month may have one or two digits, so 05/03/2026 reads like 5/3/2026, but 005 is refused.
// Signs, spaces, other separators, a missing part and a fourth part are refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTextTest,
    ::testing::Values(
        DateTextCase{"5/3/2026", "2026-03-05"}, DateTextCase{"29/2/2024", "2024-02-29"},
        DateTextCase{"05/03/2026", "2026-03-05"}, DateTextCase{"1/1/1", "0001-01-01"},
        DateTextCase{"31/12/9999", "9999-12-31"}, DateTextCase{"29/2/2023", ""},
        DateTextCase{"31/4/2026", ""}, DateTextCase{"0/3/2026", ""}, DateTextCase{"5/13/2026", ""},
        DateTextCase{"5/3/0", ""}, DateTextCase{"5/3/10000", ""}, DateTextCase{"005/3/2026", ""},
        DateTextCase{"5/3/2026/1", ""}, DateTextCase{"5-3-2026", ""}, DateTextCase{"5/3/", ""},
        DateTextCase{"/3/2026", ""}, DateTextCase{" 5/3/2026", ""}, DateTextCase{"5/+3/2026", ""},
        DateTextCase{"None", ""}, DateTextCase{"", ""}),
    [](const auto& info) {
        // Some texts differ only in punctuation, such as 5/3/2026 and 5-3-2026, so a name that
        // merely dropped it would be given twice, which gtest does not accept.
        const auto& p = info.param;
        return vantor::test::textCaseName(p.text);
    });

// ---------------------------------------------------------------------------------------------
// Values no clock gives

class AbsurdValueTest : public ::testing::TestWithParam<double> {};

// Whatever the value, the result is a real date and time that prints and parses back.
TEST_P(AbsurdValueTest, GivesSomeRealDate) {
    // Converting NaN, an infinity or a huge double to an integer type is undefined in C++, so
    // toCivil must deal with them before it counts in whole numbers.
    const CivilDateTime c = toCivil(GetParam());
    EXPECT_GE(c.year, 1);
    EXPECT_LE(c.year, 9999);
    EXPECT_TRUE(isRealDate(c.year, c.month, c.day)) << c.year << '-' << c.month << '-' << c.day;
    EXPECT_GE(c.hour, 0);
    EXPECT_LE(c.hour, 23);
    EXPECT_GE(c.minute, 0);
    EXPECT_LE(c.minute, 59);
    EXPECT_GE(c.second, 0);
    EXPECT_LE(c.second, 59);
    CivilDateTime parsed{};
    EXPECT_TRUE(parseIso(isoText(GetParam()), parsed)) << isoText(GetParam());
    EXPECT_FALSE(dateText(GetParam()).empty());
}

// 2958466 and -693594 lie one day past either end of the range; the smallest denormal and -0.0 sit
// right at day 0.
INSTANTIATE_TEST_SUITE_P(Extremes, AbsurdValueTest,
                         ::testing::Values(1e300, -1e300, 1e18, -1e18, 2958466.0, -693594.0,
                                           std::numeric_limits<double>::max(),
                                           std::numeric_limits<double>::lowest(),
                                           std::numeric_limits<double>::denorm_min(), -0.0,
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::quiet_NaN()),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("value", p);
                         });

// Beyond the years that four digits can write, values stop at the first or last second; NaN
// reads as day 0.
TEST(AbsurdValue, ClampsToEndsOfRange) {
    // NaN fails every ordered comparison, so a range check alone would not settle it.
    EXPECT_EQ(isoText(std::numeric_limits<double>::quiet_NaN()), "1899-12-30T00:00:00");
    EXPECT_EQ(isoText(1e300), "9999-12-31T23:59:59");
    EXPECT_EQ(isoText(-1e300), "0001-01-01T00:00:00");
    // 1e-8 of a day is about 0.86 ms, so to the nearest millisecond this is 23:59:59.999 and does
    // not spill into year 10000.
    EXPECT_EQ(isoText(2958465.99999999), "9999-12-31T23:59:59");
}

}  // namespace
}  // namespace vantor::program
