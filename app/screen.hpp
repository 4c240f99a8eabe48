// Screen controllers: the controllers that draw a whole screen and take finger presses through
// tap bands. A screen declares its bands once, as data, and one shared routine tests them in
// order; the click, the arming delay and the title line live here too.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/controller.hpp"

namespace vantor {

// One bound pair of a band. Open: lo < v < hi. LowClosed: lo <= v < hi.
struct Span {
    enum class Edges { Open, LowClosed };
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    Edges edges = Edges::Open;

    static Span any() { return {}; }
    static Span open(double lo, double hi) { return {lo, hi, Edges::Open}; }
    static Span lowClosed(double lo, double hi) { return {lo, hi, Edges::LowClosed}; }
    bool contains(double v) const { return (edges == Edges::Open ? lo < v : lo <= v) && v < hi; }
};

// A button: a rectangle of the screen given by its y bounds and, unless it spans the whole width,
// its x bounds. An armed band acts only once the screen's arming flag is 1.
struct TapBand {
    Span y;
    Span x = Span::any();
    bool armed = true;
    std::function<void()> action;

    bool contains(const Press& p) const { return y.contains(p.y) && x.contains(p.x); }
};

// The first band that contains the press, or nullptr. Bands of one screen do not overlap.
const TapBand* bandAt(const std::vector<TapBand>& bands, const Press& press);

class Screen : public Controller {
  public:
    using Controller::Controller;

    // Tests the bands in order, runs the action of the band that holds the press (if it may act
    // now) and plays the click, before or after as the screen says. Final: screens describe their
    // presses as bands.
    void onPress(const Press& press) final;
    // Sets the arming flag when the arming timer fires, then hands the timer to onScreenTimer.
    void onTimer(int timer) final;

  protected:
    static constexpr int kArmingFrames = 15;
    enum class ClickOrder { AfterHandling, BeforeHandling };

    // The arming flag, `con` (0 not yet armed, 1 armed).
    double con = 0;

    // Clears the arming flag and arms it kArmingFrames from now, through frame timer `timer`.
    void startArming(int timer = 0);
    void setBands(std::vector<TapBand> bands) { bands_ = std::move(bands); }
    void setClickOrder(ClickOrder order) { clickOrder_ = order; }
    virtual void onScreenTimer(int /*timer*/) {}

    // The title line: "Vantor " + title, in the title font, centred near the top.
    void drawTitleLine(Renderer& renderer) const;
    // The Renderer shortcuts every screen uses: black text, centred unless told otherwise.
    static void text(Renderer& r, Font font, double x, double y, const std::string& s,
                     Align align = Align::Center, Color color = Color::Black);

  private:
    std::vector<TapBand> bands_;
    ClickOrder clickOrder_ = ClickOrder::AfterHandling;
    int armingTimer_ = -1;
};

// Where shared elements sit on every screen.
inline constexpr double kTitleX = 320;
inline constexpr double kTitleY = 230;

// A whole number as the app draws it: no decimals ("12", "-3"); reals keep their digits.
std::string numberText(double value);

}  // namespace vantor
