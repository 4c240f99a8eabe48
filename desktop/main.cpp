// Vantor Chest Workout in a desktop window: reads the command line, then either becomes the
// reminder waiter (--wait-reminders, waiter/main.cpp), exports the training-day log or the next
// reminder, sets up, runs or stops the sync (through the late services, desktop/services.hpp),
// or runs the window (desktop/window.hpp), in which the sync runs by itself when it is set up. A
// start on a folder whose window is open brings that window to the front instead.
#define SDL_MAIN_HANDLED

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/local_clock.hpp"

#include "desktop/services.hpp"
#include "desktop/window.hpp"
#include "files/files.hpp"
#include "platform/linux/spawn.hpp"
#include "platform/sdl/sdl_waiter.hpp"
#include "shell/app_command_line.hpp"
#include "shell/backup.hpp"
#include "shell/calendar.hpp"
#include "shell/csv_export.hpp"
#include "shell/standard_streams.hpp"

int main(int argc, char** argv) {
    vantor::AppCommand command;
    // The program's name alone (the desktop's launcher) leaves every option at its default: the
    // command line's reader and the standard streams are then never set up.
    if (argc > 1) {
        vantor::useStandardStreams();
        if (const auto status = vantor::readAppCommandLine(argc, argv, command)) return *status;
    }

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
        if (!command.syncTo.empty() || command.sync || command.syncStop) {
            // The network and the keyring are in the app's library of late services.
            std::string why;
            vantor::desktop::DesktopServices* services = vantor::desktop::loadDesktopServices(why);
            if (services == nullptr) {
                std::cerr << "vantor: syncing is not available: " << why << '\n';
                return 1;
            }
            if (!command.syncTo.empty())
                return services->setUpSync(folder, command.syncTo, command.syncUser, std::cin,
                                           std::cout, std::cerr);
            if (command.sync) return services->sync(folder, std::cout, std::cerr);
            return services->stopSync(folder, std::cout, std::cerr);
        }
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
    // A start on a folder whose window is open brings that window to the front and ends with
    // status 0; one with a switch, which that window would not take, says it is already running.
    options.toFrontWhenOpen = !command.restCues && !command.reminders;
    vantor::desktop::Window window(std::move(options));
    if (!window.start({command.restCues, command.reminders}))
        return window.backend().broughtOpenWindowToFront() ? 0 : 1;
    window.run();
    window.quit();
    return 0;
}
