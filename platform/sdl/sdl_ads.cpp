#include "platform/sdl/sdl_ads.hpp"

#include <memory>

#include "build_settings.hpp"

namespace vantor::sdl {

HouseAds::HouseAds(OverlayQueue& overlays, UrlOpener& urls, Log& log, TicksFn ticks)
    : overlays_(overlays), urls_(urls), log_(log), ticks_(std::move(ticks)) {}

void HouseAds::init(std::string_view bannerUnit, std::string_view interstitialUnit) {
    bannerUnit_ = bannerUnit;
    interstitialUnit_ = interstitialUnit;
}

void HouseAds::loadInterstitial() {
    state_ = State::Loading;
    loadStart_ = ticks_();
}

InterstitialStatus HouseAds::interstitialStatus() {
    switch (state_) {
        case State::None:
            return InterstitialStatus::None;
        case State::Shown:
            return InterstitialStatus::Shown;
        case State::Loading:
            break;
    }
    return ticks_() - loadStart_ >= kLoadMs ? InterstitialStatus::Ready
                                            : InterstitialStatus::Loading;
}

void HouseAds::showInterstitial() {
    if (interstitialStatus() != InterstitialStatus::Ready) {
        log_.line("the interstitial is not ready; nothing shown");
        return;
    }
    state_ = State::Shown;
    overlays_.open(std::make_unique<InterstitialOverlay>(std::function<void()>{}));
}

void HouseAds::drawBanner(SdlRenderer& renderer) const {
    if (banner_) renderer.image(kBannerImage, 0, kBannerX, kBannerY);
}

bool HouseAds::press(double x, double y) {
    const Box area{kBannerX - kBannerW / 2, kBannerY - kBannerH / 2, kBannerW, kBannerH};
    if (!banner_ || !area.contains(x, y)) return false;
    urls_.open(UrlKind::Store, build::kStoreUrl);
    return true;
}

}  // namespace vantor::sdl
