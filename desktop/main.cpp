// Vantor Chest Workout in a desktop window: reads the command line, then either exports the
// training-day log or the next reminder, sets up, runs or stops the sync, or wires the SDL backend
// to the app and runs the loop, in which the sync runs by itself when it is set up.
#define SDL_MAIN_HANDLED

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>

#include "app/engine.hpp"
#include "app/local_clock.hpp"
#include "files/files.hpp"
#include "platform/linux/spawn.hpp"
#include "platform/net/desktop_sync.hpp"
#include "platform/sdl/sdl_atspi.hpp"
#include "platform/sdl/sdl_atspi_wait.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_waiter.hpp"
#include "shell/app.hpp"
#include "shell/app_command_line.hpp"
#include "shell/backup.hpp"
#include "shell/calendar.hpp"
#include "shell/csv_export.hpp"
#include "shell/frame_beat.hpp"
#include "sync/history.hpp"
#include "sync/settings.hpp"

int main(int argc, char** argv) {
    vantor::AppCommand command;
    if (const auto status = vantor::readAppCommandLine(argc, argv, command)) return *status;

    if (command.waitReminders) {
        // The waiter is a program of its own that maps nothing of the window's libraries: this
        // process becomes it, with the same data folder.
        const std::filesystem::path waiter = vantor::sdl::waiterProgram(vantor::proc::ownFolder());
        std::vector<std::string> args;
        if (!command.dataDir.empty()) args = {"--data-dir", command.dataDir.string()};
        vantor::proc::replaceWith(waiter, args);
        std::cerr << "vantor: cannot start the reminder waiter " << waiter.string() << ": "
                  << std::strerror(errno) << '\n';
        return 1;
    }

    const bool task = !command.exportCsv.empty() || !command.exportCalendar.empty() ||
                      !command.backup.empty() || !command.restore.empty() ||
                      !command.merge.empty() || !command.syncTo.empty() || command.sync ||
                      command.syncStop;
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
        if (!command.exportCalendar.empty())
            return vantor::exportCalendar(folder, command.exportCalendar, vantor::localNow(),
                                          std::time(nullptr), vantor::systemSecondsOf, std::cout,
                                          std::cerr);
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
    // The bridge answers the bus in GLib's main context, whose descriptors the window's sleep
    // watches with the display's: a question wakes the window at once, and nothing else of it.
    vantor::sdl::AccessBridge access;
    vantor::sdl::GlibWait glib;
    if (access.start([&backend](double x, double y) { backend.tap(x, y); }))
        backend.addWaitSource(glib);
    if (command.restCues) app.setRestCues(*command.restCues);
    // Before the backend's first look at the reminders, which goes by the switch.
    if (command.reminders) app.setReminders(*command.reminders);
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
            if (vantor::sync::waitsForPerson(outcome.result))
                platform.notices.notice("Vantor Chest Workout", outcome.line);
        };
        sync = std::make_unique<vantor::net::BackgroundSync>(
            app.store(), vantor::sync::saveFileHistory(), vantor::net::SyncOptions{}, onOutcome);
    }
    const auto started = std::chrono::steady_clock::now();
    // Frames by the clock, run only when something is due; asleep in between. The syncs look
    // at their schedule at every wake (at least once a second).
    vantor::runByTheClock(
        backend, app,
        [&] {
            if (sync)
                sync->tick(std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                               .count());
            return true;
        },
        [&] {
            backend.showFocus(app.focusRing());
            backend.setTitle(app.screenTitle());
            if (access.running())
                access.show(app.describe(), vantor::windowTitle(app.screenTitle()),
                            app.focusRing());
        });
    backend.removeWaitSource(glib);
    sync.reset();  // a request in flight ends; what it had not installed is synced next time
    app.quit();
    return 0;
}
