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

#include "app_window.hpp"
#include "save/json.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

using RestingWindow = AppWindow;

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
