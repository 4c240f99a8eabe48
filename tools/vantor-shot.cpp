// vantor-shot --data-dir DIR --out FILE.png [--clock YYYY-MM-DDTHH:MM:SS] [--seed N] [--progress]
// Runs a vantor-sim script from standard input, then paints the last frame's draw list with the
// window's renderer into a PNG file: a deterministic screenshot of any screen, with no display
// needed; with --progress, the window's progress view over it, as F3 opens it, and what the view
// says as its parts, one line each on standard output after the script's events: `part KIND
// "WORDS"` (KIND text, heading, picture, button). A bad option or script line is reported on
// standard error with exit status 2; a PNG that cannot be painted or written, with status 1.
#include <iostream>
#include <string>

#include "base/quote.hpp"
#include "platform/sdl/sdl_progress.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "platform/sdl/sdl_screenshot.hpp"
#include "progress/progress_source.hpp"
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
    bool progress = false;
    line.flag("--progress", progress, "Draw the progress view over the frame, as F3 opens it");
    if (const auto status = line.parse(argc, argv)) return *status;

    return vantor::runScriptTool("vantor-shot", options, [&](vantor::Simulator& sim) {
        std::string error;
        vantor::progress::ProgressSource source;
        vantor::sdl::ProgressOverlay overlay([&]() -> const vantor::progress::ProgressView& {
            return source.view(sim.app().store(), sim.platform().clock().now());
        });
        // The parts are laid out with the renderer's fonts, so they are taken while it lives.
        std::vector<vantor::sdl::OverlayPart> parts;
        std::function<void(vantor::sdl::SdlRenderer&)> over;
        if (progress) {
            over = [&overlay, &parts](vantor::sdl::SdlRenderer& r) {
                overlay.draw(r);
                parts = overlay.parts();
            };
        }
        if (!vantor::sdl::paintPng(sim.platform().lastDrawList(), out, error, {}, over)) {
            std::cerr << "vantor-shot: cannot draw " << out.string() << ": " << error << '\n';
            return 1;
        }
        using Kind = vantor::sdl::OverlayPart::Kind;
        for (const vantor::sdl::OverlayPart& p : parts) {
            const char* kind = p.kind == Kind::Heading   ? "heading"
                               : p.kind == Kind::Picture ? "picture"
                               : p.kind == Kind::Button  ? "button"
                                                         : "text";
            std::cout << "part " << kind << ' ' << vantor::base::quoted(p.name) << '\n';
        }
        return 0;
    });
}
