/*
 * Handles presses and timers for a screen and draws the parts that screens share. A press is
 * matched against the row pointers the screen has set, and the row's action runs only if the row
 * may act now; the arming timer sets the flag this check reads. Number and count texts are
 * formatted here too.
 */
#include "app/screen.hpp"

#include <cmath>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "base/real_text.hpp"

namespace vantor {

const Button* buttonAt(std::span<const Button* const> buttons, const Press& press) {
    for (const Button* button : buttons)
        if (button->band.contains(press)) return button;
    return nullptr;
}

void drawButton(Renderer& renderer, const Button& button) {
    if (!button.picture) return;
    const Point at = button.pictureAt();
    renderer.image(button.picture->name, button.picture->frame, at.x, at.y);
}

void drawButtons(Renderer& renderer, std::span<const Button> buttons) {
    for (const Button& button : buttons) drawButton(renderer, button);
}

// Keeps the addresses of the rows, not copies, so the pointers dangle once the storage behind
// `rows` moves or goes away.
void Screen::setButtonRows(std::span<const Button> rows) {
    buttons_.clear();
    for (const Button& button : rows) buttons_.push_back(&button);
}

// The click plays for every press, even one that hits no button or comes before arming.
void Screen::onPress(const Press& press) {
    if (clickOrder_ == ClickOrder::BeforeHandling) platform().sound.click();
    const Button* button = buttonAt(buttons_, press);
    if (button && acts(*button)) {
        // The action may rebuild the rows (the settings screen does); run it from a copy.
        auto action = button->action;
        if (action) action();
    }
    if (clickOrder_ == ClickOrder::AfterHandling) platform().sound.click();
}

void Screen::onTimer(int timer) {
    // Set before onScreenTimer() runs, so that handler already sees the screen armed.
    if (timer == armingTimer_) con = 1;
    onScreenTimer(timer);
}

void Screen::startArming(int timer) {
    con = 0;
    armingTimer_ = timer;
    setTimer(timer, kArmingFrames);
}

void Screen::drawTitleLine(Renderer& renderer) const {
    titleLine_.assign("Vantor ").append(state().title);
    renderer.text(Font::Title, kTitleX, kTitleY, Align::Center, Color::Black, titleLine_);
}

void Screen::text(Renderer& r, Font font, double x, double y, const std::string& s, Align align,
                  Color color) {
    r.text(font, x, y, align, color, s);
}

std::string numberText(double value) {
    if (value == 0) return "0";  // also -0
    std::string out;
    // 12 and -3 are written as whole numbers; 2.5, 1e15, infinities and NaN go to appendShortest.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        base::appendWhole(out, value);
    } else {
        base::appendShortest(out, value);
    }
    return out;
}

std::string countText(double count, std::string_view one, std::string_view many) {
    // Only exactly 1 is singular: 0.5 and -1 take `many`.
    return numberText(count).append(" ").append(count == 1 ? one : many);
}

}  // namespace vantor
