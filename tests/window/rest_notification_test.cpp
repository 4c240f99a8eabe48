// The window app under a real X server (Xvfb) with a stand-in for the desktop's notification
// service on a private session bus (with_notifications.sh; ctest window.rest_over_notifies): a
// rest that ends behind another window calls the person back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/engine.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_cues.hpp"
#include "shell/app.hpp"
#include "save/json.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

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

// The notifications the stand-in service was given (one JSON line each), as "SUMMARY\tBODY".
std::vector<std::string> notificationsGiven(const char* log) {
    std::vector<std::string> out;
    std::istringstream in(test::readFile(log));
    for (std::string line; std::getline(in, line);) {
        const json::Json n = json::parse(line);
        out.push_back(n.value("summary", "?") + "\t" + n.value("body", "?"));
    }
    return out;
}

// A rest that ends while another window has the focus sends one notification, and the set
// screen is there; one that ends in front sends none. The chime plays either way (no audio
// device here: that part is WindowCues's). The screen saver stays off all day.
TEST(RestInTheWindow, EndingBehindAnotherWindowSendsOneNotification) {
    const char* log = std::getenv("VANTOR_NOTIFY_LOG");
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (log == nullptr || driver == nullptr || std::string(driver) != "x11") {
        FAIL() << "needs X and a notification service: ctest -R window.rest_over_notifies";
    }
    test::TempDir dir("rest-window");
    test::writeFile(dir.path() / "savedata.ini", "[save1]\nFirsttime=0\nProgress=111\n");
    RestingWindow w(dir.path());
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(w.focus(w.backend().window(), true));
    w.frames(20);
    w.press(InterstitialOverlay::kCloseX, InterstitialOverlay::kCloseY);  // the advert
    w.press(320, 640);                                                    // Training
    w.press(320, 750);                                                    // Start Today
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
