// The house adverts (shared::HouseAds) in the window: the banner drawn below the app's bands,
// taking the presses on it, and the interstitial as an overlay.
#pragma once

#include "platform/sdl/sdl_overlays.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "platform/shared/house_ads.hpp"

namespace vantor::sdl {

class WindowAds final : public shared::HouseAds {
  public:
    // `ticks`: SDL_GetTicks64 in the window.
    WindowAds(OverlayQueue& overlays, UrlOpener& urls, Log& log, TicksFn ticks)
        : HouseAds(urls, log, std::move(ticks)), overlays_(overlays) {}

    // Draws the banner, if one was added, over the app and under the overlays.
    void drawBanner(SdlRenderer& renderer) const;
    // A press the overlays did not take: true when it hit the banner, which opens the store page.
    bool press(double x, double y);

  private:
    void presentInterstitial() override;

    OverlayQueue& overlays_;
};

}  // namespace vantor::sdl
