/*
 * Keeps a table of buttons with one box per row, and draws, hit-tests and describes them from
 * those same boxes. After add(), a button has no place until layout() runs, which must happen
 * again when the margin or the frame's texts change. Keys are matched against the table alone, so
 * they work even while the buttons are hidden.
 */
#include "platform/sdl/sdl_side_buttons.hpp"

#include <utility>

#include "platform/sdl/sdl_overlay_look.hpp"

namespace vantor::sdl {

namespace {

constexpr double kStripX = 24;
constexpr double kStripGap = 16;
constexpr int kLabelSize = 24;

}  // namespace

void SideButtons::add(SideButton button) {
    rows_.push_back(std::move(button));
    boxes_.resize(rows_.size());
}

// Only y counts, and the bounds are exclusive: a text at 1000 or 1160 leaves the strip free, one
// at 1001 does not.
bool SideButtons::stripFreeOf(const std::vector<Point>& texts) {
    // A line of the largest font reaches about 40 units from its point.
    for (const Point& p : texts)
        if (p.y > kStripTop - 40 && p.y < kStripBottom + 40) return false;
    return true;
}

void SideButtons::layout(double margin, bool stripFree) {
    // A button with a gap on either side: 230 + 2 * 16 = 262 units.
    inMargin_ = margin >= kMarginButtonW + 2 * kMarginGap;
    if (!inMargin_ && !stripFree) {
        // Zero width marks a hidden button, which draw() and describe() skip.
        for (Box& b : boxes_) b = Box{};
        return;
    }
    const double n = static_cast<double>(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const double at = static_cast<double>(i);
        if (inMargin_) {
            boxes_[i] = {kScreenWidth + kMarginGap, kMarginGap + at * (kMarginButtonH + kMarginGap),
                         kMarginButtonW, kMarginButtonH};
        } else {
            // Two buttons get (640 - 48 - 16) / 2 = 288 units each, at x 24 and 328.
            const double w = (kScreenWidth - 2 * kStripX - (n - 1) * kStripGap) / n;
            boxes_[i] = {kStripX + at * (w + kStripGap), kStripTop, w, kStripBottom - kStripTop};
        }
    }
}

void SideButtons::draw(SdlRenderer& r) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (boxes_[i].w > 0)
            look::button(r, boxes_[i], rows_[i].name, look::kSecondary, kLabelSize);
}

bool SideButtons::press(double x, double y) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!boxes_[i].contains(x, y)) continue;
        // A row without an action still takes the press.
        if (rows_[i].open) rows_[i].open();
        return true;
    }
    return false;
}

bool SideButtons::key(SDL_Keycode key) const {
    for (const SideButton& row : rows_) {
        if (row.key != key) continue;
        if (row.open) row.open();
        return true;
    }
    return false;
}

void SideButtons::describe(Description& screen) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const Box& b = boxes_[i];
        if (b.w <= 0) continue;  // not laid out yet
        const Rect rect{b.x, b.y, b.x + b.w, b.y + b.h};
        DescribedItem button;
        button.kind = DescribedItem::Kind::Button;
        button.name = rows_[i].name;
        button.rect = rect;
        button.centre = rect.centre();
        screen.items.push_back(std::move(button));
    }
}

}  // namespace vantor::sdl
