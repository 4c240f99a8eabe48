// The integer dialog and the message box as overlays of the window. Answers go out through
// `emit` as DialogAnswer input events, which the backend hands to the app with the next inputs.
// Their texts are limited as every drawn text is (app/text_limit.hpp).
#pragma once

#include <functional>

#include "app/events.hpp"
#include "app/platform.hpp"
#include "platform/sdl/sdl_overlays.hpp"

namespace vantor::sdl {

using EmitFn = std::function<void(InputEvent)>;

class DesktopDialogs final : public Dialogs {
  public:
    DesktopDialogs(OverlayQueue& overlays, EmitFn emit)
        : overlays_(overlays), emit_(std::move(emit)) {}

    // Opens the dialog (behind any overlay already showing) and returns a fresh identifier.
    int askInteger(std::string_view prompt, int proposed) override;
    void messageBox(std::string_view text) override;

  private:
    OverlayQueue& overlays_;
    EmitFn emit_;
    int nextId_ = 1;
};

}  // namespace vantor::sdl
