// vantor-sim --data-dir DIR [--clock YYYY-MM-DDTHH:MM:SS] [--seed N]
// Runs the app headless, reading a script from standard input and writing one line per event to
// standard output. A bad option or script line is reported on standard error with exit status 2.
#include <iostream>
#include <optional>
#include <string>

#include "shell/command_line.hpp"
#include "tools/sim/simulator.hpp"

int main(int argc, char** argv) {
    vantor::SimOptions options;
    vantor::cli::CommandLine line(
        "vantor-sim",
        "Runs Vantor Chest Workout headless: a script on standard input, one line per event on "
        "standard output.",
        vantor::cli::OnError::Line);
    vantor::addSimOptions(line, options);
    if (const auto status = line.parse(argc, argv)) return *status;

    std::ios::sync_with_stdio(false);
    std::optional<vantor::Simulator> running;
    try {
        running.emplace(
            options, [](const std::string& text) { std::cout << text << '\n'; },
            [](const std::string& text) { std::cerr << "vantor-sim: " << text << '\n'; });
    } catch (const vantor::FolderInUse& busy) {
        std::cerr << "vantor-sim: " << busy.what() << '\n';
        return 1;
    }
    vantor::Simulator& sim = *running;
    std::string text;
    while (std::getline(std::cin, text)) {
        std::string error;
        if (!sim.run(text, error)) {
            std::cout.flush();
            std::cerr << "vantor-sim: " << error << '\n';
            return 2;
        }
    }
    std::cout.flush();
    return 0;
}
