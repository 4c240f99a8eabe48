// The social-network client of the desktop: shared::ConsentSocial, whose consent card is an
// overlay of the window and whose share page opens in the desktop's browser (SDL_OpenURL: the
// desktop's URL handler with the address as one argument, no shell), the post's message put on
// the clipboard for the person to paste.
#pragma once

#include <filesystem>
#include <string>

#include "platform/sdl/sdl_overlays.hpp"
#include "platform/shared/outbox.hpp"

namespace vantor::sdl {

class DesktopSocial final : public shared::ConsentSocial {
  public:
    // `ops` stand in for the system calls of the outbox's appends (tests make them fail).
    DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log,
                  shared::EmitFn emit, const files::Ops& ops = {});

  private:
    void openSharePage(const std::string& address, const std::string& message) override;
    Log& log_;
};

}  // namespace vantor::sdl
