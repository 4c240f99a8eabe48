// vantor-shot --data-dir DIR --out FILE.png [--clock YYYY-MM-DDTHH:MM:SS] [--seed N]
// Runs a vantor-sim script from standard input, then paints the last frame's draw list with the
// window's renderer into a PNG file: a deterministic screenshot of any screen, with no display
// needed. A bad option or script line is reported on standard error with exit status 2; a PNG
// that cannot be painted or written, with status 1.
#include <iostream>
#include <string>

#include "platform/sdl/sdl_screenshot.hpp"
#include "shell/command_line.hpp"
#include "tools/sim/simulator.hpp"

int main(int argc, char** argv) {
    vantor::SimOptions options;
    std::filesystem::path out;
    vantor::cli::CommandLine line(
        "vantor-shot",
        "Runs a vantor-sim script from standard input and draws its last frame into a PNG file.",
        vantor::cli::OnError::Line);
    vantor::addSimOptions(line, options);
    line.path("--out", "FILE.png", out, "The PNG file to write", vantor::cli::Need::Required);
    if (const auto status = line.parse(argc, argv)) return *status;

    return vantor::runScriptTool("vantor-shot", options, [&out](vantor::Simulator& sim) {
        std::string error;
        if (vantor::sdl::paintPng(sim.platform().lastDrawList(), out, error)) return 0;
        std::cerr << "vantor-shot: cannot draw " << out.string() << ": " << error << '\n';
        return 1;
    });
}
