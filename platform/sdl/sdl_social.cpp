/*
 * Turns a consent request into a card on the overlay queue and passes its answer to
 * consentAnswered.
 */
#include "platform/sdl/sdl_social.hpp"

#include <memory>

namespace vantor::sdl {

DesktopSocial::DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log,
                             shared::EmitFn emit, const files::Ops& ops)
    : ConsentSocial(
          std::move(outbox), log, std::move(emit),
          [this, &overlays](const std::vector<std::string>& permissions) {
              // Captures `this`, so the object must outlive the card's callback.
              overlays.open(std::make_unique<ConsentOverlay>(
                  permissions, [this](bool allowed) { consentAnswered(allowed); }));
          },
          ops) {}

}  // namespace vantor::sdl
