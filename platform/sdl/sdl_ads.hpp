// The advertising service of the desktop: house adverts for the paid edition, nothing fetched.
// The banner sits below the app's bands and opens the store page when pressed; the interstitial
// "loads" for a few seconds and then shows full-screen until its close button is pressed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/platform.hpp"
#include "platform/sdl/sdl_overlays.hpp"
#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {

class HouseAds final : public Ads {
  public:
    // Milliseconds since some fixed moment; SDL_GetTicks64 in the window.
    using TicksFn = std::function<std::uint64_t()>;

    HouseAds(OverlayQueue& overlays, UrlOpener& urls, Log& log, TicksFn ticks);

    void init(std::string_view bannerUnit, std::string_view interstitialUnit) override;
    void addBanner() override { banner_ = true; }
    void loadInterstitial() override;
    // None before a load, Loading for kLoadMs after it, then Ready; Shown once shown.
    InterstitialStatus interstitialStatus() override;
    void showInterstitial() override;

    // Draws the banner, if one was added, over the app and under the overlays.
    void drawBanner(SdlRenderer& renderer) const;
    // A press the overlays did not take: true when it hit the banner, which opens the store page.
    bool press(double x, double y);

    bool bannerShown() const { return banner_; }
    const std::string& bannerUnit() const { return bannerUnit_; }
    const std::string& interstitialUnit() const { return interstitialUnit_; }

    static constexpr std::uint64_t kLoadMs = 3000;
    static constexpr const char* kBannerImage = "house_banner";
    // Where the banner is drawn (centre) and its size, in screen units.
    static constexpr double kBannerX = 320;
    static constexpr double kBannerY = 980;
    static constexpr double kBannerW = 600;
    static constexpr double kBannerH = 100;

  private:
    enum class State { None, Loading, Shown };

    OverlayQueue& overlays_;
    UrlOpener& urls_;
    Log& log_;
    TicksFn ticks_;
    std::string bannerUnit_;
    std::string interstitialUnit_;
    bool banner_ = false;
    State state_ = State::None;
    std::uint64_t loadStart_ = 0;
};

}  // namespace vantor::sdl
