// The progress view in the window: an overlay card drawn by the window from the C++ core's model
// (progress/progress_view.hpp) and its words, laid out as the browser lays out the same view:
// the figures, where the person stands, the calendar of 16 weeks with its legend and its pages,
// the chart, and the days without a date. The card scrolls (the mouse wheel, the Up and Down
// keys, and to the part the keyboard's focus is on); Page Up and Page Down turn the calendar's
// pages, as Earlier weeks and Later weeks do; Escape, Close or F3 again close it. It says what it
// shows as parts, as every overlay does: a screen reader meets each figure, each week of the
// calendar and each bar of the chart in words.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/sdl_overlays.hpp"
#include "progress/progress_view.hpp"

namespace vantor::sdl {

class ProgressOverlay final : public Overlay {
  public:
    // The view as the save file holds it now, asked for at every draw (progress::ProgressSource
    // makes it again only when the file changed).
    using ViewFn = std::function<const progress::ProgressView&()>;
    explicit ProgressOverlay(ViewFn view);

    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    void scroll(double units) override;
    std::string_view title() const override;
    std::vector<OverlayPart> parts() const override;
    std::string firstFocus() const override { return std::string(kClose); }

    // The keys of its buttons' parts.
    static constexpr std::string_view kClose = "close";
    static constexpr std::string_view kEarlier = "earlier";
    static constexpr std::string_view kLater = "later";
    // The key that opens and closes it.
    static constexpr SDL_Keycode kKey = SDLK_F3;

    // For checks: the calendar's page (0: the weeks to today's), how far the card is scrolled
    // and how far it can be, in screen units.
    int calendarPage() const { return page_; }
    double scrolled() const { return scroll_; }
    double mostScroll() const { return mostScroll_; }

  private:
    void turn(int by);

    ViewFn view_;
    int page_ = 0;
    int pages_ = 1;
    double scroll_ = 0;
    double mostScroll_ = 0;
    std::string followed_;             // the focused part the card last scrolled to
    SdlRenderer* measured_ = nullptr;  // whose fonts laid the card out when it was drawn
};

}  // namespace vantor::sdl
