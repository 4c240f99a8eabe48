/*
 * Draws the training progress card and answers its presses and keys. Each layout runs one builder
 * down the card from figures to calendar, chart and undated records, and yields two lists in the
 * same coordinates: things to paint and parts for the keyboard and the screen reader. Those
 * coordinates start at the top of the scrolling area, and the scroll offset is applied afterwards,
 * both when painting and when reporting parts. Presses are tested against a fresh layout, so they
 * follow the current page and scroll even before the next frame. The renderer remembered from the
 * last draw supplies the font measures for that; until there is one, sizes are estimated.
 */
#include "platform/sdl/sdl_progress.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/screen.hpp"
#include "platform/sdl/sdl_overlay_look.hpp"
#include "progress/progress_words.hpp"

namespace vantor::sdl {

namespace {

using progress::CalendarCell;
using progress::CalendarPage;
using progress::ProgressView;
using Kind = OverlayPart::Kind;

// [SECTION] Look: the browser's light look, in the window's units

constexpr SDL_Color rgb(unsigned hex, Uint8 alpha = 255) {
    // Each cast keeps the low eight bits, so no masks are needed: 0x1d2b4f >> 8 is 0x1d2b, which
    // becomes 0x2b.
    return {static_cast<Uint8>(hex >> 16), static_cast<Uint8>(hex >> 8), static_cast<Uint8>(hex),
            alpha};
}
constexpr SDL_Color kText = rgb(0x1d2b4f);
constexpr SDL_Color kSoft = rgb(0x4a5670);  // 7:1 on the card
constexpr SDL_Color kLine = rgb(0x9fb0cc);
// The squares' steps, no training first; a trained square is edged in kEdge (3:1 or more on
// the card), so even the lightest step stands out.
constexpr SDL_Color kSteps[] = {rgb(0xe3e8f0), rgb(0x8fb3e8), rgb(0x4f86d6), rgb(0x2a5cad),
                                rgb(0x163872)};
constexpr SDL_Color kEdge = rgb(0x2a5cad);
constexpr SDL_Color kToday = rgb(0x1d2b4f);
constexpr SDL_Color kTodayInner = rgb(0xffffff);
constexpr SDL_Color kNext = rgb(0xc2410c);
constexpr SDL_Color kBar = rgb(0x2a5cad);

const TextStyle kTitleStyle{true, 30, kText};
const TextStyle kHeadingStyle{true, 23, kText};
const TextStyle kBodyStyle{false, 20, kText};
const TextStyle kLabelStyle{false, 20, kSoft};
const TextStyle kValueStyle{true, 20, kText};
const TextStyle kSmallStyle{false, 16, kSoft};
const TextStyle kLegendStyle{false, 17, kText};

// The card and the part of it that scrolls, in screen units.
constexpr Box kCard{16, 16, 608, 1104};
constexpr double kLeft = 40;    // where texts start
constexpr double kRight = 600;  // where they end
constexpr double kViewTop = 100;
constexpr double kViewBottom = 1104;
constexpr Box kCloseBox{476, 30, 124, 56};
constexpr double kValueX = 232;  // the figures' values
constexpr double kCell = 26;     // a calendar square and the gap after it
constexpr double kCellGap = 5;
constexpr double kGridX = 104;
constexpr double kChartX = 96;
constexpr double kChartH = 170;
constexpr double kButtonH = 56;
constexpr double kScrollStep = 60;

// One thing drawn in the part that scrolls, at y from the top of that part.
struct Item {
    // Items are built with positional braces in Builder, so the order of these members matters
    // there.
    enum class What { Text, Fill, Frame, Dashed, Button };
    What what = What::Text;
    Box box;  // for a text: x, the middle of its line at y, w its width
    TextStyle style{};
    std::string text;
    SDL_Color colour{};
    double width = 0;  // a frame's band
    bool acts = true;  // a button: whether it acts now
};

// The whole card laid out from the top of its scrolling part, with its parts in reading order
// (their boxes in the same coordinates).
struct Layout {
    // Painted in this order, so a later item covers an earlier one; square() relies on it.
    std::vector<Item> items;
    std::vector<OverlayPart> parts;
    double height = 0;
};

// Lays the card out with `r`'s fonts; with none (before the card was ever drawn), with every
// text on one line of an estimated height, which places the parts in the same order.
class Builder {
  public:
    // Holds on to both arguments: `out` must outlive the builder, and `r` may be null.
    Builder(SdlRenderer* r, Layout& out) : r_(r), out_(out) {}
    double y = 0;

    // Lines of `text` wrapped to [x, right], the first line's top at y; the y below them.
    double lines(const TextStyle& style, double x, double right, std::string_view text,
                 std::optional<Kind> part = Kind::Text) {
        // this-> is needed because the local variable hides the method of the same name within its
        // own initialiser.
        const double skip = this->skip(style);
        const std::vector<std::string> wrapped =
            r_ ? r_->wrap(style, text, right - x) : std::vector<std::string>{std::string(text)};
        double at = y;
        for (const std::string& line : wrapped) {
            // A text item's y is the middle of its line, hence the half skip. With y = 100 and a
            // skip of 24, two lines have their middles at 112 and 136, and 148 is returned.
            out_.items.push_back(
                {Item::What::Text, {x, at + skip / 2, right - x, skip}, style, line});
            at += skip;
        }
        // The whole text becomes one part however many lines it wraps to. Callers pass nullopt
        // when they add a part of their own for the same words, which would otherwise be met
        // twice. y itself is left alone, so two columns can start at the same height.
        if (part) add(*part, std::string(text), {x, y, right - x, at - y});
        return at;
    }
    void heading(std::string_view text) {
        y = lines(kHeadingStyle, kLeft, kRight, text, Kind::Heading) + 6;
    }
    void fill(const Box& b, SDL_Color colour) {
        out_.items.push_back({Item::What::Fill, b, {}, {}, colour});
    }
    void frame(const Box& b, double width, SDL_Color colour, bool dashed = false) {
        out_.items.push_back(
            {dashed ? Item::What::Dashed : Item::What::Frame, b, {}, {}, colour, width});
    }
    void text(const TextStyle& style, double x, double middle, std::string text) {
        // Braced initialisers are evaluated left to right, so the width is measured before the
        // text is moved away. No part is added: the caller adds one where the words matter to a
        // screen reader.
        out_.items.push_back(
            {Item::What::Text, {x, middle, width(style, text), 0}, style, std::move(text)});
    }
    // Adds the drawn button and its part with the same box and the same `acts`, so what is shown
    // and what can be pressed agree. The id is what press() compares.
    void button(const Box& b, std::string_view name, std::string_view id, bool acts) {
        Item item{Item::What::Button, b, {}, std::string(name)};
        item.acts = acts;
        out_.items.push_back(std::move(item));
        OverlayPart p{Kind::Button, std::string(name), b, acts};
        p.id = std::string(id);
        out_.parts.push_back(std::move(p));
    }
    void add(Kind kind, std::string name, const Box& b, std::string description = {}) {
        OverlayPart p{kind, std::move(name), b};
        p.description = std::move(description);
        out_.parts.push_back(std::move(p));
    }
    double width(const TextStyle& style, std::string_view text) {
        // Zero without fonts, so legend entries may share lines they would not fit on; the order
        // of the parts stays the same.
        return r_ ? r_->textWidth(style, text) : 0;
    }
    double skip(const TextStyle& style) {
        // The estimate without fonts is 1.2 times the size, rounded up: size 16 gives 20.
        return r_ ? r_->lineSkip(style) : std::ceil(style.size * 1.2);
    }

  private:
    SdlRenderer* r_;
    Layout& out_;
};

// A calendar square as the browser draws it: its step, its edge, today's ring, the next
// training day's dashed outline, a day to come paler.
void square(Builder& b, const Box& at, const CalendarCell& cell) {
    // The clamp keeps the index inside the colour table, which needs one entry more than
    // progress::kSteps, as step 0 has a colour too.
    SDL_Color colour = kSteps[std::clamp(cell.step, 0, progress::kSteps)];
    if (cell.future) colour.a = 115;
    if (cell.step > 0) {
        // The edge is the full square in kEdge with a smaller one painted over it: of 26 units, 23
        // remain for the step's colour.
        b.fill(at, kEdge);
        b.fill({at.x + 1.5, at.y + 1.5, at.w - 3, at.h - 3}, colour);
    } else {
        b.fill(at, colour);
    }
    // The outline reaches 3 units out into the 5 unit gap, so neighbouring squares painted later
    // do not cover it.
    if (cell.next) b.frame({at.x - 3, at.y - 3, at.w + 6, at.h + 6}, 2, kNext, true);
    if (cell.today) {
        // Two rings that meet: the dark one covers 1 to 4 units in from the edge and the white one
        // the next 1.5, so today stands out on both light and dark steps. They come after the
        // fill, which would hide them.
        b.frame({at.x + 1, at.y + 1, at.w - 2, at.h - 2}, 3, kToday);
        b.frame({at.x + 4, at.y + 4, at.w - 8, at.h - 8}, 1.5, kTodayInner);
    }
}

void figures(Builder& b, const ProgressView& view) {
    b.heading(progress::kFiguresHeading);
    for (const progress::Figure& f : progress::figureWords(view)) {
        const double top = b.y;
        // Label and value start at the same height and wrap in their own columns; the taller one
        // decides where the next row starts. They are joined into a single part, so a figure is
        // read together with its name.
        const double labelEnd = b.lines(kLabelStyle, kLeft, kValueX - 12, f.label, std::nullopt);
        const double valueEnd = b.lines(kValueStyle, kValueX, kRight, f.value, std::nullopt);
        b.add(Kind::Text, f.label + ": " + f.value,
              {kLeft, top, kRight - kLeft, std::max(labelEnd, valueEnd) - top});
        b.y = std::max(labelEnd, valueEnd) + 4;
    }
    b.y += 14;
    b.heading(progress::kStandingHeading);
    for (const std::string& line : progress::standingWords(view.standing)) {
        // The bullet is centred on the first line of its text and is no part of its own; the line
        // below adds the words.
        b.text(kBodyStyle, kLeft, b.y + b.skip(kBodyStyle) / 2, "\xe2\x80\xa2");  // "•"
        b.y = b.lines(kBodyStyle, kLeft + 20, kRight, line) + 2;
    }
    b.y += 14;
}

void calendar(Builder& b, const CalendarPage& page) {
    b.heading(progress::kCalendarHeading);
    b.y = b.lines(kBodyStyle, kLeft, kRight, progress::pageWords(page)) + 8;
    const double labelMiddle = b.y + b.skip(kSmallStyle) / 2;
    // A label stands over the column of its week, 31 units apart: week 3 is at 104 + 93 = 197.
    for (const progress::MonthLabel& m : page.months)
        b.text(kSmallStyle, kGridX + m.week * (kCell + kCellGap), labelMiddle, m.label);
    const double gridTop = b.y + b.skip(kSmallStyle) + 4;
    const std::vector<std::string> rows = progress::rowLabels();
    for (std::size_t d = 0; d < rows.size(); ++d) {
        // A row without a label still keeps its place, because d counts it.
        if (!rows[d].empty())
            b.text(kSmallStyle, kLeft, gridTop + d * (kCell + kCellGap) + kCell / 2, rows[d]);
    }
    for (std::size_t i = 0; i < page.cells.size(); ++i) {
        // Cells run down each column of seven days and then on to the next week: cell 9 is in
        // column 1, row 2, at x = 135 and 62 below the grid's top.
        const double x = kGridX + static_cast<double>(i / 7) * (kCell + kCellGap);
        const double y = gridTop + static_cast<double>(i % 7) * (kCell + kCellGap);
        square(b, {x, y, kCell, kCell}, page.cells[i]);
    }
    const double gridBottom = gridTop + 7 * (kCell + kCellGap);
    b.add(Kind::Picture, "Calendar, " + progress::pageWords(page),
          {kGridX, gridTop, progress::kCalendarWeeks * (kCell + kCellGap), gridBottom - gridTop});
    for (int w = 0; w < progress::kCalendarWeeks; ++w) {
        // One part for each week's column rather than for each day, after the picture part that
        // covers the grid.
        b.add(Kind::Text, progress::weekWords(page, w),
              {kGridX + w * (kCell + kCellGap), gridTop, kCell, gridBottom - gridTop});
    }
    b.y = gridBottom + 8;

    // The legend: a key and its words each, flowing over as many lines as they need.
    std::vector<std::string> words = progress::legendWords();
    words.emplace_back(progress::kTodayMark);
    words.emplace_back(progress::kNextMark);
    // At least 28 high, so that an 18 unit key with its dashed outline (24 in all) does not touch
    // the line below.
    const double line = std::max(b.skip(kLegendStyle), 28.0);
    double x = kLeft;
    const double legendTop = b.y;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double w = 18 + 8 + b.width(kLegendStyle, words[i]);
        // The second test keeps an entry wider than the card from leaving an empty line before it.
        // At x = 480 an entry of 150 would end at 630, past 600, and so starts a new line.
        if (x + w > kRight && x > kLeft) {
            x = kLeft;
            b.y += line;
        }
        const Box key{x, b.y + (line - 18) / 2, 18, 18};
        CalendarCell sample;
        // The step words come first, from step 0 up to progress::kSteps; legendWords() has to
        // return exactly that many for keys and words to match. The two marks added above follow,
        // told apart by their text.
        if (i < static_cast<std::size_t>(progress::kSteps) + 1) {
            sample.step = static_cast<int>(i);
        } else {
            sample.today = words[i] == progress::kTodayMark;
            sample.next = !sample.today;
        }
        square(b, key, sample);
        b.text(kLegendStyle, x + 26, b.y + line / 2, words[i]);
        x += w + 18;
    }
    // The loop moves down only when it wraps, so the last line is added here.
    b.y += line;
    std::string legend;
    for (const std::string& w : words) legend += (legend.empty() ? "" : ", ") + w;
    b.add(Kind::Text, "Legend: " + legend, {kLeft, legendTop, kRight - kLeft, b.y - legendTop});
    b.y += 10;
    // Page 0 is the latest and higher numbers lie further back. With 3 pages, Earlier is greyed on
    // page 2 and Later on page 0.
    b.button({kLeft, b.y, 250, kButtonH}, progress::kEarlier, ProgressOverlay::kEarlier,
             page.page + 1 < page.pages);
    b.button({kRight - 250, b.y, 250, kButtonH}, progress::kLater, ProgressOverlay::kLater,
             page.page > 0);
    b.y += kButtonH + 20;
}

void chart(Builder& b, const progress::Chart& c) {
    b.heading(progress::kChartHeading);
    const std::string words = progress::chartWords(c);
    // No part here, since the picture part below carries the same words.
    b.y = b.lines(kBodyStyle, kLeft, kRight, words, std::nullopt) + 10;
    const Box plot{kChartX, b.y, kRight - kChartX, kChartH};
    b.add(Kind::Picture, std::string(progress::kChartHeading) + ", " + words, plot);
    // The scale's top (dotted) and the date axis.
    for (double x = plot.x; x < plot.x + plot.w; x += 8) b.fill({x, plot.y, 3, 1}, kLine);
    b.fill({plot.x, plot.y + plot.h - 1.5, plot.w, 1.5}, kSoft);
    if (!c.bars.empty()) {
        const std::string top = numberText(c.top);
        // Scale numbers end 8 units left of the plot, so they are placed by their width.
        b.text(kSmallStyle, plot.x - 8 - b.width(kSmallStyle, top), plot.y, top);
        b.text(kSmallStyle, plot.x - 8 - b.width(kSmallStyle, "0"), plot.y + plot.h, "0");
    }
    for (const progress::Bar& bar : c.bars) {
        // Heights and x positions are fractions of the plot. A bar from 0.25 to 0.5 has a slot of
        // 126 units in the 504 wide plot; it starts at 96 + 126 = 222 and fills 80% of the slot,
        // 100.8. The minimum of 1 keeps very small bars visible.
        const double h = std::max(1.0, bar.height * plot.h);
        const double w = std::max(1.0, (bar.x1 - bar.x0) * plot.w * 0.8);
        b.fill({plot.x + bar.x0 * plot.w, plot.y + plot.h - h, w, h}, kBar);
        // The part spans the plot's full height, so even a tiny bar has a box of useful size.
        b.add(Kind::Text, progress::barWords(c.period, bar),
              {plot.x + bar.x0 * plot.w, plot.y, w, plot.h});
    }
    const double labels = plot.y + plot.h + 8 + b.skip(kSmallStyle) / 2;
    for (const progress::Tick& t : c.ticks) {
        const double x = plot.x + t.x * plot.w;
        b.fill({x - 0.75, plot.y + plot.h, 1.5, 6}, kSoft);
        const double w = b.width(kSmallStyle, t.label);
        // Centred under its tick, but kept between the card's text edges: at the right end (x =
        // 600) a label 50 wide starts at 550 instead of 575.
        b.text(kSmallStyle, std::clamp(x - w / 2, kLeft, kRight - w), labels, t.label);
    }
    b.y = plot.y + plot.h + 8 + b.skip(kSmallStyle) + 20;
}

void undated(Builder& b, const ProgressView& view) {
    const std::vector<std::string> list = progress::undatedList(view);
    // With nothing undated the heading is left out too, and the card ends after the chart.
    if (list.empty()) return;
    b.heading(progress::kUndatedHeading);
    for (const std::string& line : list) {
        b.text(kBodyStyle, kLeft, b.y + b.skip(kBodyStyle) / 2, "\xe2\x80\xa2");
        b.y = b.lines(kBodyStyle, kLeft + 20, kRight, line) + 2;
    }
    b.y += 10;
}

// The band lies inside the box. The sides leave out the top and bottom bands, so no corner is
// painted twice.
void frameAt(SdlRenderer& r, const Box& b, double width, SDL_Color colour) {
    r.fill(b.x, b.y, b.w, width, colour);
    r.fill(b.x, b.y + b.h - width, b.w, width, colour);
    r.fill(b.x, b.y + width, width, b.h - 2 * width, colour);
    r.fill(b.x + b.w - width, b.y + width, width, b.h - 2 * width, colour);
}

// A frame of dashes 4 long with gaps of 3.
void dashedAt(SdlRenderer& r, const Box& b, double width, SDL_Color colour) {
    for (double x = b.x; x < b.x + b.w; x += 7) {
        // The last dash is cut at the box's edge: on a 24 wide box the dashes start at 0, 7, 14
        // and 21, and the last is 3 long.
        const double w = std::min(4.0, b.x + b.w - x);
        r.fill(x, b.y, w, width, colour);
        r.fill(x, b.y + b.h - width, w, width, colour);
    }
    for (double y = b.y + width; y < b.y + b.h - width; y += 7) {
        const double h = std::min(4.0, b.y + b.h - width - y);
        r.fill(b.x, y, width, h, colour);
        r.fill(b.x + b.w - width, y, width, h, colour);
    }
}

void paint(SdlRenderer& r, const Item& item, double dy) {
    Box b = item.box;
    b.y += dy;
    switch (item.what) {
        case Item::What::Text:
            r.styledText(item.style, b.x, b.y, Align::Left, item.text);
            break;
        case Item::What::Fill:
            r.fill(b.x, b.y, b.w, b.h, item.colour);
            break;
        case Item::What::Frame:
            frameAt(r, b, item.width, item.colour);
            break;
        case Item::What::Dashed:
            dashedAt(r, b, item.width, item.colour);
            break;
        case Item::What::Button:
            look::button(r, b, item.text, item.acts ? look::kSecondary : look::kDisabled, 22);
            break;
    }
}

// The card's scrolling part laid out from its top, its calendar on page `pageIndex`, measured
// with `r`'s fonts (none: estimated).
Layout layoutOf(SdlRenderer* r, const ProgressView& view, int pageIndex) {
    const CalendarPage page = progress::calendarPage(view, pageIndex);
    Layout out;
    Builder b(r, out);
    // The order of these calls is both the order down the card and the reading order; each section
    // starts at the y the one before left behind.
    figures(b, view);
    calendar(b, page);
    chart(b, view.chart);
    undated(b, view);
    out.height = b.y;
    return out;
}

}  // namespace

// The function is kept and called again for each draw, parts list and page turn, so the card
// follows data that changes while it is open.
ProgressOverlay::ProgressOverlay(ViewFn view) : view_(std::move(view)) {}

std::string_view ProgressOverlay::title() const {
    return progress::kTitle;
}

void ProgressOverlay::draw(SdlRenderer& r) {
    // Kept so that parts() and press() measure with the same fonts as the drawing; the renderer
    // must therefore still exist whenever they are called.
    measured_ = &r;
    const ProgressView& view = view_();
    const CalendarPage page = progress::calendarPage(view, page_);
    // Takes the page number that calendarPage() reports back before the layout uses it.
    page_ = page.page;
    pages_ = page.pages;
    const Layout laid = layoutOf(&r, view, page_);

    // The focus moved to a part out of sight: scrolled so that it shows whole.
    const double viewH = kViewBottom - kViewTop;
    // The view is 1004 high, so a layout of 1300 can scroll by 296 and one that fits by 0.
    mostScroll_ = std::max(0.0, laid.height - viewH);
    for (const OverlayPart& p : laid.parts) {
        // Scrolls only when the focus has changed since the last draw; otherwise each frame would
        // pull the card back to the focused part and undo the wheel.
        if (!p.focusable() || p.key() != focused() || focused() == followed_) continue;
        if (p.box.y < scroll_) scroll_ = p.box.y - 10;
        // For example, a button at 1200 and 56 high, seen from scroll 0, gives 1256 - 1004 + 10 =
        // 262, which leaves 10 units below it.
        if (p.box.y + p.box.h > scroll_ + viewH) scroll_ = p.box.y + p.box.h - viewH + 10;
    }
    followed_ = focused();
    // Needed after the steps above, whose margin of 10 can overshoot either end, and also when the
    // content has become shorter.
    scroll_ = std::clamp(scroll_, 0.0, mostScroll_);
    const double dy = kViewTop - scroll_;

    look::dim(r);
    look::card(r, kCard);
    r.styledText(kTitleStyle, kLeft, kCloseBox.cy(), Align::Left, progress::kTitle);
    look::button(r, kCloseBox, progress::kClose, look::kSecondary, 22);
    // Set after the title and close button, which do not scroll, so that rows halfway out of view
    // are cut at the view's edges.
    r.clip(SDL_Rect{static_cast<int>(kCard.x), static_cast<int>(kViewTop),
                    static_cast<int>(kCard.w), static_cast<int>(viewH)});
    for (const Item& item : laid.items) {
        // The 40 units of slack are there because a text's y is its middle, so its box does not
        // tell where the glyphs start.
        if (item.box.y + item.box.h + dy < kViewTop - 40 || item.box.y + dy > kViewBottom + 40)
            continue;
        paint(r, item, dy);
    }
    // Released before the edge lines and before anything drawn after the card, such as the queue's
    // focus ring.
    r.clip(std::nullopt);
    // A thin line at the top or bottom edge shows that there is more in that direction.
    if (scroll_ > 0) r.fill(kCard.x + 2, kViewTop, kCard.w - 4, 1.5, kLine);
    if (scroll_ < mostScroll_) r.fill(kCard.x + 2, kViewBottom - 1.5, kCard.w - 4, 1.5, kLine);
}

std::vector<OverlayPart> ProgressOverlay::parts() const {
    // The close button first, as the card's top holds it; then the parts where they show now,
    // for the page and the scroll as they are (not as the last draw left them).
    OverlayPart close{Kind::Button, std::string(progress::kClose), kCloseBox};
    close.id = std::string(kClose);
    std::vector<OverlayPart> out{std::move(close)};
    // Before the first draw measured_ is null and the boxes are estimates, but the parts and their
    // order are already right.
    Layout laid = layoutOf(measured_, view_(), page_);
    const double dy = kViewTop - scroll_;
    for (OverlayPart& p : laid.parts) {
        p.box.y += dy;
        out.push_back(std::move(p));
    }
    return out;
}

bool ProgressOverlay::press(double x, double y) {
    if (kCloseBox.contains(x, y)) return true;
    // Parts scrolled out of the view still have boxes, which may lie under the title or below the
    // card; this stops a press there from reaching them.
    if (y < kViewTop || y > kViewBottom) return false;
    // parts() returns its own list, so turning the page inside the loop does not disturb it. The
    // two buttons do not overlap, so one press turns at most one page.
    for (const OverlayPart& p : parts()) {
        if (p.kind != Kind::Button || !p.acts || !p.box.contains(x, y)) continue;
        if (p.key() == kEarlier) turn(+1);
        if (p.key() == kLater) turn(-1);
    }
    return false;
}

void ProgressOverlay::turn(int by) {
    // The count is read again because the data may have changed since the last draw. The inner max
    // keeps the clamp's upper bound from falling below its lower one when there are no pages.
    pages_ = view_().calendarPages;
    page_ = std::clamp(page_ + by, 0, std::max(0, pages_ - 1));
}

void ProgressOverlay::scroll(double units) {
    // The limit is the one the last draw measured; the next draw clamps again to the new height.
    scroll_ = std::clamp(scroll_ + units, 0.0, mostScroll_);
}

bool ProgressOverlay::key(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case kKey:
            return true;
        case SDLK_PAGEUP:
            // Page Up goes back in time, as the Earlier button does.
            turn(+1);
            break;
        case SDLK_PAGEDOWN:
            turn(-1);
            break;
        case SDLK_UP:
            scroll(-kScrollStep);
            break;
        case SDLK_DOWN:
            scroll(kScrollStep);
            break;
        case SDLK_HOME:
            scroll_ = 0;
            break;
        case SDLK_END:
            scroll_ = mostScroll_;
            break;
        default:
            break;
    }
    return false;
}

}  // namespace vantor::sdl
