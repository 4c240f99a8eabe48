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
#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "shell/app_command_line.hpp"
#include "shell/backup.hpp"
#include "shell/csv_export.hpp"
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
    app.launch();
    // Syncs start by themselves once syncing is set up (vantor --sync-to): checked at start.
    std::unique_ptr<vantor::net::BackgroundSync> sync;
    if (vantor::sync::readSettings(app.store().folder()))
        sync = std::make_unique<vantor::net::BackgroundSync>(app.store(),
                                                             vantor::sync::saveFileHistory());
    const auto started = std::chrono::steady_clock::now();
    vantor::InputEvents inputs;
    while (backend.pollInputs(inputs)) {
        if (backend.takeServicesChanged()) app.engine().wake();
        backend.beginFrame();
        backend.endFrame(app.frame(inputs));
        inputs.clear();
        if (sync)
            sync->tick(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        backend.waitNextFrame();
    }
    sync.reset();  // a request in flight ends; what it had not installed is synced next time
    app.quit();
    return 0;
}
