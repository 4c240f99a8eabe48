// The rest cues in the window: the tones, when the end of a rest becomes a notification, and,
// under Xvfb with a notification service on a private bus (ctest window.rest_over_notifies),
// the whole window app resting behind another window.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/engine.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_cues.hpp"
#include "shell/app.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

// Columns: tone, shortest and longest length in seconds, loudest peak.
struct ToneCase {
    const char* name;
    Tone tone;
    double shortest;
    double longest;
    float loudest;
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

// Each tone is short (the chime under half a second), within range, and starts and ends in
// silence so that it never crackles.
TEST_P(Tones, AreShortAndStartAndEndInSilence) {
    const ToneCase c = GetParam();
    for (int rate : {22050, 44100, 48000}) {
        const std::vector<float> s = ClickSound::synthesise(c.tone, rate);
        const double seconds = static_cast<double>(s.size()) / rate;
        EXPECT_GE(seconds, c.shortest) << rate;
        EXPECT_LE(seconds, c.longest) << rate;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, c.loudest);
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, Tones,
                         ::testing::Values(ToneCase{"tick", Tone::Tick, 0.02, 0.06, 0.3f},
                                           ToneCase{"chime", Tone::Chime, 0.3, 0.499, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tones, TheRestTickIsSofterThanTheClickAndTheChimeLouder) {
    const auto peak = [](Tone tone) {
        float p = 0;
        for (float v : ClickSound::synthesise(tone, 44100)) p = std::max(p, std::fabs(v));
        return p;
    };
    EXPECT_LT(peak(Tone::Tick), peak(Tone::Click));
    EXPECT_GT(peak(Tone::Chime), peak(Tone::Click));
}

struct KeptNotices final : Notices {
    std::vector<std::pair<std::string, std::string>> kept;
    void notice(std::string_view title, std::string_view message) override {
        kept.emplace_back(title, message);
    }
};

struct QuietLog final : Log {
    void line(std::string_view) override {}
};

// Only the end of a rest, and only while the window is not in front, becomes a notification.
TEST(WindowCues, NotifyAtTheEndOnlyWhenNotInFront) {
    QuietLog log;
    ClickSound sound(log);
    KeptNotices notices;
    bool front = true;
    WindowCues cues(sound, notices, [&] { return front; });
    cues.rest({.kind = RestCue::Kind::Over, .secondsLeft = 0, .nextSet = 2});
    EXPECT_TRUE(notices.kept.empty());
    front = false;
    for (int n : {3, 2, 1})
        cues.rest({.kind = RestCue::Kind::Ending, .secondsLeft = n, .nextSet = 3});
    EXPECT_TRUE(notices.kept.empty());
    cues.rest({.kind = RestCue::Kind::Over, .secondsLeft = 0, .nextSet = 3});
    ASSERT_EQ(notices.kept.size(), 1u);
    EXPECT_EQ(notices.kept[0].first, "Rest over \u2014 time for set 3");
}

TEST(WindowCues, InFrontMeansFocusedAndShown) {
    EXPECT_TRUE(inFront(SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS));
    EXPECT_FALSE(inFront(SDL_WINDOW_SHOWN));
    EXPECT_FALSE(inFront(SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MINIMIZED));
    EXPECT_FALSE(inFront(SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_HIDDEN));
}

// [SECTION] The window app under Xvfb with a notification service

// The whole app in its window, run frame by frame as fast as it goes.
class RestingWindow {
  public:
    explicit RestingWindow(std::filesystem::path dataDir) {
        SdlOptions options;
        options.dataDir = std::move(dataDir);
        backend_.emplace(std::move(options));
        started_ = backend_->start();
        if (!started_) return;
        app_.emplace(backend_->platform());
        app_->launch();
    }
    bool started() const { return started_; }
    SdlBackend& backend() { return *backend_; }
    App& app() { return *app_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            backend_->pollInputs(inputs_);
            backend_->beginFrame();
            backend_->endFrame(app_->frame(inputs_));
            inputs_.clear();
        }
    }
    // A finger press in screen units on the window, then the frame that takes it.
    void press(double x, double y) {
        SDL_Event e{};
        e.type = SDL_FINGERDOWN;
        e.tfinger.windowID = SDL_GetWindowID(backend_->window());
        e.tfinger.x = static_cast<float>(x / kScreenWidth);
        e.tfinger.y = static_cast<float>(y / kScreenHeight);
        SDL_PushEvent(&e);
        frames(1);
    }
    // Gives `window` the input focus and waits (up to 20 s) until the app's window is in front
    // or not, as `front` says.
    bool focus(SDL_Window* window, bool front) {
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            frames(1);
            if (inFront(SDL_GetWindowFlags(backend_->window())) == front) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    std::optional<SdlBackend> backend_;
    std::optional<App> app_;
    InputEvents inputs_;
    bool started_ = false;
};

// The notifications the fake service was given, one "SUMMARY\tBODY" line each.
std::vector<std::string> notificationsGiven(const char* log) {
    std::vector<std::string> out;
    std::istringstream in(test::readFile(log));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A rest that ends while another window has the focus sends one notification, and the set
// screen is there; one that ends in front sends none. The chime plays either way (no audio
// device here: that part is WindowCues's). The screen saver stays off all day.
TEST(RestInTheWindow, EndingBehindAnotherWindowSendsOneNotification) {
    const char* log = std::getenv("VANTOR_NOTIFY_LOG");
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (log == nullptr || driver == nullptr || std::string(driver) != "x11") {
        GTEST_SKIP() << "needs X and a notification service: ctest -R window.rest_over_notifies";
    }
    test::TempDir dir("rest-window");
    test::writeFile(dir.path() / "savedata.ini", "[save1]\nFirsttime=0\nProgress=111\n");
    RestingWindow w(dir.path());
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(w.focus(w.backend().window(), true));
    w.frames(20);
    w.press(320, 640);  // Training
    w.press(320, 750);  // Start Today
    w.frames(16);
    w.press(320, 850);  // Done: the first rest
    ASSERT_EQ(w.app().engine().count("obj_training_control_3"), 1);
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);

    SDL_Window* other = SDL_CreateWindow("another app", 0, 0, 200, 200, SDL_WINDOW_SHOWN);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(w.focus(other, false));
    w.frames(60 * 30);
    EXPECT_EQ(w.app().engine().count("obj_training_control_2"), 1);
    ASSERT_TRUE(w.backend().notifier().waitIdle(std::chrono::seconds(20)));
    EXPECT_EQ(notificationsGiven(log),
              std::vector<std::string>{"Rest over \u2014 time for set 2\tVantor Chest Workout"});

    ASSERT_TRUE(w.focus(w.backend().window(), true));
    w.frames(16);
    w.press(320, 850);  // Done: the second rest, watched
    EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
    w.frames(60 * 30);
    EXPECT_EQ(w.app().engine().count("obj_training_control_2"), 1);
    ASSERT_TRUE(w.backend().notifier().waitIdle(std::chrono::seconds(20)));
    EXPECT_EQ(notificationsGiven(log).size(), 1u);
    SDL_DestroyWindow(other);
}

}  // namespace
}  // namespace vantor::sdl
