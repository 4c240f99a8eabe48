#include "platform/sdl/sdl_ads.hpp"

#include <functional>
#include <memory>

namespace vantor::sdl {

void WindowAds::presentInterstitial() {
    overlays_.open(std::make_unique<InterstitialOverlay>(std::function<void()>{}));
}

void WindowAds::drawBanner(SdlRenderer& renderer) const {
    if (bannerShown()) renderer.image(kBannerImage, 0, kBannerX, kBannerY);
}

bool WindowAds::press(double x, double y) {
    if (!onBanner(x, y)) return false;
    bannerPressed();
    return true;
}

}  // namespace vantor::sdl
