#include "app/screen.hpp"

#include <cmath>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "base/real_text.hpp"

namespace vantor {

const TapBand* bandAt(const std::vector<TapBand>& bands, const Press& press) {
    for (const TapBand& band : bands)
        if (band.contains(press)) return &band;
    return nullptr;
}

void Screen::onPress(const Press& press) {
    if (clickOrder_ == ClickOrder::BeforeHandling) platform().sound.click();
    if (const TapBand* band = bandAt(bands_, press); band && (!band->armed || con == 1)) {
        // The action may replace bands_ (a page turn re-arms); copy it before running it.
        auto action = band->action;
        if (action) action();
    }
    if (clickOrder_ == ClickOrder::AfterHandling) platform().sound.click();
}

void Screen::onTimer(int timer) {
    if (timer == armingTimer_) con = 1;
    onScreenTimer(timer);
}

void Screen::startArming(int timer) {
    con = 0;
    armingTimer_ = timer;
    setTimer(timer, kArmingFrames);
}

void Screen::drawTitleLine(Renderer& renderer) const {
    renderer.text(Font::Title, kTitleX, kTitleY, Align::Center, Color::Black,
                  "Vantor " + state().title);
}

void Screen::text(Renderer& r, Font font, double x, double y, const std::string& s, Align align,
                  Color color) {
    r.text(font, x, y, align, color, s);
}

std::string numberText(double value) {
    if (value == 0) return "0";  // also -0
    std::string out;
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        base::appendWhole(out, value);
    } else {
        base::appendShortest(out, value);
    }
    return out;
}

}  // namespace vantor
