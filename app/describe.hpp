// What the screen on show says, as data for people who do not see it: its title, its texts in
// reading order and its buttons, each with a name, its rectangle and whether it acts now. It is
// read from the same rows that draw the buttons and test the presses, and from the frame's own
// draws, so a screen needs nothing of its own to be described. The browser lays real buttons
// and text over its picture from it, the window's keyboard moves over it, and vantor-sim prints
// it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/draw_list.hpp"
#include "app/screen.hpp"

namespace vantor {

class Engine;

// The whole screen, in screen units.
inline constexpr double kScreenUnitsWide = 640;
inline constexpr double kScreenUnitsHigh = 1136;

// A rectangle of the screen: x0 <= x < x1, y0 <= y < y1.
struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    constexpr Point centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    bool operator==(const Rect&) const = default;
};

// The part of the screen a band covers: its open ends stop at the screen's edges.
Rect onScreen(const Band& band);

// One thing a screen says: a text, or a button.
struct DescribedItem {
    enum class Kind { Text, Button };
    Kind kind = Kind::Text;
    // A text's words; a button's name.
    std::string name;
    // A button's band on the screen. A text's is the point it is drawn at (x0 = x1, y0 = y1).
    Rect rect;
    // Where a press that stands for a button lands: the middle of its rectangle, which lies
    // inside its band. A text's point.
    Point centre;
    // False while the button does not act yet (the screen's arming delay).
    bool armed = true;
    // For a choice drawn selected or not (the settings' digits), whether it is the one chosen.
    std::optional<bool> selected;

    bool isButton() const { return kind == Kind::Button; }
    bool operator==(const DescribedItem&) const = default;
};

struct Description {
    // Which screen this is: another screen, even one of the same kind, has another number.
    long screen = 0;
    // The screen's short title ("Rest"); empty when no screen is live.
    std::string title;
    // Its texts and buttons in one reading order: top to bottom, then left to right, so a label
    // comes right before the buttons under it. Texts as drawn, on one line (line breaks as
    // spaces), or as the screen says them in their place (Screen::spoken); a text drawn inside
    // a button without a picture of its own is that button's name instead.
    std::vector<DescribedItem> items;

    // The buttons, in reading order.
    std::vector<const DescribedItem*> buttons() const;
    // The texts' words, in reading order.
    std::vector<std::string> texts() const;
    bool operator==(const Description&) const = default;
};

// Describes the live screens from their rows and from `draws`, the frame they draw.
Description describe(const Engine& engine, const DrawList& draws);

// The title of the window or page over a screen of that title: "Rest — Vantor Chest Workout";
// the main menu (and no screen) has the app's name alone. X11 without a UTF-8 locale mangles
// what is not ASCII in a window's name, so the window passes " - " as the separator.
inline constexpr std::string_view kTitleDash = " \xe2\x80\x94 ";  // an em dash
std::string windowTitle(std::string_view screenTitle, std::string_view separator = kTitleDash);

// The label the button table gives frame `frame` of image `image` (assets/labels.tsv), or
// nothing when the image carries no label.
std::optional<std::string_view> buttonLabel(std::string_view image, int frame);
// Whether the table lists a second look (frame 1) of the image: a choice, selected in frame 0.
bool isChoice(std::string_view image);

// What a person who does not see the screen must hear of the change from `before` (null: no
// screen before) to `now`, said once: the rest's seconds at 30, 10 and each of the last five, a
// set after a rest ("The rest is over. " and what the set screen says), and the words of an
// outcome screen. Empty when nothing is to be said.
std::string announcement(const Description* before, const Description& now);

// The keyboard's focus over a screen's buttons. A new screen starts with nothing focused; the
// first Next focuses its first button and each further one the next in reading order, wrapping
// round (Previous the other way). Activate stands for a press at the focused button's centre,
// which the backend delivers as it delivers a tap.
enum class FocusKey { Next, Previous, Activate };

class KeyboardFocus {
  public:
    // Moves the focus, or gives the press that Activate stands for.
    std::optional<Press> key(FocusKey key, const Description& screen);
    // Where the focused button lies on `screen`, or nothing.
    std::optional<Rect> focused(const Description& screen);
    // Which of the screen's buttons (in reading order) is focused, or nothing.
    std::optional<std::size_t> focusedIndex(const Description& screen);
    // Whether some button may be focused (it is, unless the screen has changed since).
    bool any() const { return index_.has_value(); }

  private:
    void follow(const Description& screen);

    long screen_ = -1;
    std::optional<std::size_t> index_;
};

}  // namespace vantor
