// The progress view as a table of histories: for each, its figures, streaks, where the person
// stands, the chart's bars and the calendar's squares; then its words, and that it is computed
// once per change of the save file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program/datetime.hpp"
#include "progress/progress_source.hpp"
#include "progress/progress_view.hpp"
#include "progress/progress_words.hpp"
#include "save/merge.hpp"
#include "save/save_file.hpp"
#include "test_support.hpp"

namespace vantor::progress {
namespace {

using save::LoggedDay;

// Today in every case: Wednesday 12 March 2025, 08:00.
const double kNow = program::toDateTime({2025, 3, 12, 8, 0, 0});

// Reads a date such as "12/3/2025" into the whole-day count the view works in. Midnight has no
// fraction of a day, so the cast loses nothing, and kNow is this day plus 8/24. A text that is no
// date fails the test but still returns 0, so the calling case runs on to its other checks.
Day day(const std::string& text) {
    const auto date = program::parseDateText(text);
    EXPECT_TRUE(date) << text;
    return date ? static_cast<Day>(
                      program::toDateTime({date->year, date->month, date->day, 0, 0, 0}))
                : 0;
}

// What a save file holds. Absent values are not written.
struct History {
    // A three-digit code of level, day and difficulty: 322 reads "Level 3, day 2 of 3, Normal".
    // When it is absent the view still counts all 24 training days as left, as it does for 111.
    std::optional<double> progress{};
    // Stands on its own: nothing here sums the log, so a case can give a total that differs from
    // its days.
    std::optional<double> total{};
    std::vector<LoggedDay> log{};
    const char* next = nullptr;        // the date of "Nextworkout", at 08:00
    std::optional<double> dayCount{};  // "Day" when it is not the log's length
    std::vector<LoggedDay> pastDay{};  // entries under the keys after the log's
};

// Builds the document in memory, so the table cases need no folder or store. A key is left out,
// not written as 0, when its value is absent, since the view has to cope with both.
IniDocument fileOf(const History& h) {
    IniDocument doc;
    if (h.progress) {
        doc.setReal("save1", "Firsttime", 0);
        doc.setReal("save1", "Progress", *h.progress);
    }
    if (h.total) doc.setReal("save1", "Total", *h.total);
    // "Day" follows only `log`, never `pastDay`. With one logged day and two past entries the file
    // says Day=1 but holds the keys 0, 1 and 2. A dayCount above the log's length does the
    // opposite and leaves a counted day without an entry.
    if (!h.log.empty() || h.dayCount)
        doc.setReal("save1", "Day", h.dayCount.value_or(static_cast<double>(h.log.size())));
    if (h.next) doc.setReal("save1", "Nextworkout", day(h.next) + 8.0 / 24);
    // Keys are positions in the joined list, so the entries of `pastDay` take up the numbering
    // just where the log stops.
    std::vector<LoggedDay> all = h.log;
    all.insert(all.end(), h.pastDay.begin(), h.pastDay.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        doc.setString("Date", save::logKey(static_cast<double>(i)), all[i].date);
        doc.setReal("Dailytotal", save::logKey(static_cast<double>(i)), all[i].pushUps);
    }
    return doc;
}

// `count` days from `first`, `every` days apart, with push-ups `start`, `start + step`, ...
std::vector<LoggedDay> series(const char* first, int count, int every, double start, double step) {
    // The dates are counted in whole days and turned back into text, so months and leap days come
    // out right. From 3/1/2025, every 2 days, the 35th date is 68 days on: 12/3/2025.
    std::vector<LoggedDay> log;
    for (int i = 0; i < count; ++i)
        log.push_back({program::dateText(day(first) + i * every), start + step * i});
    return log;
}

// A streak written with date texts. Length 0 must return early: the dates are then null pointers,
// which cannot be made into the string that day() takes.
struct Run {
    int length = 0;
    const char* first = nullptr;
    const char* last = nullptr;
    Streak streak() const { return length == 0 ? Streak{} : Streak{length, day(first), day(last)}; }
};

// The first date is that of the period, not of the first training in it: a yearly bar for a
// history begun on 26/10/1997 is found under 1/1/1997.
struct BarAt {
    const char* first;  // the period's first date
    double pushUps;
};

// The step is the shade for the day's push-ups: 0 for none, 1 under 30, 2 from 30 to 59, 3 from 60
// to 99, 4 from 100. Two trainings of 30 and 35 on one date make 65, so step 3 with 2 trainings.
struct Square {
    const char* date;
    int step;
    int trainings;
    bool today = false;
    bool next = false;
};

// The defaults suit a history with no training, so a case names only what differs. What is left
// out is still checked against its default, except the listed bars and squares, and `top` when
// there are no bars. The cases use designated initializers, which must keep the order of the
// fields here.
struct Expected {
    // Taken from the file's "Total", not from adding up the log.
    double total = 0;
    // Follows "Day": entries past it do not count, while a counted day with a missing entry does.
    std::size_t days = 0;
    // Weeks run from Monday to Sunday. With today on Wednesday 12 March, this week begins on the
    // 10th and last week covers the 3rd to the 9th.
    WeekSum thisWeek{}, lastWeek{};
    // The earliest of equal days wins, and a day without a usable date can win too: 40 push-ups
    // dated "31/2/2024" beat 25 on a real date.
    std::optional<std::pair<double, std::size_t>> best{};  // push-ups, log key
    // Lengths count dates, not trainings. Neighbouring dates may lie at most two days apart, and
    // the current streak also needs its last date within two days of today: trained on the 9th, it
    // is over on the 12th.
    Run current{}, longest{};
    std::vector<std::size_t> undated{};  // log keys
    // Eight levels of three days make 24, less the days before the present one. For 322 that is 24
    // - (2 * 3 + 1) = 17; the difficulty digit plays no part.
    int daysLeft = 0;
    // Dated trainings of the last four weeks, divided by 4. Two on one date count as two here,
    // unlike in a streak.
    double pace = 0;
    // Today plus daysLeft / pace weeks. For 17 days at 3.5 a week that is 34 days, so 15 April
    // 2025. Null stands for no finish at all, which is what a pace of 0 gives.
    const char* finish = nullptr;
    Period period = Period::Day;
    std::size_t bars = 0;
    std::vector<BarAt> someBars{};  // the first and last, or any told apart
    // A round figure at or above the tallest bar: 98 gives 100, 65 gives 80, 18300 gives 20000.
    double top = 0;
    // A page holds 16 weeks, or 112 days, and an empty history still has one. 10,000 days in a row
    // fill 89 pages and part of another.
    int pages = 1;
    std::vector<Square> squares{};  // squares of the first page
};

// The name is also what the generated test is called, through test::caseName, so two cases must
// not come out with the same one.
struct ViewCase {
    const char* name;
    History history;
    Expected expect;
};

// Holds no state of its own; it only carries the case to the test body.
class ProgressViewTest : public ::testing::TestWithParam<ViewCase> {};

// Runs one history through the view and compares it part by part. Plain equality on doubles is
// sound here because push-ups are whole numbers and paces are quarters, which binary holds
// exactly. The ASSERT lines guard what follows them, such as reading an optional or indexing the
// cells.
TEST_P(ProgressViewTest, HoldsTheHistory) {
    const Expected& e = GetParam().expect;
    const ProgressView view = progressView(fileOf(GetParam().history), kNow);
    const Figures& f = view.figures;

    EXPECT_EQ(f.total, e.total);
    EXPECT_EQ(f.trainingDays, e.days);
    EXPECT_EQ(f.thisWeek, e.thisWeek);
    EXPECT_EQ(f.lastWeek, e.lastWeek);
    ASSERT_EQ(f.best.has_value(), e.best.has_value());
    if (e.best) {
        EXPECT_EQ(f.best->pushUps, e.best->first);
        EXPECT_EQ(f.best->ordinal, e.best->second);
    }
    EXPECT_EQ(f.current, e.current.streak());
    EXPECT_EQ(f.longest, e.longest.streak());
    std::vector<std::size_t> undated;
    // Compared as a list, so the order of the log keys counts as well as which days are undated.
    for (const UndatedDay& u : view.undated) undated.push_back(u.ordinal);
    EXPECT_EQ(undated, e.undated);
    EXPECT_EQ(f.undated, e.undated.size());

    EXPECT_EQ(view.standing.daysLeft, e.daysLeft);
    EXPECT_EQ(view.standing.pace, e.pace);
    EXPECT_EQ(view.standing.finish, e.finish ? std::optional(day(e.finish)) : std::nullopt);

    const Chart& chart = view.chart;
    EXPECT_EQ(chart.period, e.period);
    ASSERT_EQ(chart.bars.size(), e.bars);
    for (const BarAt& b : e.someBars) {
        // Bars are looked up by date, not by position, since a period without training has no bar
        // and shifts the ones after it.
        const auto found = std::find_if(chart.bars.begin(), chart.bars.end(),
                                        [&](const Bar& bar) { return bar.first == day(b.first); });
        ASSERT_NE(found, chart.bars.end()) << b.first;
        EXPECT_EQ(found->pushUps, b.pushUps) << b.first;
    }
    if (!chart.bars.empty()) {
        EXPECT_EQ(chart.top, e.top);
        // The bars lie in date order inside the axis, none higher than its top.
        double x = 0;
        // Each bar must start at or after the end of the one before, so bars may touch but not
        // overlap; x carries that end along.
        for (const Bar& bar : chart.bars) {
            EXPECT_LE(x, bar.x0);
            EXPECT_LT(bar.x0, bar.x1);
            EXPECT_LE(bar.height, 1);
            x = bar.x1;
        }
        EXPECT_LE(x, 1);
        EXPECT_FALSE(chart.ticks.empty());
    }

    EXPECT_EQ(view.calendarPages, e.pages);
    const CalendarPage first = calendarPage(view, 0);
    ASSERT_EQ(first.cells.size(), 7u * kCalendarWeeks);
    EXPECT_EQ(first.last, day("16/3/2025"));  // the Sunday of today's week
    for (const Square& s : e.squares) {
        const Day d = day(s.date);
        // A date before the page would make the subtraction below negative, and the cast would
        // turn it into a huge index, so the test stops here first.
        ASSERT_LE(first.first, d) << s.date;
        // Cells run day by day from the page's first Monday, 25 November 2024. 3 January 2025 is
        // 39 days on, so cell 39: week 5, Friday.
        const CalendarCell& cell = first.cells[static_cast<std::size_t>(d - first.first)];
        EXPECT_EQ(cell.day, d);
        EXPECT_EQ(cell.step, s.step) << s.date;
        EXPECT_EQ(cell.trainings, s.trainings) << s.date;
        EXPECT_EQ(cell.today, s.today) << s.date;
        EXPECT_EQ(cell.next, s.next) << s.date;
    }
    // The pages together show every dated training once, back to the first; a page past the
    // last is the last.
    double shown = 0, dated = 0;
    // Undated push-ups are on neither side of this comparison, so the sums agree even when the
    // history's total is larger.
    for (const TrainedDate& d : view.dates) dated += d.pushUps;
    for (int p = 0; p < view.calendarPages; ++p)
        for (const CalendarCell& c : calendarPage(view, p).cells) shown += c.pushUps;
    EXPECT_EQ(shown, dated);
    EXPECT_EQ(calendarPage(view, view.calendarPages).page, view.calendarPages - 1);
}

// Ends on today with 30 + 34 * 2 = 98 push-ups and sums to 2240. This week then holds 96 + 98 =
// 194, last week 90 + 92 + 94 = 276.
const std::vector<LoggedDay> kThirtyFive = series("3/1/2025", 35, 2, 30, 2);
// Also ends on today. Its first year has 67 days of 50 push-ups, hence the bar of 3350; the leap
// year 2000 has 366, hence 18300.
const std::vector<LoggedDay> kTenThousand = series("26/10/1997", 10000, 1, 50, 0);

// Each case bends one rule and keeps the rest plain. Where no next training day is given, today's
// square is expected to be marked as the next one too, as in the empty history.
INSTANTIATE_TEST_SUITE_P(
    Histories, ProgressViewTest,
    ::testing::Values(
        ViewCase{"empty",
                 {},
                 {.daysLeft = 24,
                  // No "Nextworkout": the record shows today as the next training day.
                  .squares = {{"12/3/2025", 0, 0, true, true}}}},
        ViewCase{"a reset history",
                 {.progress = 112},
                 {.daysLeft = 24, .squares = {{"12/3/2025", 0, 0, true, true}}}},
        ViewCase{"one day",
                 {.progress = 121, .total = 30, .log = {{"12/3/2025", 30}}, .next = "13/3/2025"},
                 {.total = 30,
                  .days = 1,
                  .thisWeek = {30, 1},
                  .best = {{30, 0}},
                  .current = {1, "12/3/2025", "12/3/2025"},
                  .longest = {1, "12/3/2025", "12/3/2025"},
                  .daysLeft = 23,
                  .pace = 0.25,
                  .finish = "16/12/2026",
                  .bars = 1,
                  .someBars = {{"12/3/2025", 30}},
                  .top = 30,
                  .squares = {{"12/3/2025", 2, 1, true}, {"13/3/2025", 0, 0, false, true}}}},
        ViewCase{"a gap of one day keeps the streak",
                 {.progress = 833, .total = 45, .log = {{"10/3/2025", 20}, {"11/3/2025", 25}}},
                 {.total = 45,
                  .days = 2,
                  .thisWeek = {45, 2},
                  .best = {{25, 1}},
                  .current = {2, "10/3/2025", "11/3/2025"},
                  .longest = {2, "10/3/2025", "11/3/2025"},
                  .daysLeft = 1,
                  .pace = 0.5,
                  .finish = "26/3/2025",
                  .bars = 2,
                  .top = 25,
                  .squares = {{"10/3/2025", 1, 1}, {"11/3/2025", 1, 1}}}},
        ViewCase{"a gap of two days keeps it, to today",
                 {.progress = 111,
                  .total = 60,
                  .log = {{"6/3/2025", 20}, {"8/3/2025", 20}, {"10/3/2025", 20}}},
                 {.total = 60,
                  .days = 3,
                  .thisWeek = {20, 1},
                  .lastWeek = {40, 2},
                  .best = {{20, 0}},
                  .current = {3, "6/3/2025", "10/3/2025"},
                  .longest = {3, "6/3/2025", "10/3/2025"},
                  .daysLeft = 24,
                  .pace = 0.75,
                  .finish = "22/10/2025",
                  .bars = 3,
                  .top = 20}},
        ViewCase{"a gap of three days breaks it, and so does today",
                 {.progress = 111,
                  .total = 80,
                  .log = {{"2/3/2025", 20}, {"4/3/2025", 20}, {"7/3/2025", 20}, {"9/3/2025", 20}}},
                 {.total = 80,
                  .days = 4,
                  .lastWeek = {60, 3},
                  .best = {{20, 0}},
                  .longest = {2, "7/3/2025", "9/3/2025"},  // the later of two alike
                  .daysLeft = 24,
                  .pace = 1,
                  .finish = "27/8/2025",
                  .bars = 4,
                  .top = 20,
                  .squares = {{"9/3/2025", 1, 1}, {"8/3/2025", 0, 0}}}},
        ViewCase{
            "dates not in order",
            {.progress = 111,
             .total = 150,
             .log = {{"10/3/2025", 40}, {"1/3/2025", 50}, {"3/3/2025", 50}, {"20/2/2025", 10}}},
            {.total = 150,
             .days = 4,
             .thisWeek = {40, 1},
             .lastWeek = {50, 1},
             .best = {{50, 1}},
             .current = {1, "10/3/2025", "10/3/2025"},
             .longest = {2, "1/3/2025", "3/3/2025"},
             .daysLeft = 24,
             .pace = 1,
             .finish = "27/8/2025",
             .bars = 4,
             .someBars = {{"20/2/2025", 10}, {"10/3/2025", 40}},
             .top = 50,
             .squares = {{"20/2/2025", 1, 1}, {"1/3/2025", 2, 1}, {"10/3/2025", 2, 1}}}},
        ViewCase{
            "None, texts that are no date, and a missing entry",
            {.progress = 111,
             .total = 125,
             .log =
                 {{"None", 30}, {"31/2/2024", 40}, {"yesterday", 20}, {"", 10}, {"11/3/2025", 25}},
             .dayCount = 6},
            {.total = 125,
             .days = 6,
             .thisWeek = {25, 1},
             .best = {{40, 1}},
             .current = {1, "11/3/2025", "11/3/2025"},
             .longest = {1, "11/3/2025", "11/3/2025"},
             .undated = {0, 1, 2, 3, 5},
             .daysLeft = 24,
             .pace = 0.25,
             .finish = "13/1/2027",
             .bars = 1,
             .top = 25,
             .squares = {{"11/3/2025", 1, 1}}}},
        ViewCase{"two trainings on one date count once",
                 {.progress = 111,
                  .total = 105,
                  .log = {{"11/3/2025", 30}, {"11/3/2025", 35}, {"12/3/2025", 40}}},
                 {.total = 105,
                  .days = 3,
                  .thisWeek = {105, 3},
                  .best = {{40, 2}},
                  .current = {2, "11/3/2025", "12/3/2025"},
                  .longest = {2, "11/3/2025", "12/3/2025"},
                  .daysLeft = 24,
                  .pace = 0.75,
                  .finish = "22/10/2025",
                  .bars = 2,
                  .someBars = {{"11/3/2025", 65}},
                  .top = 80,
                  .squares = {{"11/3/2025", 3, 2}, {"12/3/2025", 2, 1, true, true}}}},
        ViewCase{"entries past Day are no training days",
                 {.progress = 111,
                  .total = 30,
                  .log = {{"12/3/2025", 30}},
                  .pastDay = {{"1/3/2025", 100}, {"None", 200}}},
                 {.total = 30,
                  .days = 1,
                  .thisWeek = {30, 1},
                  .best = {{30, 0}},
                  .current = {1, "12/3/2025", "12/3/2025"},
                  .longest = {1, "12/3/2025", "12/3/2025"},
                  .daysLeft = 24,
                  .pace = 0.25,
                  .finish = "13/1/2027",
                  .bars = 1,
                  .top = 30,
                  .squares = {{"1/3/2025", 0, 0}}}},
        ViewCase{"35 days, every other day",
                 {.progress = 322, .total = 2240, .log = kThirtyFive, .next = "13/3/2025"},
                 {.total = 2240,
                  .days = 35,
                  .thisWeek = {194, 2},
                  .lastWeek = {276, 3},
                  .best = {{98, 34}},
                  .current = {35, "3/1/2025", "12/3/2025"},
                  .longest = {35, "3/1/2025", "12/3/2025"},
                  .daysLeft = 17,
                  .pace = 3.5,
                  .finish = "15/4/2025",
                  .bars = 35,
                  .someBars = {{"3/1/2025", 30}, {"12/3/2025", 98}},
                  .top = 100,
                  .squares = {{"3/1/2025", 2, 1},
                              {"4/1/2025", 0, 0},
                              {"12/3/2025", 3, 1, true},
                              {"13/3/2025", 0, 0, false, true}}}},
        ViewCase{"10,000 days in a row",
                 {.progress = 833, .total = 500000, .log = kTenThousand},
                 {.total = 500000,
                  .days = 10000,
                  .thisWeek = {150, 3},
                  .lastWeek = {350, 7},
                  .best = {{50, 0}},
                  .current = {10000, "26/10/1997", "12/3/2025"},
                  .longest = {10000, "26/10/1997", "12/3/2025"},
                  .daysLeft = 1,
                  .pace = 7,
                  .finish = "13/3/2025",
                  .period = Period::Year,
                  .bars = 29,
                  .someBars = {{"1/1/1997", 3350}, {"1/1/2000", 18300}, {"1/1/2025", 3550}},
                  .top = 20000,
                  .pages = 90,
                  .squares = {{"12/3/2025", 2, 1, true, true}}}}),
    [](const auto& info) { return test::caseName(info.param.name); });

// The chart's period follows the history's length, and its axis is in real dates.
TEST(ProgressChart, SumsLongHistoriesPerWeekThenPerMonth) {
    struct Case {
        const char* first;
        int count;
        int every;
        Period period;
        std::size_t bars;
        std::vector<std::string> ticks;
    };
    // The second row is one day longer than the first and starts on a Sunday, so its 113 days
    // touch 17 calendar weeks. The monthly row runs from June 2015 to August 2023, 8 * 12 + 3 = 99
    // months. The last row spans thousands of years with three trainings, and only the years that
    // have one get a bar.
    const Case cases[] = {
        // 16 weeks to the day: still a bar a day.
        {"18/11/2024", 112, 1, Period::Day, 112, {"Dec 2024", "Jan 2025", "Feb 2025", "Mar 2025"}},
        {"17/11/2024", 113, 1, Period::Week, 17, {"Dec 2024", "Jan 2025", "Feb 2025", "Mar 2025"}},
        // Two years of weeks every third day, then months.
        {"2/1/2023", 243, 3, Period::Week, 104, {"Jul 2023", "Jan 2024", "Jul 2024"}},
        {"1/6/2015", 1000, 3, Period::Month, 99, {"2016", "2018", "2020", "2022"}},
        // Nearly the whole calendar: a bar a year, a label every two thousand years.
        {"1/1/1", 3, 1800000, Period::Year, 3, {"2000", "4000", "6000", "8000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        History h{.progress = 111, .log = series(c.first, c.count, c.every, 40, 0)};
        const Chart chart = progressView(fileOf(h), kNow).chart;
        EXPECT_EQ(chart.period, c.period);
        EXPECT_EQ(chart.bars.size(), c.bars);
        std::vector<std::string> ticks;
        for (const Tick& t : chart.ticks) ticks.push_back(t.label);
        EXPECT_EQ(ticks, c.ticks);
        // Each label must stand at its date's share of the axis, whatever the width of the bars.
        for (const Tick& t : chart.ticks)
            EXPECT_DOUBLE_EQ(t.x, double(t.day - chart.from) / double(chart.to - chart.from));
        // Every training has the same 40 push-ups, so this sum shows that grouping into weeks,
        // months or years neither drops a training nor counts one twice.
        double sum = 0;
        for (const Bar& b : chart.bars) sum += b.pushUps;
        EXPECT_EQ(sum, 40.0 * c.count);
    }
}

// [SECTION] Words

TEST(ProgressWords, SayWhatTheViewHolds) {
    // The total of 1234 is far from the log's 195, which shows where that figure comes from. The 1
    // push-up on 10 March draws out the singular wording, and the five days before it break the
    // streak, leaving one day now and two as the longest.
    const History h{.progress = 322,
                    .total = 1234,
                    .log = {{"3/3/2025", 80}, {"5/3/2025", 84}, {"None", 30}, {"10/3/2025", 1}},
                    .next = "13/3/2025"};
    const ProgressView view = progressView(fileOf(h), kNow);
    const std::vector<Figure> figures = {
        {"Push-ups in all", "1234"},
        {"Training days", "4"},
        {"This week", "1 push-up in 1 training day"},
        {"Last week", "164 push-ups in 2 training days"},
        {"Best day", "84 push-ups, on 5 March 2025"},
        {"Streak now", "1 training day, on 10 March 2025"},
        {"Longest streak", "2 training days, from 3 to 5 March 2025"},
        {"Without a date", "1 training day"},
    };
    EXPECT_EQ(figureWords(view), figures);
    // Three dated trainings in four weeks give 0.75 a week. 17 / 0.75 weeks is about 158.7 days,
    // which lands on 18 August.
    EXPECT_EQ(standingWords(view.standing),
              (std::vector<std::string>{"Level 3, day 2 of 3, Normal",
                                        "17 training days left to the end of the program",
                                        "At your pace of 0.75 a week, about 18 August 2025"}));
    EXPECT_EQ(chartWords(view.chart), "Push-ups per training day, from 3 to 10 March 2025");
    EXPECT_EQ(barWords(Period::Day, view.chart.bars[0]), "Monday 3 March 2025: 80 push-ups");
    // This view's chart has daily bars, so the weekly and monthly wordings get bars made by hand:
    // first day, last day, push-ups, trainings.
    EXPECT_EQ(barWords(Period::Week, {day("3/3/2025"), day("9/3/2025"), 164, 2}),
              "Week of 3 March 2025: 164 push-ups in 2 training days");
    EXPECT_EQ(barWords(Period::Month, {day("1/3/2025"), day("31/3/2025"), 40, 1}),
              "March 2025: 40 push-ups in 1 training day");
    // Keys count from 0 and the words from 1, so the entry under key 2 is training day 3.
    EXPECT_EQ(undatedList(view), std::vector<std::string>{"Training day 3: 30 push-ups, no date"});

    const CalendarPage page = calendarPage(view, 0);
    EXPECT_EQ(pageWords(page), "25 November 2024 to 16 March 2025");
    // The number is the week's column, and a month is named at the week that holds its 1st. Week 0
    // begins on 25 November but contains Sunday 1 December, so it reads "Dec"; week 5 runs from 30
    // December and gets "Jan".
    EXPECT_EQ(page.months,
              (std::vector<MonthLabel>{{0, "Dec"}, {5, "Jan"}, {9, "Feb"}, {13, "Mar"}}));
    const auto cell = [&](const char* date) {
        return cellWords(page.cells[static_cast<std::size_t>(day(date) - page.first)]);
    };
    EXPECT_EQ(cell("5/3/2025"), "Wednesday 5 March 2025: 84 push-ups");
    EXPECT_EQ(cell("4/3/2025"), "Tuesday 4 March 2025: no training");
    EXPECT_EQ(cell("12/3/2025"), "Wednesday 12 March 2025: no training, today");
    EXPECT_EQ(cell("13/3/2025"), "Thursday 13 March 2025: to come, next training day");
    // Only trained days are named. Week 14 starts 98 days after 25 November, on 3 March; week 15
    // is today's and adds today and the next training day.
    EXPECT_EQ(weekWords(page, 14), "Week of 3 March 2025: Monday 80 push-ups, Wednesday 84 push-ups");
    EXPECT_EQ(weekWords(page, 15),
              "Week of 10 March 2025: Monday 1 push-up; today is Wednesday; next training day "
              "Thursday");
    EXPECT_EQ(weekWords(page, 0), "Week of 25 November 2024: no training");
    // The texts stand in the order of the squares' steps, 0 to 4.
    EXPECT_EQ(legendWords(), (std::vector<std::string>{"No training", "Under 30 push-ups",
                                                       "30 to 59", "60 to 99", "100 or more"}));
}

TEST(ProgressWords, NameWhatCannotBePlaced) {
    // A code outside the program's days, and no training in the last four weeks.
    const ProgressView odd = progressView(fileOf({.progress = 999}), kNow);
    // The whole list is compared, so for such a code no line about days left or pace may follow.
    EXPECT_EQ(standingWords(odd.standing),
              (std::vector<std::string>{"Your progress code 999 is none of the program's days.",
                                        "Choose your level and difficulty in the settings."}));
    // The code is valid this time, so the pace has its usual third place, but with no training
    // there is no finish date to give.
    EXPECT_EQ(standingWords(progressView(fileOf({.progress = 111}), kNow).standing)[2],
              "No training in the last four weeks to tell your pace");
    // A date text of any length or make is quoted short, on one line.
    EXPECT_EQ(undatedWords({4, "31/2/2024", 12}),
              "Training day 5: 12 push-ups, its date reads \"31/2/2024\"");
    // The carriage return and the line feed each become a space, so "a  b" is 4 characters; 36
    // more make 40, and the rest is cut to an ellipsis, spelled here as its UTF-8 bytes.
    EXPECT_EQ(undatedWords({0, "a\r\nb" + std::string(100, 'x'), 1}),
              "Training day 1: 1 push-up, its date reads \"a  b" + std::string(36, 'x') +
                  "\xe2\x80\xa6\"");
    // Undated days past the listed ones are counted, not dropped.
    History many{.progress = 111};
    // Sixty undated days against the list's limit leave 10 for the closing line, so this number
    // has to change together with kUndatedListed.
    for (int i = 0; i < 60; ++i) many.log.push_back({"None", 10});
    const std::vector<std::string> list = undatedList(progressView(fileOf(many), kNow));
    ASSERT_EQ(list.size(), kUndatedListed + 1);
    EXPECT_EQ(list.back(),
              "and 10 training days more without a date (the CSV export lists them all)");
}

// [SECTION] Once per change of the save file

TEST(ProgressSource, ComputesOncePerChangeOfTheFile) {
    const test::TempDir dir("progress-source");
    // Written as text, so the source starts from a file that the store did not write itself.
    test::writeFile(dir.path() / "savedata.ini",
                    "[save1]\nProgress=111\nTotal=30\nDay=1\n[Date]\n0=\"11/3/2025\"\n"
                    "[Dailytotal]\n0=30\n");
    IniStore store(dir.path());
    ProgressSource source;
    EXPECT_EQ(source.view(store, kNow).figures.total, 30);
    // Half a day after 08:00 is 20:00 on the same date. The hour must not count as a change, so
    // the view is served again without computing.
    EXPECT_EQ(source.view(store, kNow + 0.5).figures.total, 30);  // later the same day
    EXPECT_EQ(source.computed(), 1u);

    store.open(save::kFileName);  // the app logs a day
    // Only "Total" changes and the log stays as it was, which is enough to make the view out of
    // date.
    store.writeReal("save1", "Total", 70);
    store.close();
    EXPECT_EQ(source.view(store, kNow).figures.total, 70);
    EXPECT_EQ(source.computed(), 2u);

    // Another program writes the file (a restore, a sync): a new inode and size.
    test::writeFile(dir.path() / "new.ini", "[save1]\nProgress=111\nTotal=9000\n");
    // The file is replaced in one step while the same store and source stay in use, so the change
    // has to be noticed from the file itself and not from the store's own writes.
    std::filesystem::rename(dir.path() / "new.ini", dir.path() / "savedata.ini");
    EXPECT_EQ(source.view(store, kNow).figures.total, 9000);
    EXPECT_EQ(source.computed(), 3u);

    // A new day moves today, the streak and the weeks.
    EXPECT_EQ(source.view(store, kNow + 1).today, day("13/3/2025"));
    // The file is the same as before this step, so the date alone brought about the fourth
    // computation.
    EXPECT_EQ(source.computed(), 4u);
}

}  // namespace
}  // namespace vantor::progress
