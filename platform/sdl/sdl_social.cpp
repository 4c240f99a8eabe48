/*
 * Connects the consent flow to the desktop: a request queues a consent card as an overlay, and its
 * answer returns through consentAnswered(). Sharing copies the message, opens the address and
 * reports both results through sharePageDone().
 */
#include "platform/sdl/sdl_social.hpp"

#include <SDL.h>

#include <memory>

#include "platform/shared/services.hpp"

namespace vantor::sdl {

DesktopSocial::DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log,
                             shared::EmitFn emit, const files::Ops& ops)
    : ConsentSocial(
          std::move(outbox), log, std::move(emit),
          [this, &overlays](const std::vector<std::string>&) {
              // The card calls back through this, so the client must still exist when it is
              // answered.
              overlays.open(std::make_unique<ConsentOverlay>(
                  [this](bool allowed) { consentAnswered(allowed); }));
          },
          ops),
      log_(log) {}

void DesktopSocial::openSharePage(const std::string& address, const std::string& message) {
    const bool copied = SDL_SetClipboardText(message.c_str()) == 0;
    if (!copied) log_.line(std::string("could not copy the post's message: ") + SDL_GetError());
    bool opened = false;
    if (!shared::isPlainWebAddress(address)) {
        log_.line("refused to open a share page address that is not plain http or https");
    } else if (SDL_OpenURL(address.c_str()) != 0) {
        log_.line("could not open the share page " + address + ": " + SDL_GetError());
    } else {
        opened = true;
    }
    // Reached on every path: a refused address with a copied message reports (false, true).
    sharePageDone(opened, copied);
}

}  // namespace vantor::sdl
