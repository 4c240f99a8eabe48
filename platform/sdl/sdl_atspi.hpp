// The window's screen for Linux screen readers, over AT-SPI: the tree of sdl_atspi_tree (the
// app's frame with the screen's title, texts and buttons; an overlay as a modal dialog; the
// notification that says what is announced) as ATK objects of our own (no toolkit), which
// Debian's atk-bridge puts on the accessibility bus. A button's action presses at its centre, as
// a tap there does. Built only where atk and atk-bridge are (VANTOR_ATSPI); without an
// accessibility bus it stays off and costs nothing.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>

#include "platform/sdl/sdl_atspi_tree.hpp"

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
    // Brings the tree on the bus to `view`, telling each change.
    void show(const AccessView& view);
    // Tells a screen reader of a key the window got (pressed or let go), before the app hears
    // of it; true when the screen reader took it (one of its own commands), and the app must
    // not act on it.
    bool key(const SDL_KeyboardEvent& key);
    // Where the screen is now, for the objects' extents.
    void place(const ScreenPlace& place);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::sdl
