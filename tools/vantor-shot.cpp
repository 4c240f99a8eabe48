// vantor-shot --data-dir DIR --out FILE.png [--clock YYYY-MM-DDTHH:MM:SS] [--seed N]
// Runs a vantor-sim script from standard input, then draws the last frame's draw list with the
// window's renderer into an off-screen surface and saves it as a PNG: a deterministic
// screenshot of any screen, with no display needed.
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <iostream>
#include <string>

#include "platform/sdl/sdl_assets.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "tools/sim/simulator.hpp"

namespace {

int usage(const std::string& why) {
    std::cerr << "vantor-shot: " << why
              << "\nusage: vantor-shot --data-dir DIR --out FILE.png "
                 "[--clock YYYY-MM-DDTHH:MM:SS] [--seed N] < script\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    vantor::SimOptions options;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--data-dir") {
            options.dataDir = value;
        } else if (arg == "--out") {
            out = value;
        } else if (arg == "--clock") {
            options.clock = vantor::parseClock(value);
            if (!options.clock) return usage("bad --clock " + value);
        } else if (arg == "--seed") {
            std::uint64_t seed = 0;
            auto res = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (res.ec != std::errc{}) return usage("bad --seed " + value);
            options.seed = seed;
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (options.dataDir.empty() || out.empty()) return usage("--data-dir and --out are required");

    vantor::Simulator sim(
        options, [](const std::string& line) { std::cout << line << '\n'; },
        [](const std::string& line) { std::cerr << line << '\n'; });
    for (std::string line; std::getline(std::cin, line);) {
        std::string error;
        if (!sim.run(line, error)) return usage(error);
    }

    if (SDL_Init(0) != 0) return usage(SDL_GetError());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, vantor::sdl::kScreenWidth, vantor::sdl::kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* target = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!target) return usage(SDL_GetError());
    SDL_RenderSetLogicalSize(target, vantor::sdl::kScreenWidth, vantor::sdl::kScreenHeight);
    int status = 0;
    {
        vantor::sdl::SdlRenderer renderer(target, vantor::sdl::assetDir());
        renderer.beginFrame();
        vantor::sdl::drawBackground(target);
        for (const auto& d : sim.platform().lastDraws()) {
            if (d.kind == vantor::headless::DrawCommand::Kind::Text) {
                renderer.text(d.font, d.x, d.y, d.align, d.color, d.text);
            } else {
                renderer.image(d.text, d.frame, d.x, d.y);
            }
        }
        SDL_RenderPresent(target);
        if (IMG_SavePNG(surface, out.c_str()) != 0) status = usage(SDL_GetError());
    }
    SDL_DestroyRenderer(target);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return status;
}
