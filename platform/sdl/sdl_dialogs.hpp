// The integer dialog and the message box as overlays of the window. Identifiers, the range and
// the answers as DialogAnswer input events are shared::NumberedDialogs'. Their texts are limited
// as every drawn text is (app/text_limit.hpp).
#pragma once

#include "platform/sdl/sdl_overlays.hpp"
#include "platform/shared/services.hpp"

namespace vantor::sdl {

class DesktopDialogs final : public shared::NumberedDialogs {
  public:
    DesktopDialogs(OverlayQueue& overlays, shared::EmitFn emit)
        : NumberedDialogs(std::move(emit)), overlays_(overlays) {}

    void messageBox(std::string_view text) override;

  private:
    // Opens the dialog, behind any overlay already showing.
    void openInteger(int id, std::string_view prompt, int proposed) override;

    OverlayQueue& overlays_;
};

}  // namespace vantor::sdl
