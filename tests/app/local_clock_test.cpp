// The local clock: system seconds to the local date and time, in every year the app accepts, with
// the time zone and its daylight-saving rules applied by the C library.
#include "app/local_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "program/datetime.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

namespace chr = std::chrono;

// Sets TZ for the life of the object and puts the old one back.
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

  private:
    std::optional<std::string> old_;
};

// The system time of a UTC date and time, counted by <chrono>.
std::time_t utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    const chr::sys_seconds t =
        chr::sys_days{chr::year{y} / m / d} + chr::hours{hh} + chr::minutes{mm} + chr::seconds{ss};
    return static_cast<std::time_t>(t.time_since_epoch().count());
}

struct ClockCase {
    const char* zone;  // TZ
    std::time_t seconds;
    const char* local;  // the local date and time, as isoText
    friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.zone << ' ' << c.local; }
};

class LocalClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(LocalClockTest, GivesTheLocalDateAndTime) {
    const ClockCase& c = GetParam();
    ZoneScope zone(c.zone);
    EXPECT_EQ(program::isoText(localDateTime(c.seconds, 0)), c.local);
}

INSTANTIATE_TEST_SUITE_P(
    Years, LocalClockTest,
    ::testing::Values(
        ClockCase{"UTC0", 0, "1970-01-01T00:00:00"},
        ClockCase{"UTC0", utc(2026, 3, 5, 7, 30, 0), "2026-03-05T07:30:00"},
        // Outside 1677 to 2262 a count of nanoseconds would wrap.
        ClockCase{"UTC0", utc(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59"},
        ClockCase{"UTC0", utc(2263, 1, 1, 0, 0, 0), "2263-01-01T00:00:00"},
        ClockCase{"UTC0", utc(1600, 2, 29, 12, 0, 0), "1600-02-29T12:00:00"},
        ClockCase{"UTC0", utc(1, 1, 1, 0, 0, 0), "0001-01-01T00:00:00"},
        // The zone: three hours east of UTC, and central Europe in summer and in winter.
        ClockCase{"XYZ-3", 0, "1970-01-01T03:00:00"},
        ClockCase{"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026, 7, 1, 10, 0, 0), "2026-07-01T12:00:00"},
        ClockCase{"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026, 1, 1, 10, 0, 0), "2026-01-01T11:00:00"},
        ClockCase{"XYZ-3", utc(9999, 12, 31, 20, 59, 59), "9999-12-31T23:59:59"}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(p.zone, p.local);
    });

// The issue seen in the window: on 9999-12-31 the day logged was "30/3/1816".
TEST(LocalClock, LogsTheLastDayOfYear9999AsItIs) {
    ZoneScope zone("UTC0");
    EXPECT_EQ(program::dateText(localDateTime(utc(9999, 12, 31, 12, 0, 0), 0)), "31/12/9999");
}

TEST(LocalClock, KeepsTheFractionOfTheSecond) {
    ZoneScope zone("UTC0");
    const std::time_t t = utc(2026, 3, 5, 7, 30, 0);
    const double whole = localDateTime(t, 0);
    EXPECT_NEAR((localDateTime(t, 500'000'000) - whole) * 86400, 0.5, 1e-4);
    EXPECT_NEAR((localDateTime(t, 999'999'999) - whole) * 86400, 1.0, 1e-4);
}

struct BackCase {
    const char* zone;   // TZ
    const char* local;  // a local date and time, as isoText
    std::time_t seconds;
    friend void PrintTo(const BackCase& c, std::ostream* os) { *os << c.zone << ' ' << c.local; }
};

class SystemSecondsTest : public ::testing::TestWithParam<BackCase> {};

// The system time at which the local clock shows a date and time, summer time or not; a time the
// clock skips is the same time of day after the change.
TEST_P(SystemSecondsTest, IsWhenTheLocalClockShowsIt) {
    const BackCase& c = GetParam();
    ZoneScope zone(c.zone);
    EXPECT_EQ(systemSecondsOf(*program::dateTimeFromIso(c.local)), c.seconds);
}

constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

INSTANTIATE_TEST_SUITE_P(
    Zones, SystemSecondsTest,
    ::testing::Values(
        BackCase{"UTC0", "2026-03-07T07:30:00", utc(2026, 3, 7, 7, 30, 0)},
        BackCase{"XYZ-3", "2026-03-07T01:30:00", utc(2026, 3, 6, 22, 30, 0)},
        BackCase{kCentralEurope, "2026-01-07T07:30:00", utc(2026, 1, 7, 6, 30, 0)},
        BackCase{kCentralEurope, "2026-07-07T07:30:00", utc(2026, 7, 7, 5, 30, 0)},
        // 02:30 on the last Sunday of March does not exist there: it is 03:30 summer time.
        BackCase{kCentralEurope, "2026-03-29T02:30:00", utc(2026, 3, 29, 1, 30, 0)}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(p.zone, p.local);
    });

// Now lies between the system times read just before and just after it.
TEST(LocalClock, NowIsTheSystemTime) {
    const std::time_t before = test::systemSecondsNow();
    const double now = localNow();
    const std::time_t after = test::systemSecondsNow();
    EXPECT_GE(now, localDateTime(before, 0));
    EXPECT_LE(now, localDateTime(after, 999'999'999));
}

}  // namespace
}  // namespace vantor
