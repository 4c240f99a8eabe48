// vantor-sim --data-dir DIR [--clock YYYY-MM-DDTHH:MM:SS] [--seed N]
// Runs the app headless, reading a script from standard input and writing one line per event to
// standard output. A bad option or script line is reported on standard error with exit status 2;
// a data folder another running copy holds, with status 1.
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

    return vantor::runScriptTool("vantor-sim", options);
}
