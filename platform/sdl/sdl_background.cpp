#include "platform/sdl/sdl_background.hpp"

#include <cmath>

namespace vantor::sdl {

void drawBackground(SDL_Renderer* target, bool withinClip) {
    SDL_SetRenderDrawColor(target, 0x1b, 0x24, 0x38, 255);
    if (withinClip) {
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(target, nullptr);
    } else {
        SDL_RenderClear(target);
    }
    const SDL_Color top{0xf4, 0xf7, 0xfb, 255};
    const SDL_Color bottom{0xe3, 0xe9, 0xf2, 255};
    const float w = kScreenWidth;
    const float h = kScreenHeight;
    // At a fractional scale a renderer rounds each rectangle's edge and its size on their own
    // (SDL's software renderer truncates both), so bands that merely meet in screen units can
    // leave a row of pixels between them. Each band therefore reaches two pixels into the next
    // one, which is drawn over it, and the last ones and every band's right end two pixels past
    // the screen: the renderer clips its drawing to the screen, so the bars stay clear.
    float sx = 1;
    float sy = 1;
    SDL_RenderGetScale(target, &sx, &sy);
    const float scale = std::fmin(sx, sy);
    const float overlap = scale > 0.01f && std::isfinite(scale) ? 2 / scale : 2;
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
        const SDL_FRect band{0, h * static_cast<float>(i) / kBands, w + overlap,
                             h / kBands + overlap};
        SDL_RenderFillRectF(target, &band);
    }
    // The header band and its accent line, each reaching into what follows it, and then the
    // gradient again from the accent's end: every edge lies where the renderer puts it.
    SDL_SetRenderDrawColor(target, 0x1d, 0x2b, 0x4f, 255);
    const SDL_FRect header{0, 0, w + overlap, 14 + overlap};
    SDL_RenderFillRectF(target, &header);
    SDL_SetRenderDrawColor(target, 0x3b, 0x6f, 0xd8, 255);
    const SDL_FRect accent{0, 14, w + overlap, 3 + overlap};
    SDL_RenderFillRectF(target, &accent);
    SDL_SetRenderDrawColor(target, top.r, top.g, top.b, 255);
    const SDL_FRect below{0, 17, w + overlap, h / kBands - 17};
    SDL_RenderFillRectF(target, &below);
}

}  // namespace vantor::sdl
