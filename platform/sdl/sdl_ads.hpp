// The house adverts (shared::HouseAds) in the window: the banner drawn below the app's bands,
// taking the presses on it, and the interstitial as an overlay. The interstitial's picture is
// rasterised once the first frame is up (so the first frame does not wait for it) and the
// interstitial is ready from then on.
#pragma once

#include "platform/sdl/sdl_overlays.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "platform/shared/house_ads.hpp"

namespace vantor::sdl {

class WindowAds final : public shared::HouseAds {
  public:
    WindowAds(OverlayQueue& overlays, UrlOpener& urls, Log& log, SdlRenderer& renderer)
        : HouseAds(urls, log), overlays_(overlays), renderer_(renderer) {}

    // Draws the banner, if one was added, over the app and under the overlays.
    void drawBanner(SdlRenderer& renderer) const;
    // A press the overlays did not take: true when it hit the banner, which opens the store page.
    bool press(double x, double y);
    // Called after each frame is shown: rasterises the interstitial's picture if a load asked
    // for it. True when the interstitial's status changed by it.
    bool makePicture();

  private:
    void presentInterstitial() override;
    void loadPicture() override;
    Picture picture() override { return picture_; }

    OverlayQueue& overlays_;
    SdlRenderer& renderer_;
    bool wanted_ = false;
    Picture picture_ = Picture::Loading;
};

}  // namespace vantor::sdl
