#include "platform/sdl/sdl_background.hpp"

namespace vantor::sdl {

void drawBackground(SDL_Renderer* target) {
    SDL_SetRenderDrawColor(target, 0x1b, 0x24, 0x38, 255);
    SDL_RenderClear(target);
    const SDL_Color top{0xf4, 0xf7, 0xfb, 255};
    const SDL_Color bottom{0xe3, 0xe9, 0xf2, 255};
    const float w = kScreenWidth;
    const float h = kScreenHeight;
    // The two ends differ by 17 levels at most, so one flat band per level draws the same
    // gradient; the software renderer fills rectangles far faster than it shades geometry.
    constexpr int kBands = 18;
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
    for (int i = 0; i < kBands; ++i) {
        auto mix = [i](Uint8 a, Uint8 b) {
            return static_cast<Uint8>(a + (b - a) * i / (kBands - 1));
        };
        SDL_SetRenderDrawColor(target, mix(top.r, bottom.r), mix(top.g, bottom.g),
                               mix(top.b, bottom.b), 255);
        const SDL_FRect band{0, h * static_cast<float>(i) / kBands, w, h / kBands + 1};
        SDL_RenderFillRectF(target, &band);
    }
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target, 0x1d, 0x2b, 0x4f, 255);
    const SDL_FRect band{0, 0, w, 14};
    SDL_RenderFillRectF(target, &band);
    SDL_SetRenderDrawColor(target, 0x3b, 0x6f, 0xd8, 255);
    const SDL_FRect accent{0, 14, w, 3};
    SDL_RenderFillRectF(target, &accent);
}

}  // namespace vantor::sdl
