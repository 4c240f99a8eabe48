// Where the window opens and how big: the portrait shape at its usual size where the display has
// room for it, smaller (same shape) where it has not, within the display's usable area (the
// desktop less its panels and docks) and with room above for the window's title bar. Nothing of
// it is remembered from one launch to the next.
#pragma once

#include <SDL.h>

#include <optional>

namespace vantor::sdl {

// The window's usual size in screen coordinates, 9:16 like the screen.
inline constexpr int kWindowW = 450;
inline constexpr int kWindowH = 800;
// The smallest the window may be made.
inline constexpr int kMinWindowW = 160;
inline constexpr int kMinWindowH = 284;
// What the window manager adds above the window (its title bar) and a little below, which the
// display's usable area must also hold. The decorations' true size is known only once the
// window is shown, so a generous one is assumed.
inline constexpr int kTitleAllowance = 40;
inline constexpr int kBottomAllowance = 8;

// The window's place and size for a usable area `usable` (empty when the display cannot say:
// the usual size, centred by SDL).
SDL_Rect initialWindowRect(const std::optional<SDL_Rect>& usable);

}  // namespace vantor::sdl
