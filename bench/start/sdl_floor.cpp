// The floors the window app's start and sleep are measured against: the least an SDL2 program
// showing the same window can do. It opens a window of the app's size with SDL's software
// renderer, loads one font with SDL_ttf, paints one frame (a clear and one line of text) and
// presents it. Then, as it is started:
//   (no option)  it sleeps in SDL_WaitEvent, painting again only when the window is exposed;
//   --tick       it also repaints a number once a second, sleeping in SDL_WaitEventTimeout
//                until the next second: the least a window showing a rest's countdown does.
// No audio, no images, no fontconfig. It runs until it is closed.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

int main(int argc, char** argv) {
    const bool tick = argc > 1 && std::strcmp(argv[1], "--tick") == 0;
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
    const auto textOf = [&](const char* words, int& w, int& h) {
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, words, {0, 0, 0, 255});
        SDL_Texture* t = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
        w = surface ? surface->w : 0;
        h = surface ? surface->h : 0;
        SDL_FreeSurface(surface);
        return t;
    };
    int w = 0;
    int h = 0;
    SDL_Texture* text = textOf("Vantor Chest Workout", w, h);
    int count = 60;
    const auto paint = [&] {
        SDL_SetRenderDrawColor(renderer, 0xf4, 0xf7, 0xfb, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect where{320 - w / 2, 80 - h / 2, w, h};
        SDL_RenderCopy(renderer, text, nullptr, &where);
        if (tick) {
            int nw = 0;
            int nh = 0;
            SDL_Texture* number = textOf(std::to_string(count).c_str(), nw, nh);
            const SDL_Rect at{320 - nw / 2, 500 - nh / 2, nw, nh};
            SDL_RenderCopy(renderer, number, nullptr, &at);
            SDL_DestroyTexture(number);
        }
        SDL_RenderPresent(renderer);
    };
    paint();

    std::uint64_t nextSecond = SDL_GetTicks64() + 1000;
    for (bool quit = false; !quit;) {
        SDL_Event event;
        int got = 0;
        if (tick) {
            const std::uint64_t now = SDL_GetTicks64();
            got = now < nextSecond
                      ? SDL_WaitEventTimeout(&event, static_cast<int>(nextSecond - now))
                      : 0;
        } else {
            got = SDL_WaitEvent(&event);
        }
        bool exposed = false;
        for (; got != 0; got = SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) quit = true;
            if (event.type == SDL_WINDOWEVENT &&
                (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
                exposed = true;
            }
        }
        if (tick && SDL_GetTicks64() >= nextSecond) {
            nextSecond += 1000;
            count = count > 0 ? count - 1 : 60;
            exposed = true;
        }
        if (exposed) paint();
    }
    SDL_DestroyTexture(text);
    TTF_CloseFont(font);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
