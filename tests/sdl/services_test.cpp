// The window's own parts of the notifications, the ads service and the small services, each on
// a temporary data folder and, where time matters, a clock of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "build_settings.hpp"
#include "platform/sdl/sdl_ads.hpp"
#include "platform/sdl/sdl_notify.hpp"
#include "platform/sdl/sdl_services.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

struct CaptureLog final : Log {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

struct CaptureUrls final : UrlOpener {
    std::vector<std::pair<UrlKind, std::string>> opened;
    void open(UrlKind which, std::string_view address) override {
        opened.emplace_back(which, std::string(address));
    }
};

struct FixedClock final : Clock {
    double time = 0;
    double now() override { return time; }
};

// [SECTION] Notifications

class DesktopNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-notifier"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path file() const {
        return dir_ / std::string(shared::ReminderBook::kFileName);
    }

    std::filesystem::path dir_;
    CaptureLog log_;
};

// Each due reminder is shown once, and leaves the file only once the service has taken it; one
// the service refused stays for the next start.
TEST_F(DesktopNotifierTest, ShowsEachDueReminderOnceAndKeepsWhatTheServiceRefused) {
    shared::ReminderBook book(file(), log_);
    FixedClock clock;
    clock.time = 46000;
    std::vector<Reminder> shown;
    bool serviceUp = true;
    const auto service = [&](const Reminder& r) {
        shown.push_back(r);
        return serviceUp;
    };
    {
        DesktopNotifier notifier(book, clock, log_, service);
        notifier.schedule(46002, "Time to Workout!", "Two days on", "daily_reward");
        notifier.schedule(46001, "Time to Workout!", "One day on", "daily_reward");
        notifier.schedule(std::numeric_limits<double>::quiet_NaN(), "never", "never", "");
        notifier.fireDue();
        EXPECT_TRUE(shown.empty());
        clock.time = 46001.5;
        serviceUp = false;  // no notification service
        notifier.fireDue();
        notifier.fireDue();
        ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
        notifier.fireDue();
        ASSERT_EQ(shown.size(), 1u) << "tried once in a run";
        EXPECT_EQ(shown[0].message, "One day on");
        ASSERT_EQ(log_.lines.size(), 2u);
        EXPECT_NE(log_.lines[1].find("One day on"), std::string::npos);
        EXPECT_EQ(book.pending().size(), 2u) << "kept for later";
    }
    serviceUp = true;  // the next start
    DesktopNotifier notifier(book, clock, log_, service);
    notifier.fireDue();
    ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].message, "One day on");
    EXPECT_EQ(shown[1].data, "daily_reward");
    EXPECT_EQ(book.pending().size(), 1u);
    EXPECT_TRUE(book.wasSettled(shown[1].id));
}

// While another program holds the folder's waiter lock (a reminder waiter runs), it alone shows
// the reminders; the app shows them when none does.
TEST_F(DesktopNotifierTest, LeavesTheRemindersToARunningWaiter) {
    shared::ReminderBook book(file(), log_);
    FixedClock clock;
    clock.time = 46001;
    std::vector<Reminder> shown;
    DesktopNotifier notifier(book, clock, log_, [&](const Reminder& r) {
        shown.push_back(r);
        return true;
    });
    notifier.schedule(46000.5, "Time to Workout!", "Due", "daily_reward");
    {
        const files::FileLock waiter = files::FileLock::take(
            dir_ / std::string(shared::kWaiterLockName), std::chrono::milliseconds(0));
        ASSERT_TRUE(waiter.held());
        notifier.fireDue();
        ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
        EXPECT_TRUE(shown.empty());
    }
    notifier.fireDue();
    ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(book.pending().empty());
}

// The app starts a waiter at its first look when something is pending and whenever it schedules,
// never while reminders are off; while one runs, the app shows nothing itself, and where none
// can start it shows them.
TEST_F(DesktopNotifierTest, StartsAWaiterWhenItSchedulesAndLeavesItTheShowing) {
    struct Waiters final : ReminderWaiters {
        bool runs = false;
        bool canStart = true;
        int starts = 0;
        bool running() override { return runs; }
        bool start() override {
            ++starts;
            runs = canStart;
            return runs;
        }
    } waiters;
    shared::ReminderBook book(file(), log_);
    FixedClock clock;
    clock.time = 46001;
    std::vector<Reminder> shown;
    DesktopNotifier notifier(
        book, clock, log_,
        [&](const Reminder& r) {
            shown.push_back(r);
            return true;
        },
        "", &waiters);
    notifier.fireDue();
    EXPECT_EQ(waiters.starts, 0) << "nothing pending";
    notifier.schedule(46000.5, "Time to Workout!", "Due", "daily_reward");
    EXPECT_EQ(waiters.starts, 1);
    notifier.fireDue();
    ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(shown.empty()) << "the waiter shows it";

    waiters.runs = false;  // it ended, and no other can start
    waiters.canStart = false;
    ASSERT_TRUE(prefs::write(dir_, {.reminders = false}, [](std::string_view) {}));
    notifier.schedule(46003, "Time to Workout!", "Later", "daily_reward");
    EXPECT_EQ(waiters.starts, 1) << "none while reminders are off";
    ASSERT_TRUE(prefs::write(dir_, {.reminders = true}, [](std::string_view) {}));
    notifier.schedule(46004, "Time to Workout!", "Even later", "daily_reward");
    EXPECT_EQ(waiters.starts, 2);
    notifier.fireDue();
    ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Due");
}

// Off, nothing is shown and what falls due is dropped; turned on again, what fell due while it
// was off stays unshown.
TEST_F(DesktopNotifierTest, TheSwitchOffDropsWhatFallsDue) {
    shared::ReminderBook book(file(), log_);
    FixedClock clock;
    clock.time = 46000;
    std::vector<Reminder> shown;
    DesktopNotifier notifier(book, clock, log_, [&](const Reminder& r) {
        shown.push_back(r);
        return true;
    });
    notifier.schedule(46001, "Time to Workout!", "While off", "daily_reward");
    notifier.schedule(46003, "Time to Workout!", "After", "daily_reward");
    ASSERT_TRUE(prefs::write(dir_, {.reminders = false}, [](std::string_view) {}));
    clock.time = 46001.5;
    notifier.fireDue();
    EXPECT_EQ(book.pending().size(), 1u);
    // On again before the second falls due, and one more that was due when it was turned on.
    notifier.schedule(46001.8, "Time to Workout!", "Due at the switch", "daily_reward");
    ASSERT_TRUE(prefs::write(dir_, {.reminders = true, .remindersOnSince = 46002},
                             [](std::string_view) {}));
    clock.time = 46003.5;
    notifier.fireDue();
    ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "After");
    EXPECT_TRUE(book.pending().empty());
}

// [SECTION] Ads

// The adverts over a renderer drawing into a surface, with the app's assets or with an asset
// folder that has no pictures.
class HouseAdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
        target_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(target_, nullptr);
    }
    void TearDown() override {
        // Teardown runs against the order of construction: the ads refer to the renderer, the
        // renderer draws to target_, and target_ draws into surface_. SDL itself goes last.
        ads_.reset();
        renderer_.reset();
        SDL_DestroyRenderer(target_);
        SDL_FreeSurface(surface_);
        SDL_Quit();
        if (!empty_.empty()) std::filesystem::remove_all(empty_);
    }
    // Replaces renderer_ and ads_, so a test calls it once, and the reference it returns is good
    // until TearDown. Without pictures, the assets folder holds just an empty images directory, so
    // every picture lookup fails.
    WindowAds& ads(bool withPictures = true) {
        std::filesystem::path assets =
            std::filesystem::path(VANTOR_TEST_DATA) / ".." / ".." / "assets";
        if (!withPictures) {
            empty_ = test::freshDir("sdl-no-pictures");
            std::filesystem::create_directories(empty_ / "images");
            assets = empty_;
        }
        renderer_ = std::make_unique<SdlRenderer>(target_, assets, [](std::string_view) {});
        ads_ = std::make_unique<WindowAds>(overlays_, urls_, log_, *renderer_);
        return *ads_;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::filesystem::path empty_;
    OverlayQueue overlays_;
    CaptureUrls urls_;
    CaptureLog log_;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<WindowAds> ads_;
};

// Walks the status from None through Loading and Ready to Shown. Loading only asks for the
// picture; makePicture does the work, and its result tells whether there was any to do.
TEST_F(HouseAdsTest, InterstitialIsReadyOnceItsPictureIsMade) {
    WindowAds& ads = this->ads();
    ads.init("banner-unit", "interstitial-unit");
    EXPECT_FALSE(ads.makePicture());  // nothing asked for it
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::None);
    ads.showInterstitial();  // not loaded: nothing to show
    EXPECT_FALSE(overlays_.isOpen());
    ads.loadInterstitial();
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Loading);
    // The rasterising has to happen inside makePicture, before the advert is shown, so the count
    // must rise across that call.
    const auto before = renderer_->svgRasterisations();
    EXPECT_TRUE(ads.makePicture());
    EXPECT_GT(renderer_->svgRasterisations(), before);
    EXPECT_FALSE(ads.makePicture());
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Ready);
    ads.showInterstitial();
    EXPECT_EQ(overlays_.size(), 1u);
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Shown);
    // Showing it again while it is already up must not queue a second overlay.
    ads.showInterstitial();
    EXPECT_EQ(overlays_.size(), 1u);
    EXPECT_EQ(ads.bannerUnit(), "banner-unit");
    EXPECT_EQ(ads.interstitialUnit(), "interstitial-unit");
}

TEST_F(HouseAdsTest, AnInterstitialWithoutItsPictureIsNeverShown) {
    WindowAds& ads = this->ads(false);
    ads.loadInterstitial();
    // True here means that a request was handled, not that a picture came out of it; the status
    // falls back to None.
    EXPECT_TRUE(ads.makePicture());
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::None);
    // The repeated read checks that asking for the status adds no log line, which the count of two
    // below would reveal.
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::None);
    ads.showInterstitial();
    EXPECT_FALSE(overlays_.isOpen());
    ASSERT_EQ(log_.lines.size(), 2u);  // the picture once, the refused show once
    EXPECT_NE(log_.lines[0].find("picture"), std::string::npos);
}

TEST_F(HouseAdsTest, BannerTakesOnlyPressesOnItself) {
    WindowAds& ads = this->ads();
    CaptureUrls& urls = urls_;
    EXPECT_FALSE(ads.press(320, 980));  // no banner yet
    ads.addBanner();
    // These presses sit one unit outside the top, left and right edges. The accepted ones below
    // lie on the edges themselves: y 930 is inside while 929 is not, and x 620 is inside while 621
    // is not.
    EXPECT_FALSE(ads.press(320, 929));
    EXPECT_FALSE(ads.press(19, 980));
    EXPECT_FALSE(ads.press(621, 980));
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_TRUE(ads.press(320, 930));
    EXPECT_TRUE(ads.press(620, 1030));
    ASSERT_EQ(urls.opened.size(), 2u);
    EXPECT_EQ(urls.opened[0].first, UrlKind::Store);
    EXPECT_EQ(urls.opened[0].second, build::kStoreUrl);
}

// [SECTION] Small services

TEST(SystemUrlOpenerTest, RefusesWhatIsNotAPlainWebAddress) {
    CaptureLog log;
    SystemUrlOpener urls(log);
    urls.open(UrlKind::Store, "file:///etc/passwd");
    urls.open(UrlKind::Store, "javascript:alert(1)");
    // The last two addresses begin with an ordinary web scheme, so a check of the prefix alone
    // would let them through; the space and the line break must be refused too.
    urls.open(UrlKind::Store, "https://example.com/a b");
    urls.open(UrlKind::Store, "https://example.com/\n--help");
    EXPECT_EQ(log.lines.size(), 4u);
}

TEST(ClickSoundTest, TickIsShortSoftAndEndsInSilence) {
    const std::vector<float> tick = ClickSound::synthesise(48000);
    // At 48000 samples a second, 20 ms is 960 samples; the tolerance of 2 ms allows about 864 to
    // 1056.
    EXPECT_NEAR(static_cast<double>(tick.size()) / 48000, 0.020, 0.002);
    float peak = 0;
    for (float v : tick) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.5f);
    // A tick that began or ended far from zero would make the waveform jump, which is heard as an
    // extra pop.
    EXPECT_LT(std::fabs(tick.front()), 0.01f);
    EXPECT_LT(std::fabs(tick.back()), 0.01f);
}

// Audio through ALSA with no sound card to be had (its configuration missing): the first click
// finds no device and says so in one log line, ALSA's own complaints do not reach stderr, and
// no later click, however late, probes the drivers again.
TEST(ClickSoundTest, WithoutADeviceSaysSoOnceAndNeverTriesAgain) {
    const test::TempDir dir("sdl-no-audio");
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", (dir.path() / "no-such-alsa.conf").c_str(), 1);
    // Starts no subsystem, so audio is still down when the first click comes and the driver
    // settings above take effect then.
    ASSERT_EQ(SDL_Init(0), 0);
    {
        CaptureLog log;
        std::uint64_t ticks = 0;
        ClickSound sound(log, [&] { return ticks; });
        ::testing::internal::CaptureStderr();
        // The clock moves past kCloseAfterMs after each click, so a retry that depended on elapsed
        // time would add a second log line.
        for (int click = 0; click < 4; ++click) {
            sound.click();
            sound.idle();
            ticks += ClickSound::kCloseAfterMs + 1000;
        }
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(sound.hasDevice());
        EXPECT_EQ(stderrText.find("ALSA"), std::string::npos) << stderrText;
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("the click is silent"), std::string::npos) << log.lines[0];
    }
    // The inner scope has already destroyed the sound, so nothing of it is left when SDL shuts
    // down.
    SDL_Quit();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
}  // namespace vantor::sdl
