// The progress view: a calendar of the days trained, a chart of the push-ups over the whole
// history, the figures with the streak, and where the person stands in the program. It is one
// pure function of the save file and today's date, computed once per change of the file
// (progress_source.hpp) and drawn as it is by both builds: the browser lays it out as HTML and
// SVG, the window as an overlay. Its words come from here too (progress_words.hpp), so the two
// builds say the same.
//
// Days are calendar dates counted as whole days since 1899-12-30, as the date-time value counts
// them; weeks run Monday to Sunday. A date text that is no date (program::parseDateText: "None",
// "31/2/2024", any other text) never places a day: such days are counted in the figures and
// listed as undated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program/workout.hpp"
#include "save/ini_document.hpp"

namespace vantor::progress {

// A calendar date: whole days since 1899-12-30 (0 is that Saturday, 2 Monday 1 January 1900).
using Day = std::int32_t;

// The date of a date-time value, and the weekday of a date (0 Monday … 6 Sunday).
Day dayOf(double dateTime);
int weekdayOf(Day day);
// The Monday of the week `day` lies in.
Day mondayOf(Day day);

// One calendar date that has training on it: every logged day of that date together.
struct TrainedDate {
    Day day = 0;
    double pushUps = 0;
    int trainings = 0;  // logged days with this date
    bool operator==(const TrainedDate&) const = default;
};

// A logged day whose date text places no date.
struct UndatedDay {
    std::size_t ordinal = 0;  // its log key: 0 for the first day logged
    std::string date;         // the text as stored
    double pushUps = 0;
    bool operator==(const UndatedDay&) const = default;
};

// A run of training dates, each at most two days after the one before (one rest day between,
// the program's rhythm); two trainings on one date count once. `length` is 0 for no run.
struct Streak {
    int length = 0;  // training dates in the run
    Day first = 0;
    Day last = 0;
    bool operator==(const Streak&) const = default;
};

// The logged day with the most push-ups (the first of equals).
struct BestDay {
    double pushUps = 0;
    std::size_t ordinal = 0;
    std::optional<Day> day;  // none for an undated one
    std::string date;        // its date text as stored
    bool operator==(const BestDay&) const = default;
};

// What one week of training held.
struct WeekSum {
    double pushUps = 0;
    int trainings = 0;  // logged days in that week
    bool operator==(const WeekSum&) const = default;
};

struct Figures {
    double total = 0;              // "Total", as the record shows it
    std::size_t trainingDays = 0;  // logged days, "Day" as the record shows it
    WeekSum thisWeek;              // the week of today
    WeekSum lastWeek;              // the week before it
    std::optional<BestDay> best;   // none before the first training day
    Streak current;                // the run that holds today (0 when it broke)
    Streak longest;                // the longest run (the latest of equals)
    std::size_t undated = 0;       // logged days whose date text places no date
};

// Where the person stands in the program and when they reach its end at their pace.
struct Standing {
    double code = program::kDefaultCode;    // "Progress" as stored
    std::optional<program::CodeDigits> at;  // none for a code outside the program's 72
    // Training days to the end of the program if every day from now moves on:
    // (8 - level) * 3 + (3 - day) + 1. 0 when the code is none of the 72.
    int daysLeft = 0;
    // Training days a week over the last four weeks (logged days dated today or in the 27 days
    // before it, over 4).
    double pace = 0;
    // The date the days left take at that pace; none without a pace or a code.
    std::optional<Day> finish;
};

// How the chart sums the history: a bar for each training date, week, month or year. The
// finest that keeps the bars few: days up to 16 weeks, weeks up to 104, months up to 120.
enum class Period { Day, Week, Month, Year };

struct Bar {
    Day first = 0;  // the period's first and last date
    Day last = 0;
    double pushUps = 0;
    int trainings = 0;
    // Where it lies on the chart's date axis, as fractions of the axis's length, and its height
    // as a fraction of the scale's top.
    double x0 = 0;
    double x1 = 0;
    double height = 0;
    bool operator==(const Bar&) const = default;
};

// A labelled date on the axis (a month or a year starting there), at a fraction of its length.
struct Tick {
    Day day = 0;
    double x = 0;
    std::string label;
    bool operator==(const Tick&) const = default;
};

struct Chart {
    Period period = Period::Day;
    Day from = 0;  // the axis runs from the first date of `from` to the day before `to`
    Day to = 0;
    double top = 0;         // the scale's top: a round number at or above the highest bar
    std::vector<Bar> bars;  // oldest first; only periods with training have one
    std::vector<Tick> ticks;
};

// The calendar shows 16 weeks at a time, a column a week, Monday at the top.
inline constexpr int kCalendarWeeks = 16;
// Push-ups that start each darker step of a training day's square: under 30 is step 1, 30 to 59
// step 2, 60 to 99 step 3, 100 and more step 4. Step 0 is no training. The program's days lie
// between 5 and 165 push-ups, so a person sees their squares darken as they move up the levels.
inline constexpr double kStepStarts[] = {30, 60, 100};
inline constexpr int kSteps = 4;
int stepOf(double pushUps);

struct ProgressView {
    Day today = 0;
    Day nextWorkout = 0;  // "Nextworkout", as the record shows it (today when there is none)
    Figures figures;
    Standing standing;
    Chart chart;
    std::vector<TrainedDate> dates;   // every date with training, in date order
    std::vector<UndatedDay> undated;  // in log order
    int calendarPages = 1;            // page 0 holds today's week; the last, the first training
};

// The view of a save file on the date of `now` (a date-time value).
ProgressView progressView(const IniDocument& save, double now);

struct CalendarCell {
    Day day = 0;
    int step = 0;  // 0 no training, 1 to kSteps by its push-ups
    double pushUps = 0;
    int trainings = 0;
    bool today = false;
    bool next = false;    // the next training day ("Nextworkout")
    bool future = false;  // after today
    bool operator==(const CalendarCell&) const = default;
};

// One page of the calendar: kCalendarWeeks columns of 7 days, column by column (the oldest week
// first, Monday first in each). Page 0 ends with today's week, page 1 with the week before its
// first, and so on to calendarPages - 1; a page beyond is the last one.
// A month's short name over the column of the week its first day lies in.
struct MonthLabel {
    int week = 0;       // the column, 0 for the oldest
    std::string label;  // "Mar"
    bool operator==(const MonthLabel&) const = default;
};

struct CalendarPage {
    int page = 0;
    int pages = 1;
    Day first = 0;  // the Monday of its first week
    Day last = 0;   // the Sunday of its last week
    std::vector<CalendarCell> cells;
    std::vector<MonthLabel> months;
};
CalendarPage calendarPage(const ProgressView& view, int page);

}  // namespace vantor::progress
