// The window's own buttons beside the app's portrait screen ("Your progress", and "Your data"
// when it comes): a table of rows, each its name, its key and what it opens, from which the
// button is laid out, drawn, pressed, keyed and described alike. Where the window is wider than
// the portrait screen they stand in its margin at the right, one under the other; else the
// window draws them across the screen below the advert's banner (y 1040 to 1120), where no
// screen draws and no band lies. The screens of the app do not change.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "app/describe.hpp"
#include "app/screen.hpp"
#include "platform/sdl/sdl_overlays.hpp"
#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {

struct SideButton {
    std::string name;
    SDL_Keycode key = SDLK_UNKNOWN;
    std::function<void()> open;
};

class SideButtons {
  public:
    // The strip across the screen when the margin has no room, and each button's size there.
    static constexpr double kStripTop = 1040;
    static constexpr double kStripBottom = 1120;
    // A button in the margin, and the margin it needs.
    static constexpr double kMarginButtonW = 230;
    static constexpr double kMarginButtonH = 64;
    static constexpr double kMarginGap = 16;

    void add(SideButton button);
    bool empty() const { return rows_.empty(); }

    // Lays the buttons out for a window whose screen has `margin` screen units to its right:
    // in the margin when the widest button fits there, else in the strip, but only while
    // `stripFree` (the frame draws no text there): they never cover a text, and are not shown
    // (nor pressed) while one is there.
    void layout(double margin, bool stripFree = true);
    // Whether a frame that draws `texts` (their points, in screen units) leaves the strip free.
    static bool stripFreeOf(const std::vector<Point>& texts);
    bool inMargin() const { return inMargin_; }
    // Where each row's button lies, in screen units (in the margin: right of x 640).
    const std::vector<Box>& boxes() const { return boxes_; }
    const std::vector<SideButton>& rows() const { return rows_; }

    // Draws the buttons where layout() put them, in screen units.
    void draw(SdlRenderer& renderer) const;
    // A press at (x, y) in screen units, not clamped to the screen: true when it opened a row.
    bool press(double x, double y) const;
    // A key: true when it is a row's, which it opened.
    bool key(SDL_Keycode key) const;
    // Adds the buttons, where layout() put them, after the screen's own, so that a screen reader
    // finds them with the screen's (a press at a button's centre opens its row).
    void describe(Description& screen) const;

  private:
    std::vector<SideButton> rows_;
    std::vector<Box> boxes_;
    bool inMargin_ = false;
};

}  // namespace vantor::sdl
