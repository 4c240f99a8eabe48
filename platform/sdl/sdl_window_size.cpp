#include "platform/sdl/sdl_window_size.hpp"

#include <algorithm>

namespace vantor::sdl {

SDL_Rect initialWindowRect(const std::optional<SDL_Rect>& usable) {
    if (!usable || usable->w <= 0 || usable->h <= 0) {
        return SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED),
                        static_cast<int>(SDL_WINDOWPOS_CENTERED), kWindowW, kWindowH};
    }
    // The height the area leaves once the decorations have their room; the width follows from
    // the shape, and sets the height instead where the area is the narrower (a rotated screen).
    const int roomW = usable->w;
    const int roomH = usable->h - kTitleAllowance - kBottomAllowance;
    int h = std::min(kWindowH, roomH);
    int w = h * kWindowW / kWindowH;
    if (w > roomW) {
        w = roomW;
        h = w * kWindowH / kWindowW;
    }
    // Never below the smallest size, even if that cannot fit a very small display.
    if (w < kMinWindowW || h < kMinWindowH) {
        w = kMinWindowW;
        h = kMinWindowH;
    }
    const int x = usable->x + (usable->w - w) / 2;
    const int y = usable->y + kTitleAllowance + std::max(0, (roomH - h) / 2);
    return SDL_Rect{x, y, w, h};
}

}  // namespace vantor::sdl
