/*
 * Splits the loading of the interstitial's picture in two: loadPicture() only notes the wish, and
 * makePicture() does the slow work later and settles the status.
 */
#include "platform/sdl/sdl_ads.hpp"

#include <functional>
#include <memory>

namespace vantor::sdl {

void WindowAds::presentInterstitial() {
    overlays_.open(std::make_unique<InterstitialOverlay>(std::function<void()>{}));
}

void WindowAds::loadPicture() {
    // A ready picture is kept; after Missing, a new load tries again.
    if (picture_ == Picture::Ready) return;
    picture_ = Picture::Loading;
    wanted_ = true;
}

bool WindowAds::makePicture() {
    if (!wanted_) return false;
    wanted_ = false;
    picture_ = renderer_.hasImage(kInterstitialImage, 0) ? Picture::Ready : Picture::Missing;
    return true;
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
