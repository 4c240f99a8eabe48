/*
 * Keeps the banner flag and the interstitial's state, while a derived backend supplies the picture
 * and the drawing. loadInterstitial() asks for the picture, interstitialStatus() polls it on each
 * call, and showInterstitial() presents it only when that poll says Ready.
 */
#include "platform/shared/house_ads.hpp"

#include <cmath>

#include "build_settings.hpp"

namespace vantor::shared {

HouseAds::HouseAds(UrlOpener& urls, Log& log) : urls_(urls), log_(log) {}

void HouseAds::init(std::string_view bannerUnit, std::string_view interstitialUnit) {
    bannerUnit_ = bannerUnit;
    interstitialUnit_ = interstitialUnit;
}

void HouseAds::addBanner() {
    if (banner_) return;
    banner_ = true;
    bannerAdded();
}

void HouseAds::loadInterstitial() {
    if (shownAtLaunch_) {
        state_ = State::Shown;
        return;
    }
    state_ = State::Loading;
    loadPicture();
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
    // Ready is never stored in state_: it is Loading with a picture that has arrived.
    switch (picture()) {
        case Picture::Ready:
            return InterstitialStatus::Ready;
        case Picture::Missing:
            log_.line("the interstitial's picture cannot be had; no interstitial is shown");
            // Leaving Loading makes later polls return early, so the message appears once per
            // load.
            state_ = State::None;
            return InterstitialStatus::None;
        case Picture::Loading:
            break;
    }
    return InterstitialStatus::Loading;
}

void HouseAds::showInterstitial() {
    if (interstitialStatus() != InterstitialStatus::Ready) {
        log_.line("the interstitial is not ready; nothing shown");
        return;
    }
    // Set before presenting, so a status asked for during presentInterstitial() is already Shown.
    state_ = State::Shown;
    presentInterstitial();
}

void HouseAds::bannerPressed() {
    urls_.open(UrlKind::Store, build::kStoreUrl);
}

// With the centre at (320, 980), x runs from 20 to 620 and y from 930 to 1030.
bool HouseAds::onBanner(double x, double y) const {
    // Bounds included: the banner's edge rows and columns are the banner's.
    return banner_ && std::abs(x - kBannerX) <= kBannerW / 2 &&
           std::abs(y - kBannerY) <= kBannerH / 2;
}

}  // namespace vantor::shared
