// What the progress view says, in the words both builds show and give to screen readers: the
// figures, where the person stands, each calendar square and chart bar, the legend and the
// undated days. Dates read as "3 March 2025"; numbers as the record draws them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "progress/progress_view.hpp"

namespace vantor::progress {

inline constexpr std::string_view kTitle = "Your progress";
inline constexpr std::string_view kCalendarHeading = "Calendar";
inline constexpr std::string_view kChartHeading = "Push-ups over time";
inline constexpr std::string_view kFiguresHeading = "Figures";
inline constexpr std::string_view kStandingHeading = "Where you stand";
inline constexpr std::string_view kUndatedHeading = "Training days without a date";
inline constexpr std::string_view kEarlier = "Earlier weeks";
inline constexpr std::string_view kLater = "Later weeks";
inline constexpr std::string_view kClose = "Close";
// The legend's words for the calendar's two marks.
inline constexpr std::string_view kTodayMark = "Today";
inline constexpr std::string_view kNextMark = "Next training day";
// The undated days listed by name; the rest are counted in one line after them.
inline constexpr std::size_t kUndatedListed = 50;

// "3 March 2025", "Monday 3 March 2025".
std::string dateWords(Day day);
std::string weekdayDateWords(Day day);

struct Figure {
    std::string label;
    std::string value;
    bool operator==(const Figure&) const = default;
};
// The figures, in the order shown: push-ups in all, training days, this week, last week, the
// best day, the streak now and the longest, and the undated days when there are any.
std::vector<Figure> figureWords(const ProgressView& view);

// Where the person stands: their level, day and difficulty; the training days left; when that
// is at their pace.
std::vector<std::string> standingWords(const Standing& standing);

// One calendar square: "Monday 3 March 2025: 84 push-ups, today".
std::string cellWords(const CalendarCell& cell);
// One week (column) of a calendar page, for a screen reader that meets the calendar a week at
// a time: "Week of 3 March 2025: Monday 84 push-ups, Wednesday 90 push-ups; today is Wednesday;
// next training day Thursday", or "...: no training".
std::string weekWords(const CalendarPage& page, int week);
// The dates a calendar page covers: "10 February 2025 to 1 June 2025".
std::string pageWords(const CalendarPage& page);
// The calendar's row labels, Monday first: every other day named ("Mon", "", "Wed", ...).
std::vector<std::string> rowLabels();
// What each step of colour stands for, step 0 (no training) first.
std::vector<std::string> legendWords();

// One chart bar: "Week of 3 March 2025: 240 push-ups in 3 training days".
std::string barWords(Period period, const Bar& bar);
// What the chart shows as a whole: "Push-ups per week, 3 March 2025 to 1 June 2025".
std::string chartWords(const Chart& chart);

// An undated day: "Training day 5: 30 push-ups, its date reads \"31/2/2024\"". A long or odd
// date text is shortened and its control characters shown as blanks.
std::string undatedWords(const UndatedDay& day);
// The undated days the view lists by name, then one line counting the others.
std::vector<std::string> undatedList(const ProgressView& view);

}  // namespace vantor::progress
