// The window as a desktop runs it, inside a session bus with the accessibility bus up
// (dbus-run-session, Xvfb; ctest window.asleep_with_the_bridge): the program's own window loop
// with its late services loaded from the build's library. Nothing of the sync, the keyring or the
// bridge is mapped when the first frame is presented; once the bridge is on the bus, the main
// menu left idle runs no frame and sets no timer, by the engine's own count.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "desktop/window.hpp"
#include "platform/sdl/sdl_overlays.hpp"
#include "save/save_file.hpp"
#include "sync/settings.hpp"
#include "sync/support.hpp"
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

// A sleep of the test's own that ends by `at`, so that the loop asks the test's clock again
// then: the window itself sleeps until something comes.
class Until final : public sdl::WaitSource {
  public:
    Clock::time_point at = Clock::now();
    int prepare(std::vector<pollfd>&) override {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }
    void dispatch(std::span<const pollfd>) override {}
};

TEST(WindowWithBus, LightAtTheFirstPresentAndAsleepWithTheBridgeUp) {
    const auto dir = test::freshDir("window-bus");
    sdl::SdlOptions options;
    options.dataDir = dir / "data";
    Window window(std::move(options), VANTOR_DESKTOP_LIBRARY);
    ASSERT_TRUE(window.start());
    sdl::SdlBackend& backend = window.backend();
    const Engine& engine = window.app().engine();

    std::optional<std::vector<std::string>> atFirstPresent;
    enum class Step { Advert, Settle, Idle } step = Step::Advert;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    auto until = deadline;
    Until wakeAt;
    wakeAt.at = deadline;
    backend.addWaitSource(wakeAt);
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
                    wakeAt.at = until;
                }
                break;
            case Step::Settle:
                if (Clock::now() > until) {
                    step = Step::Idle;
                    frames = engine.framesRun();
                    timers = engine.timersSet();
                    wakes = backend.wakes();
                    until = Clock::now() + std::chrono::seconds(3);
                    wakeAt.at = until;
                }
                break;
            case Step::Idle:
                if (Clock::now() > until) {  // what the idle span cost, then the end
                    frames = engine.framesRun() - frames;
                    timers = engine.timersSet() - timers;
                    wakes = backend.wakes() - wakes;
                    return false;
                }
                break;
        }
        return true;
    });
    ASSERT_FALSE(timedOut) << "the advert never came, or the menu never settled";
    ASSERT_TRUE(atFirstPresent.has_value());
    EXPECT_EQ(*atFirstPresent, std::vector<std::string>{});
    EXPECT_TRUE(window.screenReadersUp());
    EXPECT_FALSE(backend.overlays().isOpen());
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(timers, 0);
    // Nor does anything wake it: not the bus, not a look at the files or the clock (the one wake
    // is the test's own, at the end).
    EXPECT_LE(wakes, 1u);
    backend.removeWaitSource(wakeAt);
    window.quit();
    std::filesystem::remove_all(dir);
}

// The window's syncs wake it only when they have something to do: the start's sync ends and is
// recorded while the window sleeps (its worker's end wakes it), and a training day saved makes
// a sync some seconds later (the kernel tells of the save file's write), with a handful of
// wakes in all. Without a session bus, so that the app password is kept in the data folder.
TEST(WindowWithSync, TheSyncsWakeTheSleepingWindowForWhatTheyDo) {
    const auto dir = test::freshDir("window-sync");
    test::WebDavServer server;
    const std::filesystem::path data = dir / "data";
    std::filesystem::create_directories(data);
    sync::Settings settings;
    settings.folder = server.folderUrl();
    settings.user = test::WebDavServer::kUser;
    ASSERT_TRUE(sync::writeSettings(data, settings).ok);
    ASSERT_TRUE(sync::PasswordFile(data).write(test::WebDavServer::kPassword).ok);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    sdl::SdlOptions options;
    options.dataDir = data;
    Window window(std::move(options), VANTOR_DESKTOP_LIBRARY);
    ASSERT_TRUE(window.start());
    sdl::SdlBackend& backend = window.backend();
    Until wakeAt;
    backend.addWaitSource(wakeAt);
    const auto lastOutcome = [&] {
        const std::optional<sync::Settings> now = sync::readSettings(data);
        return now ? now->lastOutcome : std::string();
    };
    // Runs the window until `done` or `seconds` have passed; the wakes that took.
    const auto runUntil = [&](const std::function<bool()>& done, int seconds) {
        wakeAt.at = Clock::now() + std::chrono::seconds(seconds);
        const std::uint64_t before = backend.wakes();
        window.run([&] { return !done() && Clock::now() < wakeAt.at; });
        return backend.wakes() - before;
    };
    runUntil([&] { return window.syncing() && !lastOutcome().empty(); }, 30);
    ASSERT_FALSE(lastOutcome().empty()) << "the start's sync never ended";

    // A day saved, as the feedback screen saves it.
    IniStore& store = window.app().store();
    store.open(save::kFileName);
    store.writeReal(save::kSave1, save::kDay, 1);
    store.writeString(save::kDate, "0", "1/3/2026");
    store.writeReal(save::kDailytotal, "0", 20);
    ASSERT_TRUE(store.close());
    const auto serverHasTheDay = [&] {
        return test::readFile(server.file()).find("Dailytotal") != std::string::npos;
    };
    const std::uint64_t wakes = runUntil(serverHasTheDay, 30);
    EXPECT_TRUE(serverHasTheDay()) << "no sync after the day was saved: " << lastOutcome();
    // The write, the sync due a few seconds later, its worker's end; a few more at most.
    EXPECT_LE(wakes, 8u);
    backend.removeWaitSource(wakeAt);
    window.quit();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vantor::desktop
