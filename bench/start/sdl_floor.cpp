// The floor the window app's start and idle are measured against: the least an SDL2 program
// showing the same window can do. It opens a window of the app's size with SDL's software
// renderer, loads one font with SDL_ttf, paints one frame (a clear and one line of text) and
// presents it; then it waits at the app's 30 frames a second, painting again only when the
// window is exposed, until it is closed. No audio, no images, no fontconfig.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void paint(SDL_Renderer* renderer, SDL_Texture* text, int w, int h) {
    SDL_SetRenderDrawColor(renderer, 0xf4, 0xf7, 0xfb, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect where{320 - w / 2, 80 - h / 2, w, h};
    SDL_RenderCopy(renderer, text, nullptr, &where);
    SDL_RenderPresent(renderer);
}

}  // namespace

int main() {
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    TTF_Font* font = TTF_OpenFont(kFont, 27);
    if (renderer == nullptr || font == nullptr) {
        std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RenderSetLogicalSize(renderer, 640, 1136);
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, "Vantor Chest Workout", {0, 0, 0, 255});
    SDL_Texture* text = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
    const int w = surface ? surface->w : 0;
    const int h = surface ? surface->h : 0;
    SDL_FreeSurface(surface);
    paint(renderer, text, w, h);

    // The app's beat: a performance-counter deadline, slept out with SDL_Delay in whole
    // milliseconds rounded up (one sleep a frame), as the app's loop does.
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t period = frequency / 30;
    std::uint64_t next = SDL_GetPerformanceCounter();
    for (bool quit = false; !quit;) {
        bool exposed = false;
        for (SDL_Event event; SDL_PollEvent(&event) != 0;) {
            if (event.type == SDL_QUIT) quit = true;
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
                exposed = true;
            }
        }
        if (exposed) paint(renderer, text, w, h);
        next += period;
        std::uint64_t now = SDL_GetPerformanceCounter();
        if (now > next + period) next = now;
        while (now < next) {
            const std::uint64_t ms = ((next - now) * 1000 + frequency - 1) / frequency;
            SDL_Delay(static_cast<Uint32>(std::max<std::uint64_t>(1, ms)));
            now = SDL_GetPerformanceCounter();
        }
    }
    SDL_DestroyTexture(text);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
