// Vantor Chest Workout in a desktop window: reads the command line, then either exports the
// training-day log, sets up, runs or stops the sync, or wires the SDL backend to the app and runs
// the loop, in which the sync runs by itself when it is set up.
#define SDL_MAIN_HANDLED

#include <chrono>
#include <iostream>
#include <memory>

#include "app/engine.hpp"
#include "files/files.hpp"
#include "platform/net/desktop_sync.hpp"
#include "platform/sdl/sdl_atspi.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "shell/app_command_line.hpp"
#include "shell/backup.hpp"
#include "shell/csv_export.hpp"
#include "shell/frame_beat.hpp"
#include "sync/history.hpp"
#include "sync/settings.hpp"

int main(int argc, char** argv) {
    vantor::AppCommand command;
    if (const auto status = vantor::readAppCommandLine(argc, argv, command)) return *status;

    const bool task = !command.exportCsv.empty() || !command.backup.empty() ||
                      !command.restore.empty() || !command.merge.empty() ||
                      !command.syncTo.empty() || command.sync || command.syncStop;
    if (task) {
        std::string error;
        const std::filesystem::path folder = vantor::files::dataFolder(command.dataDir, error);
        if (folder.empty()) {
            std::cerr << "vantor: no data folder: " << error << '\n';
            return 1;
        }
        if (!command.syncTo.empty())
            return vantor::net::setUpSyncCommand(folder, command.syncTo, command.syncUser, std::cin,
                                                 std::cout, std::cerr);
        if (command.sync) return vantor::net::syncCommand(folder, std::cout, std::cerr);
        if (command.syncStop) return vantor::net::stopSyncCommand(folder, std::cout, std::cerr);
        if (!command.backup.empty())
            return vantor::backupSaveFile(folder, command.backup, std::cout, std::cerr);
        if (!command.restore.empty())
            return vantor::restoreSaveFile(folder, command.restore, vantor::RestoreMode::Replace,
                                           std::cout, std::cerr);
        if (!command.merge.empty())
            return vantor::restoreSaveFile(folder, command.merge, vantor::RestoreMode::Merge,
                                           std::cout, std::cerr);
        return vantor::exportTrainingLog(folder, command.exportCsv, std::cout, std::cerr);
    }

    vantor::sdl::SdlOptions options;
    options.dataDir = command.dataDir;
    vantor::sdl::SdlBackend backend(std::move(options));
    if (!backend.start()) return 1;
    vantor::App app(backend.platform());
    backend.setFocusKeys([&app](vantor::FocusKey key) { return app.key(key); });
    // Screen readers on the desktop read the screens over AT-SPI where the session has it; a
    // button's action comes in as a tap at its centre.
    vantor::sdl::AccessBridge access;
    if (access.start([&backend](double x, double y) { backend.tap(x, y); })) {
        backend.setKeyWatcher([&access](const SDL_KeyboardEvent& key) { return access.key(key); });
        backend.setLongestWait(50);  // the bus's questions wait at most that long
    }
    if (command.restCues) app.setRestCues(*command.restCues);
    app.launch();
    // Syncs start by themselves once syncing is set up (vantor --sync-to): checked at start.
    std::unique_ptr<vantor::net::BackgroundSync> sync;
    vantor::Platform& platform = backend.platform();
    if (vantor::sync::readSettings(app.store().folder())) {
        // Every outcome is logged; one that waits for the person (a wrong password, a server
        // file that is no save file) is also said in a notification, once, since no sync starts
        // by itself after it. A merged file changes what screens show.
        auto onOutcome = [&app, &platform](const vantor::sync::Outcome& outcome) {
            platform.log.line("sync: " + outcome.line);
            if (outcome.local) app.engine().invalidate();
            if (!vantor::sync::isPassing(outcome.result) &&
                outcome.result != vantor::sync::Result::InStep &&
                outcome.result != vantor::sync::Result::Synced)
                platform.notices.notice("Vantor Chest Workout", outcome.line);
        };
        sync = std::make_unique<vantor::net::BackgroundSync>(
            app.store(), vantor::sync::saveFileHistory(), vantor::net::SyncOptions{}, onOutcome);
    }
    // What a screen reader meets, told again whenever frames ran, an overlay changed or the ring
    // moved; what the screen's change announces is said once.
    std::optional<vantor::Description> told;
    long toldFrame = -1;
    unsigned long toldOverlays = ~0ul;
    std::optional<vantor::Rect> toldRing;
    bool toldFocus = false;
    const auto tellAccess = [&] {
        const std::optional<vantor::Rect> ring = app.focusRing();
        if (app.engine().frame() == toldFrame && backend.overlays().changes() == toldOverlays &&
            ring == toldRing && backend.hasFocus() == toldFocus)
            return;
        toldFrame = app.engine().frame();
        toldOverlays = backend.overlays().changes();
        toldRing = ring;
        toldFocus = backend.hasFocus();
        vantor::sdl::AccessView view = backend.accessView(app.describe(), app.focusedButton());
        view.announce = vantor::announcement(told ? &*told : nullptr, view.screen);
        told = view.screen;
        access.place(backend.screenPlace());
        access.show(view);
    };
    const auto started = std::chrono::steady_clock::now();
    // Frames by the clock, run only when something is due; asleep in between. The syncs look
    // at their schedule at every wake (at least once a second).
    vantor::runByTheClock(
        backend, app,
        [&] {
            access.pump();  // what a screen reader asked, answered at every wake
            if (sync)
                sync->tick(std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                               .count());
            return true;
        },
        [&] {
            backend.showFocus(app.focusRing());
            backend.setTitle(app.screenTitle());
            if (access.running()) {
                tellAccess();
                access.pump();
            }
        });
    sync.reset();  // a request in flight ends; what it had not installed is synced next time
    app.quit();
    return 0;
}
