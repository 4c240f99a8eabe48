// The advertising service of both real backends: house adverts for the paid edition, nothing
// fetched. The banner sits below the app's bands and opens the store page when pressed; the
// interstitial is ready as soon as the backend has its picture (so it never comes up blank, nor
// seconds late over a screen the person is already using) and then shows full-screen until its
// close button is pressed. Getting the picture, drawing them, and taking the presses on them is
// the backend's.
#pragma once

#include <string>
#include <string_view>

#include "app/platform.hpp"

namespace vantor::shared {

class HouseAds : public Ads {
  public:
    HouseAds(UrlOpener& urls, Log& log);

    void init(std::string_view bannerUnit, std::string_view interstitialUnit) override;
    void addBanner() override;
    void loadInterstitial() override;
    // None before a load, Loading after it until the backend has the picture, then Ready; Shown
    // once shown. A picture that cannot be had is logged once and the status is None again.
    InterstitialStatus interstitialStatus() override;
    // Shows a Ready interstitial (once); anything else is logged and shows nothing.
    void showInterstitial() override;
    // This start carries on a visit whose launch showed the interstitial already (the page
    // loaded again by the app itself, a tab taking over from another): its interstitial counts
    // as shown, and none comes up.
    void interstitialShownAtLaunch() { shownAtLaunch_ = true; }

    // The banner was pressed: the store page opens.
    void bannerPressed();
    // Whether (x, y) in screen units lies on the banner, once one was added.
    bool onBanner(double x, double y) const;

    bool bannerShown() const { return banner_; }
    // A backend that sleeps between frames wakes the app when picture() has changed: the app
    // polls interstitialStatus().
    const std::string& bannerUnit() const { return bannerUnit_; }
    const std::string& interstitialUnit() const { return interstitialUnit_; }

    static constexpr const char* kBannerImage = "house_banner";
    static constexpr const char* kInterstitialImage = "house_interstitial";
    // Where the banner is drawn (centre) and its size, in screen units.
    static constexpr double kBannerX = 320;
    static constexpr double kBannerY = 980;
    static constexpr double kBannerW = 600;
    static constexpr double kBannerH = 100;

  protected:
    // The backend puts the banner up (called once) and the interstitial on screen.
    virtual void bannerAdded() {}
    virtual void presentInterstitial() = 0;
    // The interstitial's picture: asked for at each load, and then how it stands.
    enum class Picture { Loading, Ready, Missing };
    virtual void loadPicture() = 0;
    virtual Picture picture() = 0;

  private:
    enum class State { None, Loading, Shown };

    UrlOpener& urls_;
    Log& log_;
    std::string bannerUnit_;
    std::string interstitialUnit_;
    bool banner_ = false;
    bool shownAtLaunch_ = false;
    State state_ = State::None;
};

}  // namespace vantor::shared
