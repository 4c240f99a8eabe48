// The window's cost of painting one frame of a screen with SDL's software renderer: the
// background, every text and image of the screen through the window's renderer, and the
// present. The screen is reached on the headless backend and its last frame's draw list is
// painted, so exactly what the app draws is timed, at scale 1 (640 x 1136 pixels). The steady
// frame finds every text and image rasterised already; the cold frame starts from a new
// renderer, as the first frame after launch does.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "program/datetime.hpp"
#include "shell/app.hpp"
#include "tools/sim/simulator.hpp"

namespace {

namespace fs = std::filesystem;
using vantor::headless::DrawCommand;

// The assets of the source tree this file belongs to.
const fs::path kAssets = fs::path(__FILE__).parent_path().parent_path() / "assets";
const double kClock = *vantor::parseClock("2026-03-05T07:30:00");

// The draw list of the screen `script` leads to, from a save file with 35 logged days.
std::vector<DrawCommand> drawsOf(const std::string& script) {
    const fs::path dir =
        fs::temp_directory_path() / ("vantor-bench-sdl-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string text =
        "[save1]\nFirsttime=0\nProgress=231\nTotal=1400\nDay=35\nNextworkout=46087.3125\n";
    std::string dates = "[Date]\n", counts = "[Dailytotal]\n";
    for (int i = 0; i < 35; ++i) {
        dates += std::to_string(i) + "=\"" + vantor::program::dateText(kClock - 35 + i) + "\"\n";
        counts += std::to_string(i) + "=" + std::to_string(30 + i % 20) + "\n";
    }
    std::ofstream(dir / "savedata.ini") << text << dates << counts;
    vantor::Simulator sim(
        {dir, kClock, 1}, [](const std::string&) {}, [](const std::string&) {});
    sim.script(script);
    sim.frames(1);
    std::vector<DrawCommand> draws = sim.platform().lastDraws();
    fs::remove_all(dir);
    return draws;
}

// A software renderer over a screen-sized surface, as the headless window has.
struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Target() {
        SDL_Init(0);
        surface = SDL_CreateRGBSurfaceWithFormat(
            0, vantor::sdl::kScreenWidth, vantor::sdl::kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
        if (renderer)
            SDL_RenderSetLogicalSize(renderer, vantor::sdl::kScreenWidth,
                                     vantor::sdl::kScreenHeight);
    }
    ~Target() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

void paint(vantor::sdl::SdlRenderer& r, SDL_Renderer* target,
           const std::vector<DrawCommand>& draws) {
    r.beginFrame();
    vantor::sdl::drawBackground(target);
    for (const auto& d : draws) {
        if (d.kind == DrawCommand::Kind::Text) {
            r.text(d.font, d.x, d.y, d.align, d.color, d.text);
        } else {
            r.image(d.text, d.frame, d.x, d.y);
        }
    }
    SDL_RenderPresent(target);
}

const std::string kOverview = "frames 20\npress 320 637\nframes 20";
const std::string kRecord1 = "frames 20\npress 320 780\nframes 20";

void BM_SdlFrame(benchmark::State& st, std::string script) {
    const std::vector<DrawCommand> draws = drawsOf(script);
    Target t;
    if (!t.renderer) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    vantor::sdl::SdlRenderer r(t.renderer, kAssets, [](std::string_view) {});
    paint(r, t.renderer, draws);  // rasterises everything once
    for (auto _ : st) paint(r, t.renderer, draws);
    st.counters["draws"] = static_cast<double>(draws.size());
}
BENCHMARK_CAPTURE(BM_SdlFrame, main_menu, std::string("frames 20"));
BENCHMARK_CAPTURE(BM_SdlFrame, overview, kOverview);
BENCHMARK_CAPTURE(BM_SdlFrame, set, kOverview + "\npress 320 750\nframes 20");
BENCHMARK_CAPTURE(BM_SdlFrame, innerchest_tutorial,
                  kOverview +
                      "\npress 320 750\nframes 20\npress 320 850\nframes 20\npress 320 850\n"
                      "frames 20\npress 320 850\nframes 20\npress 320 850\nframes 20\n"
                      "press 320 750\nframes 20");
BENCHMARK_CAPTURE(BM_SdlFrame, record_page_1, kRecord1);
BENCHMARK_CAPTURE(BM_SdlFrame, record_page_2, kRecord1 + "\npress 320 650\nframes 20");
BENCHMARK_CAPTURE(BM_SdlFrame, settings, std::string("frames 20\npress 320 857\nframes 20"));

// The part every screen shares: the background and the present, with nothing on top.
void BM_SdlBackgroundOnly(benchmark::State& st) {
    Target t;
    if (!t.renderer) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : st) {
        vantor::sdl::drawBackground(t.renderer);
        SDL_RenderPresent(t.renderer);
    }
}
BENCHMARK(BM_SdlBackgroundOnly);

// The first frame of a screen: fonts opened, every text and image rasterised. Prepared, as the
// window paints it: what the frame brings new is rasterised ahead, side by side on a few threads
// (SdlRenderer::prepare), then drawn; otherwise one draw at a time.
void BM_SdlColdFrame(benchmark::State& st, std::string script, bool prepared) {
    const std::vector<DrawCommand> draws = drawsOf(script);
    Target t;
    if (!t.renderer) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : st) {
        vantor::sdl::SdlRenderer r(t.renderer, kAssets, [](std::string_view) {});
        if (prepared) {
            r.beginFrame();
            r.prepare(draws);
        }
        paint(r, t.renderer, draws);
    }
}
const std::string kRecord2 = kRecord1 + "\npress 320 650\nframes 20";
BENCHMARK_CAPTURE(BM_SdlColdFrame, main_menu, std::string("frames 20"), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlColdFrame, overview, kOverview, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlColdFrame, record_page_2, kRecord2, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlColdFrame, main_menu_prepared, std::string("frames 20"), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlColdFrame, overview_prepared, kOverview, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SdlColdFrame, record_page_2_prepared, kRecord2, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// One frame of the window app idle on the main menu, as its loop runs it less the sleep: the
// events polled, the app's frame drawn into the recorder and found the same as what the window
// shows, so nothing is painted. Dummy video, so the X server's share is not in it.
void BM_SdlIdleFrame(benchmark::State& st) {
    const fs::path dir =
        fs::temp_directory_path() / ("vantor-bench-idle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        vantor::sdl::SdlOptions options;
        options.dataDir = dir;
        options.assetDir = kAssets;
        vantor::sdl::SdlBackend backend(options);
        if (!backend.start()) {
            st.SkipWithError("no window");
            return;
        }
        vantor::App app(backend.platform());
        app.launch();
        vantor::InputEvents inputs;
        auto frame = [&] {
            backend.pollInputs(inputs);
            backend.beginFrame();
            backend.endFrame(app.frame(inputs));
            inputs.clear();
        };
        for (int i = 0; i < 30; ++i) frame();
        const auto painted = backend.framesPainted();
        for (auto _ : st) frame();
        st.counters["painted"] = static_cast<double>(backend.framesPainted() - painted);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SdlIdleFrame);
