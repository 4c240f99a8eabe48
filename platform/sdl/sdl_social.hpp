// The social-network client of the desktop: shared::ConsentSocial, whose consent card is an
// overlay of the window.
#pragma once

#include <filesystem>

#include "platform/sdl/sdl_overlays.hpp"
#include "platform/shared/outbox.hpp"

namespace vantor::sdl {

class DesktopSocial final : public shared::ConsentSocial {
  public:
    // `ops` stand in for the system calls of the outbox's appends (tests make them fail).
    DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log,
                  shared::EmitFn emit, const files::Ops& ops = {});
};

}  // namespace vantor::sdl
