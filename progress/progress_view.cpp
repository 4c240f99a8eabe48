#include "progress/progress_view.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "program/datetime.hpp"
#include "save/merge.hpp"
#include "save/save_file.hpp"

namespace vantor::progress {

namespace {

constexpr int kWeek = 7;
// The streak's rhythm: a training date at most this many days after the one before.
constexpr Day kStreakGap = 2;
// Weeks whose training makes the pace.
constexpr int kPaceWeeks = 4;
constexpr int kLastLevel = 8;
constexpr int kDaysPerLevel = 3;
// The most bars each period may make before the next coarser one is taken.
constexpr Day kMostDays = 16 * kWeek;
constexpr long kMostWeeks = 104;
constexpr long kMostMonths = 120;
// The most labelled dates on the axis.
constexpr long kMostTicks = 6;

double realOr(const IniDocument& doc, std::string_view key, double fallback) {
    const double* value = doc.findReal(save::kSave1, key);
    return value ? *value : fallback;
}

Day dayOfCivil(int year, int month, int day) {
    return static_cast<Day>(program::toDateTime({year, month, day, 0, 0, 0}));
}

// Months counted from year 0: 12 * year + month - 1.
long monthIndex(Day day) {
    const program::CivilDateTime c = program::toCivil(static_cast<double>(day));
    return 12L * c.year + (c.month - 1);
}

Day firstOfMonth(long index) {
    return dayOfCivil(static_cast<int>(index / 12), static_cast<int>(index % 12) + 1, 1);
}

// The first day of the period `day` lies in.
Day periodStart(Period period, Day day) {
    switch (period) {
        case Period::Day:
            return day;
        case Period::Week:
            return mondayOf(day);
        case Period::Month:
            return firstOfMonth(monthIndex(day));
        case Period::Year:
            return firstOfMonth(monthIndex(day) / 12 * 12);
    }
    return day;
}

// The first day of the period after the one starting at `start`.
Day periodEnd(Period period, Day start) {
    switch (period) {
        case Period::Day:
            return start + 1;
        case Period::Week:
            return start + kWeek;
        case Period::Month:
            return firstOfMonth(monthIndex(start) + 1);
        case Period::Year:
            return firstOfMonth(monthIndex(start) + 12);
    }
    return start + 1;
}

Period periodFor(Day first, Day last) {
    if (last - first + 1 <= kMostDays) return Period::Day;
    if ((mondayOf(last) - mondayOf(first)) / kWeek + 1 <= kMostWeeks) return Period::Week;
    if (monthIndex(last) - monthIndex(first) + 1 <= kMostMonths) return Period::Month;
    return Period::Year;
}

// A round number at or above `most`, close to it: 1, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a
// power of ten.
double roundTop(double most) {
    if (!(most > 0)) return 10;
    const double power = std::pow(10.0, std::floor(std::log10(most)));
    for (const double step : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
        if (step * power >= most) return step * power;
    }
    return 10 * power;
}

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Month starts (or year starts, or every few years) inside [from, to), the finest that gives
// at most kMostTicks of them; the first date alone when none falls inside.
std::vector<Tick> ticksFor(Day from, Day to) {
    const double length = static_cast<double>(to - from);
    const long firstMonth = monthIndex(from), lastMonth = monthIndex(to - 1);
    std::vector<Tick> ticks;
    for (const long step : {1L, 3L, 6L, 12L, 24L, 60L, 120L, 240L, 600L, 1200L, 2400L, 6000L,
                            12000L, 24000L, 60000L, 120000L}) {
        const long firstTick = (firstMonth + step - 1) / step * step;
        const long count = firstTick > lastMonth ? 0 : (lastMonth - firstTick) / step + 1;
        if (count > kMostTicks) continue;
        for (long m = firstTick; m <= lastMonth; m += step) {
            const Day day = firstOfMonth(m);
            if (day < from) continue;
            std::string label = std::to_string(m / 12);
            if (step < 12) label = std::string(kShortMonths[m % 12]) + " " + label;
            ticks.push_back({day, (day - from) / length, std::move(label)});
        }
        break;
    }
    if (ticks.empty()) {
        const program::CivilDateTime c = program::toCivil(static_cast<double>(from));
        ticks.push_back({from, 0,
                         std::to_string(c.day) + " " + kShortMonths[c.month - 1] + " " +
                             std::to_string(c.year)});
    }
    return ticks;
}

Chart chartOf(const std::vector<TrainedDate>& dates) {
    Chart chart;
    if (dates.empty()) return chart;
    chart.period = periodFor(dates.front().day, dates.back().day);
    for (const TrainedDate& d : dates) {
        // In date order, a date past the last bar's period starts the next bar.
        if (chart.bars.empty() || d.day > chart.bars.back().last) {
            const Day start = periodStart(chart.period, d.day);
            chart.bars.push_back({start, periodEnd(chart.period, start) - 1, 0, 0});
        }
        chart.bars.back().pushUps += d.pushUps;
        chart.bars.back().trainings += d.trainings;
    }
    chart.from = chart.bars.front().first;
    chart.to = chart.bars.back().last + 1;
    // A short history still gets an axis of two weeks, so one day is not one wide block.
    if (chart.period == Period::Day) chart.to = std::max(chart.to, chart.from + 2 * kWeek);
    double most = 0;
    for (const Bar& bar : chart.bars) most = std::max(most, bar.pushUps);
    chart.top = roundTop(most);
    const double length = static_cast<double>(chart.to - chart.from);
    for (Bar& bar : chart.bars) {
        bar.x0 = (bar.first - chart.from) / length;
        bar.x1 = (bar.last + 1 - chart.from) / length;
        bar.height = std::clamp(bar.pushUps / chart.top, 0.0, 1.0);
    }
    chart.ticks = ticksFor(chart.from, chart.to);
    return chart;
}

// The runs of training dates: the longest (the latest of equals) and the one that ends on the
// last date, which holds today while today is at most two days after it.
void streaksOf(const std::vector<TrainedDate>& dates, Day today, Figures& figures) {
    Streak run;
    for (const TrainedDate& d : dates) {
        if (run.length > 0 && d.day - run.last <= kStreakGap) {
            ++run.length;
            run.last = d.day;
        } else {
            run = {1, d.day, d.day};
        }
        if (run.length >= figures.longest.length) figures.longest = run;
    }
    if (run.length > 0 && today - run.last <= kStreakGap) figures.current = run;
}

Standing standingOf(const IniDocument& save, const std::vector<TrainedDate>& dates, Day today) {
    Standing s;
    s.code = realOr(save, save::kProgress, save::kProgressDefault);
    s.at = program::digitsOf(s.code);
    // Logged days in the last four weeks, today included.
    const Day since = today - (kPaceWeeks * kWeek - 1);
    int recent = 0;
    for (auto d = std::lower_bound(dates.begin(), dates.end(), since,
                                   [](const TrainedDate&date, Day day) { return date.day < day; });
         d != dates.end() && d->day <= today; ++d)
        recent += d->trainings;
    s.pace = static_cast<double>(recent) / kPaceWeeks;
    if (!s.at) return s;
    s.daysLeft = (kLastLevel - s.at->level) * kDaysPerLevel + (kDaysPerLevel - s.at->day) + 1;
    if (s.pace > 0) s.finish = today + static_cast<Day>(std::ceil(s.daysLeft * kWeek / s.pace));
    return s;
}

}  // namespace

Day dayOf(double dateTime) {
    const program::CivilDateTime c = program::toCivil(dateTime);
    return dayOfCivil(c.year, c.month, c.day);
}

int weekdayOf(Day day) {
    // Day 0 is a Saturday, 5 days after a Monday.
    return static_cast<int>(((day + 5) % kWeek + kWeek) % kWeek);
}

Day mondayOf(Day day) {
    return day - weekdayOf(day);
}

int stepOf(double pushUps) {
    int step = 1;
    for (const double start : kStepStarts) {
        if (pushUps >= start) ++step;
    }
    return step;
}

ProgressView progressView(const IniDocument& save, double now) {
    ProgressView view;
    view.today = dayOf(now);
    const double* next = save.findReal(save::kSave1, save::kNextworkout);
    view.nextWorkout = next ? dayOf(*next) : view.today;

    const std::vector<save::LoggedDay> log = save::readLog(save);
    Figures& f = view.figures;
    f.total = realOr(save, save::kTotal, save::kTotalDefault);
    f.trainingDays = log.size();

    const Day thisMonday = mondayOf(view.today);
    std::vector<TrainedDate> dated;
    dated.reserve(log.size());
    for (std::size_t ordinal = 0; ordinal < log.size(); ++ordinal) {
        const save::LoggedDay& logged = log[ordinal];
        std::optional<Day> day;
        if (const auto date = program::parseDateText(logged.date))
            day = dayOfCivil(date->year, date->month, date->day);
        if (!f.best || logged.pushUps > f.best->pushUps)
            f.best = BestDay{logged.pushUps, ordinal, day, logged.date};
        if (!day) {
            view.undated.push_back({ordinal, logged.date, logged.pushUps});
            continue;
        }
        dated.push_back({*day, logged.pushUps, 1});
        const Day monday = mondayOf(*day);
        WeekSum* week = monday == thisMonday           ? &f.thisWeek
                        : monday == thisMonday - kWeek ? &f.lastWeek
                                                       : nullptr;
        if (week) {
            week->pushUps += logged.pushUps;
            ++week->trainings;
        }
    }
    f.undated = view.undated.size();

    // One entry per date, in date order (a log merged or edited by hand may hold any order).
    std::stable_sort(dated.begin(), dated.end(),
                     [](const TrainedDate& a, const TrainedDate& b) { return a.day < b.day; });
    for (const TrainedDate& d : dated) {
        if (!view.dates.empty() && view.dates.back().day == d.day) {
            view.dates.back().pushUps += d.pushUps;
            ++view.dates.back().trainings;
        } else {
            view.dates.push_back(d);
        }
    }

    streaksOf(view.dates, view.today, f);
    view.standing = standingOf(save, view.dates, view.today);
    view.chart = chartOf(view.dates);
    if (!view.dates.empty() && view.dates.front().day < thisMonday) {
        const int weeksBack = (thisMonday - mondayOf(view.dates.front().day)) / kWeek;
        view.calendarPages = weeksBack / kCalendarWeeks + 1;
    }
    return view;
}

CalendarPage calendarPage(const ProgressView& view, int page) {
    CalendarPage out;
    out.pages = view.calendarPages;
    out.page = std::clamp(page, 0, out.pages - 1);
    const Day lastMonday = mondayOf(view.today) - kWeek * kCalendarWeeks * out.page;
    out.first = lastMonday - kWeek * (kCalendarWeeks - 1);
    out.last = lastMonday + kWeek - 1;
    out.cells.reserve(kWeek * kCalendarWeeks);
    auto trained =
        std::lower_bound(view.dates.begin(), view.dates.end(), out.first,
                         [](const TrainedDate& date, Day day) { return date.day < day; });
    for (Day day = out.first; day <= out.last; ++day) {
        CalendarCell cell;
        cell.day = day;
        if (trained != view.dates.end() && trained->day == day) {
            cell.pushUps = trained->pushUps;
            cell.trainings = trained->trainings;
            cell.step = stepOf(cell.pushUps);
            ++trained;
        }
        cell.today = day == view.today;
        cell.next = day == view.nextWorkout;
        cell.future = day > view.today;
        out.cells.push_back(cell);
        const program::CivilDateTime c = program::toCivil(static_cast<double>(day));
        if (c.day == 1)
            out.months.push_back({(day - out.first) / kWeek, kShortMonths[c.month - 1]});
    }
    return out;
}

}  // namespace vantor::progress
