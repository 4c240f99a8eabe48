#include "desktop/window.hpp"

#include <chrono>

#include "app/engine.hpp"
#include "platform/sdl/sdl_notify.hpp"
#include "shell/frame_beat.hpp"
#include "sync/settings.hpp"

namespace vantor::desktop {

Window::Window(sdl::SdlOptions options, std::filesystem::path services)
    : backend_(std::move(options)), servicesLibrary_(std::move(services)) {}

Window::~Window() {
    quit();
}

bool Window::start(const Switches& switches) {
    if (!backend_.start()) return false;
    app_.emplace(backend_.platform());
    backend_.setFocusKeys([this](FocusKey key) { return app_->key(key); });
    if (switches.restCues) app_->setRestCues(*switches.restCues);
    // Before the backend's first look at the reminders, which goes by the switch.
    if (switches.reminders) app_->setReminders(*switches.reminders);
    app_->launch();
    return true;
}

void Window::startLate() {
    lateStarted_ = true;
    const bool bus = sdl::sessionBusNamed();
    const bool syncSetUp = sync::readSettings(app_->store().folder()).has_value();
    if (!bus && !syncSetUp) return;  // nothing to load the services for
    std::string error;
    DesktopServices* services = loadDesktopServices(error, servicesLibrary_);
    Platform& platform = backend_.platform();
    if (services == nullptr) {
        platform.log.line("screen readers and syncing are off: " + error);
        return;
    }
    // Screen readers on the desktop read the screens over AT-SPI where the session has it; a
    // button's action comes in as a tap at its centre. The bridge answers the bus in GLib's
    // main context, whose descriptors the window's sleep watches with the display's: a
    // question wakes the window at once, and nothing else of GLib does.
    if (bus) {
        readers_ = services->screenReaders();
        if (readers_->start([this](double x, double y) { backend_.tap(x, y); })) {
            backend_.addWaitSource(readers_->waitSource());
            // The tree is first told at a wake half a second on (the window wakes at least once
            // a second), once the registry has told the screen readers of the app: what the
            // bridge says before, they do not hear.
            readersFrom_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            backend_.setKeyWatcher(
                [this](const SDL_KeyboardEvent& key) { return readers_ && readers_->key(key); });
        } else {
            readers_.reset();
        }
    }
    // Syncs start by themselves once syncing is set up (vantor --sync-to). Every outcome is
    // logged; one that waits for the person (a wrong password, a server file that is no save
    // file) is also said in a notification, once, since no sync starts by itself after it. A
    // merged file changes what screens show.
    if (syncSetUp) {
        sync_ = services->windowSync(app_->store(), [this](const sync::Outcome& outcome) {
            Platform& platform = backend_.platform();
            platform.log.line("sync: " + outcome.line);
            if (outcome.local) app_->engine().invalidate();
            if (sync::waitsForPerson(outcome.result))
                platform.notices.notice("Vantor Chest Workout", outcome.line);
        });
    }
}

void Window::run(const std::function<bool()>& keepOn) {
    const auto started = std::chrono::steady_clock::now();
    // Frames by the clock, run only when something is due; asleep in between. The syncs look
    // at their schedule at every wake (at least once a second).
    runByTheClock(
        backend_, *app_,
        [&] {
            if (keepOn && !keepOn()) return false;
            if (!lateStarted_ && backend_.framesPainted() > 0) startLate();
            if (sync_)
                sync_->tick(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count());
            return true;
        },
        [&] {
            backend_.showFocus(app_->focusRing());
            backend_.setTitle(app_->screenTitle());
            if (readers_ && std::chrono::steady_clock::now() >= readersFrom_) tellReaders();
        });
}

void Window::tellReaders() {
    const std::optional<Rect> ring = app_->focusRing();
    const bool focus = backend_.hasFocus();
    if (app_->engine().frame() == told_.frame && backend_.overlays().changes() == told_.overlays &&
        ring == told_.ring && focus == told_.focus)
        return;
    told_.frame = app_->engine().frame();
    told_.overlays = backend_.overlays().changes();
    told_.ring = ring;
    told_.focus = focus;
    sdl::AccessView view = backend_.accessView(app_->describe(), app_->focusedButton());
    view.now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    view.announce = announcement(told_.screen ? &*told_.screen : nullptr, view.screen);
    told_.screen = view.screen;
    readers_->show(view, backend_.screenPlace());
}

void Window::quit() {
    backend_.setKeyWatcher({});
    if (readers_) backend_.removeWaitSource(readers_->waitSource());
    sync_.reset();
    readers_.reset();
    if (app_) {
        app_->quit();
        app_.reset();
    }
}

}  // namespace vantor::desktop
