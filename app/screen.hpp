// Screen controllers: the controllers that draw a whole screen and take finger presses. Each
// button is one row of data: its band, the image drawn over it, whether it waits for the arming
// delay, and its action. One shared routine tests a screen's rows in order, and the image of a
// button is drawn from the same row, so a button and its band cannot drift apart. The click, the
// arming delay and the title line live here too.
#pragma once

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/controller.hpp"

namespace vantor {

// Where shared elements sit on every screen: whatever is centred is centred on x 320.
inline constexpr double kCentreX = 320;
inline constexpr double kTitleX = kCentreX;
inline constexpr double kTitleY = 230;

struct Point {
    double x = 0;
    double y = 0;
};

// The bounds of a band on one axis. Open: lo < v < hi. LowClosed: lo <= v < hi.
struct Span {
    enum class Edges { Open, LowClosed };
    static constexpr double kNoBound = std::numeric_limits<double>::infinity();

    double lo = -kNoBound;
    double hi = kNoBound;
    Edges edges = Edges::Open;

    // Every value.
    static constexpr Span any() { return {}; }
    // lo < v < hi.
    static constexpr Span open(double lo, double hi) { return {lo, hi, Edges::Open}; }
    // lo <= v < hi.
    static constexpr Span lowClosed(double lo, double hi) { return {lo, hi, Edges::LowClosed}; }
    // v > lo: on x, everything right of lo.
    static constexpr Span above(double lo) { return {lo, kNoBound, Edges::Open}; }
    // v < hi: on x, everything left of hi.
    static constexpr Span below(double hi) { return {-kNoBound, hi, Edges::Open}; }

    constexpr bool contains(double v) const {
        return (edges == Edges::Open ? lo < v : lo <= v) && v < hi;
    }
    // Whether some value lies in both. The upper bound is never part of a span, so two spans
    // that only touch (600 < y < 700 and 700 <= y < 800) share nothing.
    constexpr bool overlaps(const Span& other) const {
        return std::max(lo, other.lo) < std::min(hi, other.hi);
    }
    constexpr bool bounded() const { return lo > -kNoBound && hi < kNoBound; }
    constexpr double middle() const { return (lo + hi) / 2; }
};

// A rectangle of the screen that reacts to presses: bounds on y and, unless it spans the whole
// width, on x. A press acts on it when it lies inside both.
struct Band {
    Span y;
    Span x = Span::any();

    // A band across the whole width.
    static constexpr Band across(Span y) { return {y, Span::any()}; }

    constexpr bool contains(const Press& p) const { return y.contains(p.y) && x.contains(p.x); }
    constexpr bool overlaps(const Band& other) const {
        return y.overlaps(other.y) && x.overlaps(other.x);
    }
    // The middle of the band; a band across the whole width is centred on x 320.
    constexpr Point centre() const { return {x.bounded() ? x.middle() : kCentreX, y.middle()}; }
};

// The image a button shows over its band: frame `frame` of the asset `name`, centred on `at`,
// or on the middle of the band when no point is given (as most buttons are).
struct Picture {
    std::string_view name;
    int frame = 0;
    std::optional<Point> at{};
};

// Whether a button acts only once the screen is armed, or from the screen's first frame.
enum class Acts { OnceArmed, AtOnce };

// A button. Bands without an image of their own (the record pages' page turns, whose labels are
// among the page's texts) have no picture.
struct Button {
    Band band{};
    std::optional<Picture> picture{};
    Acts acts = Acts::OnceArmed;
    std::function<void()> action{};
    // What a screen reader calls the button when its picture carries no label of its own (the
    // Facebook mark) or one that says too little (a level's digit: "Level 3"). Otherwise
    // labelled pictures are named by the button table, and a band without a picture by the
    // texts drawn inside it.
    std::string_view name{};

    // Where the picture is centred; the middle of the band unless the picture says otherwise.
    Point pictureAt() const { return picture && picture->at ? *picture->at : band.centre(); }
};

// Words a screen gives people who do not see it where its drawing alone does not say enough
// (which exercise a picture shows, which set of the three is under way): the texts drawn
// inside `area` are read as `words` instead, in their place in the reading order, or at the
// area's top when none are drawn there.
struct Spoken {
    Band area;
    std::string words;
};

// The first of `buttons` whose band holds the press, or nullptr. Bands of one screen do not
// overlap, so the order decides nothing a user can see; screens keep the order their design
// gives.
const Button* buttonAt(std::span<const Button* const> buttons, const Press& press);

// Draws the button's picture, if it has one, where its row says.
void drawButton(Renderer& renderer, const Button& button);
void drawButtons(Renderer& renderer, std::span<const Button> buttons);

class Screen : public Controller {
  public:
    using Controller::Controller;

    // Tests the rows in order, runs the action of the first one that holds the press (if it may
    // act now) and plays the click, before or after as the screen says. Final: screens describe
    // their presses as rows.
    void onPress(const Press& press) final;
    // Sets the arming flag when the arming timer fires, then hands the timer to onScreenTimer.
    void onTimer(int timer) final;

    // The screen's buttons in the order presses test them, for tools and tests.
    std::span<const Button* const> buttons() const { return buttons_; }
    // Whether the button acts on a press now: at once, or once the screen is armed.
    bool acts(const Button& button) const { return button.acts == Acts::AtOnce || con == 1; }
    // The screen's short title, for the window's and the page's title and a screen reader's
    // heading ("Rest").
    virtual std::string title() const = 0;
    // What the screen says beyond its texts and button names (app/describe.hpp); most say
    // nothing more.
    virtual std::vector<Spoken> spoken() const { return {}; }

  protected:
    static constexpr int kArmingFrames = 15;
    enum class ClickOrder { AfterHandling, BeforeHandling };

    // The arming flag, `con` (0 not yet armed, 1 armed).
    double con = 0;

    // Clears the arming flag and arms it kArmingFrames from now, through frame timer `timer`.
    void startArming(int timer = 0);
    // The rows presses test, in order. They belong to the screen, which keeps them alive while
    // they are set and sets them again whenever it rebuilds them (an action may do so: it runs
    // from a copy).
    void setButtons(std::vector<const Button*> buttons) { buttons_ = std::move(buttons); }
    // Every row of `rows`, in order.
    void setButtonRows(std::span<const Button> rows);
    void setClickOrder(ClickOrder order) { clickOrder_ = order; }
    virtual void onScreenTimer(int /*timer*/) {}

    // The title line: "Vantor " + title, in the title font, centred near the top.
    void drawTitleLine(Renderer& renderer) const;
    // The Renderer shortcuts every screen uses: black text, centred unless told otherwise.
    static void text(Renderer& r, Font font, double x, double y, const std::string& s,
                     Align align = Align::Center, Color color = Color::Black);

  private:
    std::vector<const Button*> buttons_;
    ClickOrder clickOrder_ = ClickOrder::AfterHandling;
    int armingTimer_ = -1;
    // The title line as last drawn, rebuilt in place each frame so an idle frame allocates
    // nothing for it.
    mutable std::string titleLine_;
};

// A whole number as the app draws it: no decimals ("12", "-3"); reals keep their digits.
std::string numberText(double value);

// A count and its noun, which is singular for exactly one: "1 training day", "0 training days",
// "2.5 push-ups".
std::string countText(double count, std::string_view one, std::string_view many);

}  // namespace vantor
