// The window as a desktop runs it, inside a session bus with the accessibility bus up
// (dbus-run-session, Xvfb; ctest window.asleep_with_the_bridge): the program's own window loop
// with its late services loaded from the build's library. Nothing of the sync, the keyring or the
// bridge is mapped when the first frame is presented; once the bridge is on the bus, the main
// menu left idle runs no frame and sets no timer, by the engine's own count.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "desktop/window.hpp"
#include "platform/sdl/sdl_overlays.hpp"
#include "test_support.hpp"

namespace vantor::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// The libraries of the late services, and theirs that nothing the first frame needs loads (GLib
// itself comes with SDL_ttf's HarfBuzz).
const std::vector<std::string> kLateLibraries = {
    "libcurl",    "libsecret-1",    "libatk-1.0",    "libatk-bridge-2.0",
    "libatspi",   "libgobject-2.0", "libgio-2.0",    "libgnutls",
    "libnghttp2", "libssh2",        "libgssapi_krb5"};

std::vector<std::string> lateLibrariesMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    std::vector<std::string> found;
    for (const std::string& name : kLateLibraries)
        if (text.str().find("/" + name + ".so") != std::string::npos) found.push_back(name);
    return found;
}

TEST(WindowWithBus, LightAtTheFirstPresentAndAsleepWithTheBridgeUp) {
    const auto dir = test::freshDir("window-bus");
    sdl::SdlOptions options;
    options.dataDir = dir / "data";
    Window window(std::move(options), VANTOR_DESKTOP_LIBRARY);
    ASSERT_TRUE(window.start());
    sdl::SdlBackend& backend = window.backend();
    const Engine& engine = window.app().engine();

    std::optional<std::vector<std::string>> atFirstPresent;
    enum class Step { Advert, Settle, Idle, Done } step = Step::Advert;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    auto until = deadline;
    long frames = 0;
    long timers = 0;
    std::uint64_t wakes = 0;
    bool timedOut = false;
    window.run([&] {
        if (!atFirstPresent && backend.framesPainted() > 0) atFirstPresent = lateLibrariesMapped();
        if (Clock::now() > deadline) {
            timedOut = true;
            return false;
        }
        switch (step) {
            case Step::Advert:
                // The house advert comes up over the main menu a moment after the start; it is
                // closed as a person does, and the menu is then left alone.
                if (backend.overlays().isOpen()) {
                    backend.tap(sdl::InterstitialOverlay::kCloseX,
                                sdl::InterstitialOverlay::kCloseY);
                    step = Step::Settle;
                    until = Clock::now() + std::chrono::seconds(1);
                }
                break;
            case Step::Settle:
                if (Clock::now() > until) {
                    step = Step::Idle;
                    frames = engine.framesRun();
                    timers = engine.timersSet();
                    wakes = backend.wakes();
                    until = Clock::now() + std::chrono::seconds(3);
                }
                break;
            case Step::Idle:
                if (Clock::now() > until) step = Step::Done;
                break;
            case Step::Done:
                return false;
        }
        return true;
    });
    ASSERT_FALSE(timedOut) << "the advert never came, or the menu never settled";
    ASSERT_TRUE(atFirstPresent.has_value());
    EXPECT_EQ(*atFirstPresent, std::vector<std::string>{});
    EXPECT_TRUE(window.screenReadersUp());
    EXPECT_FALSE(backend.overlays().isOpen());
    EXPECT_EQ(engine.framesRun() - frames, 0);
    EXPECT_EQ(engine.timersSet() - timers, 0);
    // What wakes it is counted too: the once-a-second looks at most, never the bus.
    EXPECT_LE(backend.wakes() - wakes, 4u);
    window.quit();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantor::desktop
