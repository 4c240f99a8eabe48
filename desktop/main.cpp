// Vantor Chest Workout in a desktop window: reads the command line, then either exports the
// training-day log or wires the SDL backend to the app and runs the loop.
#define SDL_MAIN_HANDLED

#include <iostream>

#include "files/files.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "shell/app_command_line.hpp"
#include "shell/csv_export.hpp"

int main(int argc, char** argv) {
    vantor::AppCommand command;
    if (const auto status = vantor::readAppCommandLine(argc, argv, command)) return *status;

    if (!command.exportCsv.empty()) {
        std::string error;
        const std::filesystem::path folder = vantor::files::dataFolder(command.dataDir, error);
        if (folder.empty()) {
            std::cerr << "vantor: no data folder: " << error << '\n';
            return 1;
        }
        return vantor::exportTrainingLog(folder, command.exportCsv, std::cout, std::cerr);
    }

    vantor::sdl::SdlOptions options;
    options.dataDir = command.dataDir;
    vantor::sdl::SdlBackend backend(std::move(options));
    if (!backend.start()) return 1;
    vantor::App app(backend.platform());
    backend.setFocusKeys([&app](vantor::FocusKey key) { return app.key(key); });
    app.launch();
    vantor::InputEvents inputs;
    while (backend.pollInputs(inputs)) {
        backend.beginFrame();
        app.frame(inputs);
        backend.showFocus(app.focusRing());
        backend.setTitle(app.screenTitle());
        backend.endFrame();
        inputs.clear();
        backend.waitNextFrame();
    }
    app.quit();
    return 0;
}
