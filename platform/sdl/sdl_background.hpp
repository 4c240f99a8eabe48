// The screen's size in screen units, and its background.
#pragma once

#include <SDL.h>

namespace vantor::sdl {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 1136;

// Clears the target (letterbox bars included) and paints the screen's background: a soft
// vertical gradient under a slim navy header band. `withinClip`: only within the target's clip
// rectangle, over the picture it holds (a clear would ignore the clip), the bars left as they are.
void drawBackground(SDL_Renderer* target, bool withinClip = false);

}  // namespace vantor::sdl
