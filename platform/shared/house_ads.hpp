// The advertising service of both real backends: house adverts for the paid edition, nothing
// fetched. The banner sits below the app's bands and opens the store page when pressed; the
// interstitial "loads" for kLoadMs and then shows full-screen until its close button is pressed.
// Drawing them, and taking the presses on them, is the backend's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/platform.hpp"

namespace vantor::shared {

class HouseAds : public Ads {
  public:
    // Milliseconds since some fixed moment.
    using TicksFn = std::function<std::uint64_t()>;

    HouseAds(UrlOpener& urls, Log& log, TicksFn ticks);

    void init(std::string_view bannerUnit, std::string_view interstitialUnit) override;
    void addBanner() override;
    void loadInterstitial() override;
    // None before a load, Loading for kLoadMs after it, then Ready; Shown once shown.
    InterstitialStatus interstitialStatus() override;
    // Shows a Ready interstitial (once); anything else is logged and shows nothing.
    void showInterstitial() override;

    // The banner was pressed: the store page opens.
    void bannerPressed();
    // Whether (x, y) in screen units lies on the banner, once one was added.
    bool onBanner(double x, double y) const;

    bool bannerShown() const { return banner_; }
    // The ticks at which a loading interstitial turns Ready by itself, so that a backend that
    // sleeps between frames can wake the app then; 0 when none is loading.
    std::uint64_t readyAt() const { return state_ == State::Loading ? loadStart_ + kLoadMs : 0; }
    const std::string& bannerUnit() const { return bannerUnit_; }
    const std::string& interstitialUnit() const { return interstitialUnit_; }

    static constexpr std::uint64_t kLoadMs = 3000;
    static constexpr const char* kBannerImage = "house_banner";
    // Where the banner is drawn (centre) and its size, in screen units.
    static constexpr double kBannerX = 320;
    static constexpr double kBannerY = 980;
    static constexpr double kBannerW = 600;
    static constexpr double kBannerH = 100;

  protected:
    // The backend puts the banner up (called once) and the interstitial on screen.
    virtual void bannerAdded() {}
    virtual void presentInterstitial() = 0;

  private:
    enum class State { None, Loading, Shown };

    UrlOpener& urls_;
    Log& log_;
    TicksFn ticks_;
    std::string bannerUnit_;
    std::string interstitialUnit_;
    bool banner_ = false;
    State state_ = State::None;
    std::uint64_t loadStart_ = 0;
};

}  // namespace vantor::shared
