// The window's screen for Linux screen readers, over AT-SPI: an ATK tree of our own (no
// toolkit) that Debian's atk-bridge puts on the accessibility bus. The application has one frame,
// named as the window is, whose children are the screen's texts (labels) and buttons (push
// buttons with a "click" action that presses at the button's centre, as a tap there does).
// Built only where atk and atk-bridge are (VANTOR_ATSPI); without an accessibility bus it stays
// off and costs nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/describe.hpp"

namespace vantor::sdl {

class AccessBridge {
  public:
    using PressFn = std::function<void(double x, double y)>;
    AccessBridge();
    ~AccessBridge();
    AccessBridge(const AccessBridge&) = delete;
    AccessBridge& operator=(const AccessBridge&) = delete;

    // Puts the tree on the bus; false when this build or this session has no AT-SPI. `press`
    // hears each button's action.
    bool start(PressFn press);
    bool running() const;
    // The screen the tree shows now, the window's title (the frame's name) and the button the
    // keyboard's ring is on, whose focus is told to the bus.
    void show(const Description& screen, const std::string& windowTitle,
              const std::optional<Rect>& focused);
    // Answers what the bus asked since the last call; once a frame, never blocks.
    void pump();

  private:
    void rebuild(const Description& screen, const std::string& windowTitle);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::sdl
