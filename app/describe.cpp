/*
 * Turns the live screens' button rows and one frame's draw commands into a Description, and
 * compares descriptions to decide what to announce and which button the keyboard has focused. In
 * describe, spoken areas and buttons without a picture first claim the drawn texts lying in them;
 * the texts left over become items of their own, and everything is then sorted into reading order.
 * A screen is recognised by its controller's serial number, which announcement and KeyboardFocus
 * compare to notice a new one. Button labels come from a tab-separated table that is parsed at its
 * first use.
 */
#include "app/describe.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "app/engine.hpp"
#include "button_labels.hpp"

namespace vantor {

namespace {

// The views point into build::kButtonLabels and own nothing, so a row is good only as long as that
// text is.
struct LabelRow {
    std::string_view image;
    int frame = 0;
    std::string_view label;
};

// The rows of the button table: tab-separated name, frame, label, size, colour; '#' comments.
const std::vector<LabelRow>& labelRows() {
    // Built once and kept for the rest of the run, so later lookups parse nothing.
    static const std::vector<LabelRow> rows = [] {
        std::vector<LabelRow> out;
        std::string_view rest = build::kButtonLabels;
        while (!rest.empty()) {
            // A last line without a line break makes find return npos, cut here to the length of
            // the rest; the min below likewise keeps remove_prefix within the text.
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (line.empty() || line.front() == '#') continue;
            std::vector<std::string_view> fields;
            for (std::size_t at = 0;;) {
                const std::size_t tab = line.find('\t', at);
                // For the last field tab is npos, and substr cuts the huge count down to the
                // line's end: "a", tab, "0", tab, "Go" gives the three fields "a", "0" and "Go".
                fields.push_back(line.substr(at, tab - at));
                if (tab == std::string_view::npos) break;
                at = tab + 1;
            }
            if (fields.size() < 3) continue;
            int frame = 0;
            // A field that does not begin with a number leaves frame at 0.
            std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), frame);
            out.push_back({fields[0], frame, fields[2]});
        }
        return out;
    }();
    return rows;
}

// An end beyond the screen stops at its edge: -20 to 700 with hi 640 becomes 0 to 640.
Span clamped(const Span& span, double hi) {
    return {std::max(span.lo, 0.0), std::min(span.hi, hi), span.edges};
}

// Texts as one line each: "\r\n" and lone breaks become single spaces, ends trimmed.
std::string oneLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool gap = c == '\r' || c == '\n' || c == ' ';
        if (gap) {
            // Runs of spaces shrink to one too, and a gap before the first word adds nothing: "
            // 12\r\n\r\nreps " becomes "12 reps". A text of gaps alone comes out empty, and
            // describe leaves it out.
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The far edges count as outside, so a point on the border between two touching rectangles lies in
// only one of them.
bool inside(const Rect& r, double x, double y) {
    return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

}  // namespace

Rect onScreen(const Band& band) {
    const Span x = clamped(band.x, kScreenUnitsWide);
    const Span y = clamped(band.y, kScreenUnitsHigh);
    return {x.lo, y.lo, x.hi, y.hi};
}

std::string windowTitle(std::string_view screenTitle, std::string_view separator) {
    constexpr std::string_view kApp = "Vantor Chest Workout";
    if (screenTitle.empty() || screenTitle == "Main Menu") return std::string(kApp);
    std::string out(screenTitle);
    out += separator;
    out += kApp;
    return out;
}

std::optional<std::string_view> buttonLabel(std::string_view image, int frame) {
    // The first matching row wins. A row with an empty label still counts as found, which isChoice
    // relies on.
    for (const LabelRow& row : labelRows())
        if (row.image == image && row.frame == frame) return row.label;
    return std::nullopt;
}

bool isChoice(std::string_view image) {
    return buttonLabel(image, 1).has_value();
}

std::vector<const DescribedItem*> Description::buttons() const {
    // The pointers lead into items, so they are good only while this description lives and its
    // items stay unchanged.
    std::vector<const DescribedItem*> out;
    for (const DescribedItem& item : items)
        if (item.isButton()) out.push_back(&item);
    return out;
}

std::vector<std::string> Description::texts() const {
    std::vector<std::string> out;
    for (const DescribedItem& item : items)
        if (!item.isButton()) out.push_back(item.name);
    return out;
}

Description describe(const Engine& engine, const DrawList& draws) {
    Description d;
    std::vector<const Screen*> screens;
    // live() lists controllers in the order of creation, so the last screen is the newest. It
    // gives the number and the title, while the items come from all live screens.
    for (const Controller* c : engine.live())
        if (const auto* screen = dynamic_cast<const Screen*>(c)) screens.push_back(screen);
    // The number stays 0 here, which no controller has, since serials start at 1.
    if (screens.empty()) return d;
    d.screen = screens.back()->serial();
    d.title = screens.back()->title();

    struct Placed {
        double y, x;
        std::string text;
        // Set once a spoken area or a button has claimed the text, so that it is not said twice.
        bool used = false;
    };
    std::vector<Placed> texts;
    for (const DrawCommand& c : draws.commands())
        if (c.kind == DrawCommand::Kind::Text && !oneLine(c.text).empty())
            texts.push_back({c.y, c.x, oneLine(c.text)});
    // Sorted before anything is claimed, because a button's name is joined in this order and
    // spoken words take the place of the first text they replace.
    std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.y, a.x) < std::tie(b.y, b.x);
    });

    std::vector<DescribedItem> items;
    const auto addText = [&items](std::string words, Point at) {
        DescribedItem item;
        item.name = std::move(words);
        item.rect = {at.x, at.y, at.x, at.y};
        item.centre = at;
        items.push_back(std::move(item));
    };
    for (const Screen* screen : screens) {
        // What the screen says in place of what it draws there.
        for (const Spoken& spoken : screen->spoken()) {
            const Rect area = onScreen(spoken.area);
            // Stays empty when nothing was drawn in the area. The words then go to the middle of
            // its top edge: for x 0 to 640 and y 200 to 300, to (320, 200).
            std::optional<Point> at;
            for (Placed& t : texts) {
                if (t.used || !inside(area, t.x, t.y)) continue;
                if (!at) at = Point{t.x, t.y};
                t.used = true;
            }
            addText(spoken.words, at.value_or(Point{(area.x0 + area.x1) / 2, area.y0}));
        }
        // Buttons come after the screen's spoken areas, so a text lying in both has already gone
        // to the spoken words.
        for (const Button* b : screen->buttons()) {
            DescribedItem out;
            out.kind = DescribedItem::Kind::Button;
            out.rect = onScreen(b->band);
            out.centre = out.rect.centre();
            out.armed = screen->acts(*b);
            // Left unset for other buttons, which keeps "not a choice" apart from "not chosen".
            if (b->picture && isChoice(b->picture->name)) out.selected = b->picture->frame == 0;
            if (!b->name.empty()) {
                out.name = b->name;
            } else if (b->picture) {
                // An image that the table does not list is called by its own name. Texts drawn
                // over a pictured button are not claimed and remain items of their own.
                out.name =
                    buttonLabel(b->picture->name, b->picture->frame).value_or(b->picture->name);
            } else {
                // A band with no picture: its words are the texts drawn in it.
                for (Placed& t : texts) {
                    // Unclaimed texts "Level" and "3" in the band make the name "Level 3".
                    if (t.used || !inside(out.rect, t.x, t.y)) continue;
                    if (!out.name.empty()) out.name += ' ';
                    out.name += t.text;
                    t.used = true;
                }
            }
            items.push_back(std::move(out));
        }
    }
    for (Placed& t : texts)
        if (!t.used) addText(std::move(t.text), Point{t.x, t.y});
    // One reading order: top to bottom, then left to right, a button by its middle.
    std::stable_sort(items.begin(), items.end(),
                     [](const DescribedItem& a, const DescribedItem& b) {
                         // Equal places keep the order of insertion, with leftover texts last. A
                         // text at y 210 comes before a button from 180 to 260, whose middle is
                         // 220.
                         return std::tie(a.centre.y, a.centre.x) < std::tie(b.centre.y, b.centre.x);
                     });
    d.items = std::move(items);
    return d;
}

namespace {

// The first text of the screen that is a whole number (the rest's seconds), or nothing.
std::optional<int> countOf(const Description& d) {
    for (const DescribedItem& item : d.items) {
        if (item.isButton() || item.name.empty()) continue;
        int n = 0;
        const char* end = item.name.data() + item.name.size();
        const auto [at, ec] = std::from_chars(item.name.data(), end, n);
        // The number must fill the whole text: "45" counts, while "45 s" does not, because
        // from_chars stops before the end.
        if (ec == std::errc() && at == end) return n;
    }
    return std::nullopt;
}

std::string wordsOf(const Description& d) {
    std::string out;
    for (const DescribedItem& item : d.items) {
        if (item.isButton()) continue;
        if (!out.empty()) out += ' ';
        out += item.name;
    }
    return out;
}

}  // namespace

std::string announcement(const Description* before, const Description& now) {
    if (now.title.empty()) return {};
    // True only when before is not null, so the code below may read *before once this has been
    // tested.
    const bool sameScreen = before != nullptr && before->screen == now.screen;
    if (now.title == "Rest") {
        const std::optional<int> seconds = countOf(now);
        if (!seconds) return {};
        const bool told = *seconds == 30 || *seconds == 10 || (*seconds >= 1 && *seconds <= 5);
        // Many frames show the same second, so an unchanged count is silent. Going from 11 to 10
        // gives "10 seconds of rest left", 10 to 10 gives nothing, and a new rest screen that
        // opens at 30 speaks at once.
        if (!told || (sameScreen && countOf(*before) == seconds)) return {};
        return std::to_string(*seconds) + (*seconds == 1 ? " second" : " seconds") +
               " of rest left";
    }
    // Beyond the rest's countdown, words are said only when a screen is new, not when its texts
    // change.
    if (sameScreen) return {};
    if (now.title == "Set")
        return (before != nullptr && before->title == "Rest" ? "The rest is over. " : "") +
               wordsOf(now);
    if (now.title == "Done for Today" || now.title == "Level Complete" ||
        now.title == "Program Complete")
        return wordsOf(now);
    return {};
}

void KeyboardFocus::follow(const Description& screen) {
    if (screen.screen != screen_) {
        screen_ = screen.screen;
        index_.reset();
    }
    // The focus is a position, not a particular button, so it can end up past the last one when a
    // screen loses buttons. focused() indexes without a check of its own and depends on this
    // reset.
    if (index_ && *index_ >= screen.buttons().size()) index_.reset();
}

std::optional<Press> KeyboardFocus::key(FocusKey key, const Description& screen) {
    follow(screen);
    const std::vector<const DescribedItem*> buttons = screen.buttons();
    const std::size_t n = buttons.size();
    if (n == 0) return std::nullopt;
    switch (key) {
        case FocusKey::Next:
            // With 3 buttons, Next goes from 2 to (2 + 1) % 3 = 0. Moving returns no press; the
            // new focus is read through focused or focusedIndex.
            index_ = index_ ? (*index_ + 1) % n : 0;
            break;
        case FocusKey::Previous:
            // Adding n before subtracting keeps the unsigned index from wrapping below zero: with
            // 3 buttons, 0 becomes (0 + 3 - 1) % 3 = 2. With nothing focused it starts at the last
            // button.
            index_ = index_ ? (*index_ + n - 1) % n : n - 1;
            break;
        case FocusKey::Activate:
            if (!index_) return std::nullopt;
            // The armed flag is not consulted, so a button that does not act yet gives a press as
            // well.
            const Point at = buttons[*index_]->centre;
            return Press{at.x, at.y};
    }
    return std::nullopt;
}

std::optional<Rect> KeyboardFocus::focused(const Description& screen) {
    follow(screen);
    if (!index_) return std::nullopt;
    return screen.buttons()[*index_]->rect;
}

std::optional<std::size_t> KeyboardFocus::focusedIndex(const Description& screen) {
    follow(screen);
    return index_;
}

}  // namespace vantor
