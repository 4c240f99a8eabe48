// Wakes a second and CPU time of the window app asleep between its frames, beside the floors:
// idle on the main menu against a bare SDL window blocked in SDL_WaitEvent, and during a rest
// against one that repaints a number once a second. Same window (450 x 800, SDL's software
// renderer, the app's logical size) and font (DejaVu Sans). Rounds interleaved; medians and
// the spread. Goals: idle at most 3 wakes a second, a rest at most 4.
// usage: xvfb-run -a bench_sdl_asleep [SECONDS] [ROUNDS]
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_ttf.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"
#include "shell/frame_beat.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Figure {
    double wakes = 0;  // a second
    double cpuMs = 0;  // milliseconds of CPU a second
};

// The floors. `restNumber`: repaint a number once a second; otherwise block in SDL_WaitEvent.
Figure floorRun(bool restNumber, double seconds) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    TTF_Init();
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_RenderSetLogicalSize(renderer, 640, 1136);
    TTF_Font* font = TTF_OpenFont(kFont, 90);
    int n = 60;
    const auto paint = [&] {
        SDL_SetRenderDrawColor(renderer, 0xf4, 0xf7, 0xfb, 255);
        SDL_RenderClear(renderer);
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, std::to_string(n).c_str(), {0, 0, 0, 255});
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        const SDL_Rect where{320 - s->w / 2, 500 - s->h / 2, s->w, s->h};
        SDL_RenderCopy(renderer, t, nullptr, &where);
        SDL_RenderPresent(renderer);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(s);
    };
    paint();
    const auto settle = Clock::now() + std::chrono::seconds(2);
    for (SDL_Event e; Clock::now() < settle;)
        if (SDL_WaitEventTimeout(&e, 50) != 0 && e.type == SDL_WINDOWEVENT) paint();
    long wakes = 0;
    const double cpu0 = cpuSeconds();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto nextSecond = start + std::chrono::seconds(1);
    for (SDL_Event e; Clock::now() < end;) {
        if (restNumber) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextSecond - Clock::now())
                    .count();
            const int got = SDL_WaitEventTimeout(&e, static_cast<int>(std::max<long>(0, left)));
            ++wakes;
            if (Clock::now() >= nextSecond) {
                nextSecond += std::chrono::seconds(1);
                n = n > 0 ? n - 1 : 60;
                paint();
            } else if (got != 0 && e.type == SDL_WINDOWEVENT) {
                paint();
            }
        } else {
            // Blocked until an event; the end of the measure is one the program sends itself.
            if (wakes == 0) {
                SDL_AddTimer(
                    static_cast<Uint32>(seconds * 1000),
                    [](Uint32, void*) -> Uint32 {
                        SDL_Event quit{};
                        quit.type = SDL_USEREVENT;
                        SDL_PushEvent(&quit);
                        return 0;
                    },
                    nullptr);
                SDL_InitSubSystem(SDL_INIT_TIMER);
            }
            SDL_WaitEvent(&e);
            ++wakes;
            if (e.type == SDL_USEREVENT) break;
            if (e.type == SDL_WINDOWEVENT) paint();
        }
    }
    const double span = std::chrono::duration<double>(Clock::now() - start).count();
    const Figure f{static_cast<double>(wakes) / span, (cpuSeconds() - cpu0) * 1000 / span};
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return f;
}

void push(SDL_Window* window, const SDL_Event& e) {
    SDL_Event event = e;
    event.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&event);
}
void tap(SDL_Window* window, double x, double y) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = SDL_GetWindowID(window);
    e.tfinger.x = static_cast<float>(x / 640);
    e.tfinger.y = static_cast<float>(y / 1136);
    SDL_PushEvent(&e);
}
void key(SDL_Window* window, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

// The app on the window, on its main menu or in the first rest of a first training day.
Figure appRun(bool rest, double seconds) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vantor-asleep-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    vantor::sdl::SdlOptions options;
    options.dataDir = dir;
    options.showNotification = [](const vantor::shared::Reminder&) { return true; };
    Figure f;
    {
        vantor::sdl::SdlBackend backend(std::move(options));
        if (!backend.start()) return f;
        vantor::App app(backend.platform());
        app.launch();
        const auto runFor = [&](double s) {
            const auto end = Clock::now() + std::chrono::duration<double>(s);
            vantor::runByTheClock(backend, app, [&] { return Clock::now() < end; });
        };
        runFor(3.6);  // the house interstitial comes after 3 s: closed with its X
        tap(backend.window(), 586, 182);
        runFor(0.8);
        if (rest) {
            tap(backend.window(), 320, 637);  // Training: the fitness test's dialog
            runFor(0.8);
            key(backend.window(), SDLK_4);
            key(backend.window(), SDLK_0);
            key(backend.window(), SDLK_RETURN);
            runFor(0.8);
            tap(backend.window(), 320, 750);  // Start Today: set 1
            runFor(0.8);
            tap(backend.window(), 320, 850);  // Done: the rest
            runFor(1.5);
        }
        const std::uint64_t wakes = backend.wakes();
        const double cpu0 = cpuSeconds();
        const auto start = Clock::now();
        runFor(seconds);
        const double span = std::chrono::duration<double>(Clock::now() - start).count();
        f = {static_cast<double>(backend.wakes() - wakes) / span,
             (cpuSeconds() - cpu0) * 1000 / span};
        app.quit();
    }
    std::filesystem::remove_all(dir);
    return f;
}

struct Spread {
    double med, min, max;
};
Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::vector<Figure> floorIdle, appIdle, floorRest, appRest;
    (void)push;
    for (int r = 0; r < rounds; ++r) {
        floorIdle.push_back(floorRun(false, seconds));
        appIdle.push_back(appRun(false, seconds));
        floorRest.push_back(floorRun(true, seconds));
        appRest.push_back(appRun(true, seconds));
    }
    const auto row = [](const char* what, const std::vector<Figure>& xs) {
        std::vector<double> w, c;
        for (const Figure& f : xs) {
            w.push_back(f.wakes);
            c.push_back(f.cpuMs);
        }
        const Spread sw = spread(w), sc = spread(c);
        std::printf("  %-34s %6.2f (%.2f-%.2f) wakes/s  %7.3f (%.3f-%.3f) ms CPU/s\n", what, sw.med,
                    sw.min, sw.max, sc.med, sc.min, sc.max);
        return sc.med;
    };
    std::printf("window asleep over %.0f s, %d rounds interleaved, median (spread):\n", seconds,
                rounds);
    const double fi = row("floor: blocked in SDL_WaitEvent", floorIdle);
    const double ai = row("app idle on the main menu", appIdle);
    const double fr = row("floor: a number repainted each 1 s", floorRest);
    const double ar = row("app during a rest", appRest);
    std::printf("  idle CPU %.2fx its floor (goal: <= 3 wakes/s); rest CPU %.2fx (<= 4 wakes/s)\n",
                fi > 0 ? ai / fi : 0, fr > 0 ? ar / fr : 0);
    return 0;
}
