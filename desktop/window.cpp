#include "desktop/window.hpp"

#include <poll.h>

#include <cstdlib>
#include <vector>

#include "app/engine.hpp"
#include "platform/sdl/sdl_notify.hpp"
#include "platform/sdl/sdl_progress.hpp"
#include "progress/progress_words.hpp"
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
    backend_.sideButtons().add(
        {std::string(progress::kTitle), sdl::ProgressOverlay::kKey, [this] { openProgress(); }});
    if (switches.restCues) app_->setRestCues(*switches.restCues);
    // Before the backend's first look at the reminders, which goes by the switch.
    if (switches.reminders) app_->setReminders(*switches.reminders);
    app_->launch();
    // "Your data": a button of the window beside the screen, and F2.
    data_ = std::make_unique<WindowDataService>(
        *app_,
        WindowDataService::Syncs{.services = [this](std::string& error) { return services(error); },
                                 .setUp =
                                     [this] {
                                         if (sync_) {
                                             sync_->syncNow();
                                         } else {
                                             startSyncs();
                                         }
                                     },
                                 .stopped = [this] { stopSyncs(); },
                                 .wake = [this] { backend_.wakeUp(); }});
    data_->setProgress([this] { openProgress(); });
    backend_.sideButtons().add({"Your data", SDLK_F2, [this] { openDataDialog(); }});
    backend_.addWaitSource(chooser_);
    return true;
}

void Window::openProgress() {
    backend_.overlays().open(
        std::make_unique<sdl::ProgressOverlay>([this]() -> const progress::ProgressView& {
            return progress_.view(app_->store(), backend_.platform().clock.now());
        }));
}

void Window::openDataDialog() {
    sdl::OverlayQueue& overlays = backend_.overlays();
    if (overlays.isOpen() || !data_) return;
    const std::string parent = sdl::portalWindowHandle(backend_.window());
    const char* home = std::getenv("HOME");
    overlays.open(std::make_unique<sdl::DataDialogOverlay>(
        *data_, chooser_, parent, [&overlays] { overlays.changed(); },
        home != nullptr && *home != '\0' ? std::filesystem::path(home)
                                         : std::filesystem::current_path()));
}

DesktopServices* Window::services(std::string& error) {
    if (services_ == nullptr) services_ = loadDesktopServices(error, servicesLibrary_);
    return services_;
}

void Window::startSyncs() {
    std::string error;
    DesktopServices* late = services(error);
    if (late == nullptr) {
        backend_.platform().log.line("syncing is off: " + error);
        return;
    }
    // Every outcome is logged; one that waits for the person (a wrong password, a server file
    // that is no save file) is also said in a notification, once, since no sync starts by itself
    // after it. A merged file changes what screens show.
    sync_ = late->windowSync(app_->store(), [this](const sync::Outcome& outcome) {
        Platform& platform = backend_.platform();
        platform.log.line("sync: " + outcome.line);
        if (outcome.local) app_->engine().invalidate();
        if (sync::waitsForPerson(outcome.result))
            platform.notices.notice("Vantor Chest Workout", outcome.line);
        backend_.overlays().changed();  // a data dialog showing says the outcome
    });
    backend_.addWaitSource(*sync_);
}

void Window::stopSyncs() {
    if (sync_) backend_.removeWaitSource(*sync_);
    sync_.reset();
}

void Window::startLate() {
    lateStarted_ = true;
    const bool bus = sdl::sessionBusNamed();
    const bool syncSetUp = sync::readSettings(app_->store().folder()).has_value();
    if (!bus && !syncSetUp) return;  // nothing to load the services for
    std::string error;
    DesktopServices* services = this->services(error);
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
    // Syncs start by themselves once syncing is set up (vantor --sync-to, or the data dialog).
    if (syncSetUp) startSyncs();
}

void Window::run(const std::function<bool()>& keepOn) {
    // Frames by the clock, run only when something is due; asleep in between, woken also by
    // the bridge's and the syncs' own wait sources (which look at the syncs' schedule).
    runByTheClock(
        backend_, *app_,
        [&] {
            if (keepOn && !keepOn()) return false;
            if (!lateStarted_ && backend_.framesPainted() > 0) startLate();
            pollData();  // its keyring work's end wakes the window (Syncs::wake)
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
    Description screen = app_->describe();
    backend_.sideButtons().describe(screen);
    sdl::AccessView view = backend_.accessView(std::move(screen), app_->focusedButton());
    view.now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    view.announce = announcement(told_.screen ? &*told_.screen : nullptr, view.screen);
    told_.screen = view.screen;
    readers_->show(view, backend_.screenPlace());
}

void Window::pollData() {
    // A set-up or a stop whose keyring work has ended: the data dialog showing says how it went.
    if (data_ && data_->poll()) backend_.overlays().changed();
}

void Window::tickSyncs() {
    pollData();
    if (!sync_) return;
    std::vector<pollfd> fds;
    (void)sync_->prepare(fds);
    if (!fds.empty()) (void)::poll(fds.data(), fds.size(), 0);
    sync_->dispatch(fds);
}

void Window::quit() {
    backend_.setKeyWatcher({});
    if (readers_) backend_.removeWaitSource(readers_->waitSource());
    backend_.removeWaitSource(chooser_);
    chooser_.cancel();
    stopSyncs();
    readers_.reset();
    if (app_) {
        app_->quit();
        app_.reset();
    }
}

}  // namespace vantor::desktop
