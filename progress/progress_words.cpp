/*
 * Puts the numbers and dates of a progress view into English. Small helpers word a count, a date,
 * a week and a span of dates, and the functions after them join these into the texts for figures,
 * standing, calendar, chart and undated days. All of them read values already computed for the
 * view or the calendar page and keep no state, so they can be called in any order.
 */
#include "progress/progress_words.hpp"

#include <cmath>
#include <cstddef>

#include "app/screen.hpp"
#include "program/datetime.hpp"
#include "save/save_file.hpp"

namespace vantor::progress {

namespace {

// Indexed from 0 while a civil month counts from 1, hence the month - 1 at each use.
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
// In the order of weekdayOf, 0 for Monday, which is also the order of the rows in a calendar
// column.
const char* const kWeekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday"};
// Indexed by difficulty - 1, which stays in range because digitsOf yields digits for valid codes
// only.
const char* const kDifficulties[] = {"Easy", "Normal", "Hard"};

// The most characters of a date text that an undated day's words quote.
constexpr std::size_t kQuotedChars = 40;

program::CivilDateTime civilOf(Day day) {
    return program::toCivil(static_cast<double>(day));
}

std::string monthYear(Day day) {
    const program::CivilDateTime c = civilOf(day);
    return std::string(kMonths[c.month - 1]) + " " + std::to_string(c.year);
}

std::string pushUps(double n) {
    return countText(n, "push-up", "push-ups");
}

std::string trainingDays(double n) {
    return countText(n, "training day", "training days");
}

// Decides by the trainings, not the push-ups, so a week with a logged day of 0 push-ups still
// counts as trained.
std::string weekWords(const WeekSum& week) {
    if (week.trainings == 0) return "no training";
    return pushUps(week.pushUps) + " in " + trainingDays(week.trainings);
}

// "on 1 March 2025" for a run of one date; "from 1 to 22 March 2025", "from 28 February to
// 2 March 2025", "from 30 December 2024 to 2 January 2025".
std::string spanWords(Day first, Day last) {
    if (first == last) return "on " + dateWords(first);
    const program::CivilDateTime a = civilOf(first), b = civilOf(last);
    std::string from = std::to_string(a.day);
    // The first date leaves out what it shares with the last. The year is compared as well as the
    // month: 1 March 2024 to 5 March 2025 has equal months but still needs "March 2024" in front.
    if (a.month != b.month || a.year != b.year) from += std::string(" ") + kMonths[a.month - 1];
    if (a.year != b.year) from += " " + std::to_string(a.year);
    return "from " + from + " to " + dateWords(last);
}

std::string streakWords(const Streak& streak) {
    if (streak.length == 0) return "none";
    return trainingDays(streak.length) + ", " + spanWords(streak.first, streak.last);
}

// Up to kQuotedChars characters of `text` in double quotes, a control character as a blank and
// a cut text ending in "...".
std::string quotedDate(std::string_view text) {
    // The limit counts UTF-8 characters, not bytes, so a cut never splits one: 40 two-byte
    // characters keep all their 80 bytes. The cut is made when a 41st character starts, so a text
    // of exactly 40 is quoted whole.
    std::string out = "\"";
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool starts = (c & 0xc0) != 0x80;  // a byte that starts a character
        if (starts && chars == kQuotedChars) {
            out += "\xe2\x80\xa6";  // "…"
            break;
        }
        if (starts) ++chars;
        // Blanks for control characters keep a stored line break or tab out of the sentence.
        out += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
    }
    return out + "\"";
}

}  // namespace

std::string dateWords(Day day) {
    const program::CivilDateTime c = civilOf(day);
    return std::to_string(c.day) + " " + kMonths[c.month - 1] + " " + std::to_string(c.year);
}

std::string weekdayDateWords(Day day) {
    return std::string(kWeekdays[weekdayOf(day)]) + " " + dateWords(day);
}

std::vector<Figure> figureWords(const ProgressView& view) {
    const Figures& f = view.figures;
    std::vector<Figure> out = {
        {"Push-ups in all", numberText(f.total)},
        {"Training days", numberText(static_cast<double>(f.trainingDays))},
        {"This week", weekWords(f.thisWeek)},
        {"Last week", weekWords(f.lastWeek)},
    };
    std::string best = "none yet";
    // An undated best day has no date to name, so it is named by its place in the log. Ordinals
    // count from 0, so ordinal 0 reads as training day 1.
    if (f.best) {
        best =
            pushUps(f.best->pushUps) + ", " +
            (f.best->day ? "on " + dateWords(*f.best->day)
                         : "training day " + numberText(static_cast<double>(f.best->ordinal + 1)) +
                               " (no date)");
    }
    out.push_back({"Best day", best});
    out.push_back({"Streak now", streakWords(f.current)});
    out.push_back({"Longest streak", streakWords(f.longest)});
    // This figure appears only when there are undated days, so the list has seven or eight entries
    // and callers can't rely on a fixed length.
    if (f.undated > 0)
        out.push_back({"Without a date", trainingDays(static_cast<double>(f.undated))});
    return out;
}

std::vector<std::string> standingWords(const Standing& s) {
    // Must come first: without digits there is no level to name, and daysLeft is 0 without meaning
    // that the program is finished.
    if (!s.at) {
        return {"Your progress code " + numberText(s.code) + " is none of the program's days.",
                "Choose your level and difficulty in the settings."};
    }
    std::vector<std::string> out = {
        "Level " + std::to_string(s.at->level) + ", day " + std::to_string(s.at->day) + " of 3, " +
            kDifficulties[s.at->difficulty - 1],
        trainingDays(s.daysLeft) + " left to the end of the program",
    };
    // With a valid code, finish is missing only when the pace is 0, which is why the other branch
    // can speak of no training. The pace is a count over 4, such as 13 / 4 = 3.25, so rounding to
    // two decimals agrees with the pace behind the date.
    if (s.finish) {
        // The pace with at most two decimals: 3.25, 0.5, 2.
        const double pace = std::round(s.pace * 100) / 100;
        out.push_back("At your pace of " + numberText(pace) + " a week, about " +
                      dateWords(*s.finish));
    } else {
        out.push_back("No training in the last four weeks to tell your pace");
    }
    return out;
}

std::string cellWords(const CalendarCell& cell) {
    std::string out = weekdayDateWords(cell.day) + ": ";
    // Trainings are checked before the future flag, so a day logged with a date after today shows
    // its push-ups and not "to come".
    if (cell.trainings > 0) {
        out += pushUps(cell.pushUps);
        if (cell.trainings > 1) out += " in " + trainingDays(cell.trainings);
    } else {
        out += cell.future ? "to come" : "no training";
    }
    if (cell.today) out += ", today";
    if (cell.next) out += ", next training day";
    return out;
}

// Words one column of the page as a single sentence, trained days first and then the marks for
// today and the next training day. Column 2 reads cells 14 to 20, and its Monday is page.first +
// 14.
std::string weekWords(const CalendarPage& page, int week) {
    std::string trained, marks;
    for (int d = 0; d < 7; ++d) {
        const std::size_t at = static_cast<std::size_t>(week) * 7 + static_cast<std::size_t>(d);
        // Ends the loop for a column past the page's cells, which then reads as a week without
        // training.
        if (at >= page.cells.size()) break;
        const CalendarCell& c = page.cells[at];
        if (c.trainings > 0) {
            if (!trained.empty()) trained += ", ";
            trained += std::string(kWeekdays[d]) + " " + pushUps(c.pushUps);
            if (c.trainings > 1) trained += " in " + trainingDays(c.trainings);
        }
        if (c.today) marks += std::string("; today is ") + kWeekdays[d];
        if (c.next) marks += std::string("; next training day ") + kWeekdays[d];
    }
    return "Week of " + dateWords(page.first + week * 7) + ": " +
           (trained.empty() ? std::string("no training") : trained) + marks;
}

std::string pageWords(const CalendarPage& page) {
    // Cutting five characters is right only because a page covers 16 weeks, so its first and last
    // dates differ. For a single date spanWords starts with "on " and the cut would eat into the
    // date.
    return spanWords(page.first, page.last).substr(5);  // without "from "
}

std::vector<std::string> rowLabels() {
    // The blanks keep seven entries, one for each row from Monday down, so a label's index is its
    // weekday.
    return {"Mon", "", "Wed", "", "Fri", "", "Sun"};
}

std::vector<std::string> legendWords() {
    std::vector<std::string> out = {"No training",
                                    "Under " + numberText(kStepStarts[0]) + " push-ups"};
    // Each middle step ends one below the start of the next: the starts 30, 60 and 100 give "30 to
    // 59" and "60 to 99". With the two entries above and the one below, the list runs in step
    // order from 0 to 4.
    for (std::size_t i = 0; i + 1 < std::size(kStepStarts); ++i) {
        out.push_back(numberText(kStepStarts[i]) + " to " + numberText(kStepStarts[i + 1] - 1));
    }
    out.push_back(numberText(kStepStarts[std::size(kStepStarts) - 1]) + " or more");
    return out;
}

std::string barWords(Period period, const Bar& bar) {
    std::string when;
    switch (period) {
        case Period::Day:
            when = weekdayDateWords(bar.first);
            break;
        case Period::Week:
            when = "Week of " + dateWords(bar.first);
            break;
        case Period::Month:
            when = monthYear(bar.first);
            break;
        case Period::Year:
            when = std::to_string(civilOf(bar.first).year);
            break;
    }
    std::string out = when + ": " + pushUps(bar.pushUps);
    // A day's bar usually stands for one training, so its count is given only from two up; the
    // longer periods always give it.
    if (period != Period::Day || bar.trainings > 1) out += " in " + trainingDays(bar.trainings);
    return out;
}

std::string chartWords(const Chart& chart) {
    if (chart.bars.empty()) return "No training yet";
    // Indexed by the value of Period, so the order here must follow the enum.
    static const char* const kPer[] = {"training day", "week", "month", "year"};
    // The span is taken from the bars and not from the chart's axis, which is stretched to two
    // weeks for a short history.
    return std::string("Push-ups per ") + kPer[static_cast<int>(chart.period)] + ", " +
           spanWords(chart.bars.front().first, chart.bars.back().last);
}

std::string undatedWords(const UndatedDay& day) {
    std::string out = "Training day " + numberText(static_cast<double>(day.ordinal + 1)) + ": " +
                      pushUps(day.pushUps);
    // The default text means that no date was stored; any other text is quoted, so the person can
    // see what failed to read as a date.
    if (day.date == save::kDateDefault) return out + ", no date";
    return out + ", its date reads " + quotedDate(day.date);
}

std::vector<std::string> undatedList(const ProgressView& view) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < view.undated.size() && i < kUndatedListed; ++i)
        out.push_back(undatedWords(view.undated[i]));
    // The comparison also keeps the unsigned subtraction below from wrapping when the list is
    // short.
    if (view.undated.size() > kUndatedListed) {
        out.push_back("and " +
                      trainingDays(static_cast<double>(view.undated.size() - kUndatedListed)) +
                      " more without a date (the CSV export lists them all)");
    }
    return out;
}

}  // namespace vantor::progress
