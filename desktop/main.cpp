// Vantor Chest Workout in a desktop window: reads the command line, then either exports the
// training-day log or wires the SDL backend to the app and runs the loop.
#define SDL_MAIN_HANDLED

#include <iostream>

#include "files/files.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "shell/app_command_line.hpp"
#include "shell/backup.hpp"
#include "shell/csv_export.hpp"

int main(int argc, char** argv) {
    vantor::AppCommand command;
    if (const auto status = vantor::readAppCommandLine(argc, argv, command)) return *status;

    const bool task = !command.exportCsv.empty() || !command.backup.empty() ||
                      !command.restore.empty() || !command.merge.empty();
    if (task) {
        std::string error;
        const std::filesystem::path folder = vantor::files::dataFolder(command.dataDir, error);
        if (folder.empty()) {
            std::cerr << "vantor: no data folder: " << error << '\n';
            return 1;
        }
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
    vantor::InputEvents inputs;
    while (backend.pollInputs(inputs)) {
        backend.beginFrame();
        backend.endFrame(app.frame(inputs));
        inputs.clear();
        backend.waitNextFrame();
    }
    app.quit();
    return 0;
}
