// The most a drawn text may show, so that drawing any text costs a bounded amount whatever a
// save file holds (a date text of a megabyte, say). The limit is applied once, in front of every
// backend (App::frame draws through a LimitedRenderer), so the simulator's `show` and the window
// draw the same thing. The app's own texts are all far inside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/platform.hpp"

namespace vantor {

// Characters (UTF-8 code points) a line keeps; a longer one ends in kEllipsis after them.
inline constexpr std::size_t kMaxLineChars = 256;
// Lines a text keeps; the last one kept of a longer text ends in kEllipsis.
inline constexpr std::size_t kMaxTextLines = 64;
inline constexpr std::string_view kEllipsis = "\xe2\x80\xa6";  // "…"

// Whether `text` is within the limits, so that it is drawn as it is.
bool withinTextLimit(std::string_view text);

// `text` cut to the limits. Lines end at "\n" (a "\r" before it belongs to the break and is
// kept with it). A line is cut after its first kMaxLineChars characters, never inside one: a
// character is a UTF-8 sequence, and any byte that does not start a well-formed one counts as one
// character on its own. Returns `text` unchanged when it is within the limits.
std::string limitText(std::string_view text);

// Draws through `target` with every text limited first; images pass as they are.
class LimitedRenderer final : public Renderer {
  public:
    explicit LimitedRenderer(Renderer& target) : target_(target) {}
    void text(Font font, double x, double y, Align align, Color color,
              std::string_view text) override;
    void image(std::string_view name, int frame, double x, double y) override {
        target_.image(name, frame, x, y);
    }
    void upcoming(std::string_view name, int frame) override { target_.upcoming(name, frame); }

  private:
    Renderer& target_;
};

}  // namespace vantor
