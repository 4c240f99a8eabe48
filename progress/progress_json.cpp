/*
 * Flattens a progress view into one JSON object. It picks a calendar page, builds the arrays of
 * figures, cells, months, bars and ticks in the order the view holds them, then moves them into
 * the result beside the headings. The words for each entry come from the wording functions, so a
 * change of text is made there and not here.
 */
#include "progress/progress_json.hpp"

#include "app/screen.hpp"
#include "progress/progress_words.hpp"

namespace vantor::progress {

json::Json progressJson(const ProgressView& view, int pageIndex) {
    json::Json figures = json::Json::array();
    for (const Figure& f : figureWords(view))
        figures.push_back({{"label", f.label}, {"value", f.value}});

    // calendarPage clamps the index, so "page" below can differ from the one asked for: with 3
    // pages, asking for 20 gives page 2.
    const CalendarPage page = calendarPage(view, pageIndex);
    json::Json cells = json::Json::array();
    // The cells are one flat list, a column of seven after another: entry 15 is column 2, Tuesday.
    for (const CalendarCell& c : page.cells) {
        cells.push_back({{"step", c.step},
                         {"today", c.today},
                         {"next", c.next},
                         {"future", c.future},
                         {"words", cellWords(c)}});
    }
    json::Json months = json::Json::array();
    for (const MonthLabel& m : page.months)
        months.push_back({{"week", m.week}, {"label", m.label}});

    const Chart& chart = view.chart;
    json::Json bars = json::Json::array();
    // x0, x1 and height are fractions of the axis and of the scale's top, not pixels. barWords
    // needs the chart's period because a bar doesn't carry it.
    for (const Bar& b : chart.bars) {
        bars.push_back({{"x0", b.x0},
                        {"x1", b.x1},
                        {"height", b.height},
                        {"words", barWords(chart.period, b)}});
    }
    json::Json ticks = json::Json::array();
    for (const Tick& t : chart.ticks) ticks.push_back({{"x", t.x}, {"label", t.label}});

    // The arrays are moved from here, so they must be complete by now and not read afterwards.
    return {{"title", kTitle},
            {"words",
             {{"figures", kFiguresHeading},
              {"standing", kStandingHeading},
              {"calendar", kCalendarHeading},
              {"chart", kChartHeading},
              {"undated", kUndatedHeading},
              {"earlier", kEarlier},
              {"later", kLater},
              {"close", kClose},
              {"today", kTodayMark},
              {"next", kNextMark}}},
            {"figures", std::move(figures)},
            {"standing", standingWords(view.standing)},
            {"legend", legendWords()},
            {"calendar",
             {{"page", page.page},
              {"pages", page.pages},
              {"words", pageWords(page)},
              {"weeks", kCalendarWeeks},
              {"rows", rowLabels()},
              {"months", std::move(months)},
              {"cells", std::move(cells)}}},
            {"chart",
             {{"words", chartWords(chart)},
              {"top", chart.top},
              {"topLabel", numberText(chart.top)},
              {"bars", std::move(bars)},
              {"ticks", std::move(ticks)}}},
            {"undated", undatedList(view)}};
}

}  // namespace vantor::progress
