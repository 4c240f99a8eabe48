// How the window's sleep reaches the display's events: through the connection's file
// descriptor where SDL's video driver has one that can be watched (X11, Wayland), in the same
// poll as every other source; else through SDL's own wait.
#pragma once

#include <SDL.h>

namespace vantor::sdl {

struct DisplayConnection {
    enum class Kind {
        Descriptor,  // `fd` tells when the display has something; SDL_PumpEvents() reads it
        Nothing,     // no display events come from outside the program (dummy, offscreen)
        SdlWait,     // only SDL's own wait knows how to sleep on it
    };
    Kind kind = Kind::SdlWait;
    int fd = -1;
    // Held keys repeat by the program's own clock (Wayland): while one is down, SDL must be
    // pumped within its repeat delay.
    bool repeatsKeysItself = false;
};

// The connection of the display `window` is on.
DisplayConnection displayConnection(SDL_Window* window);

}  // namespace vantor::sdl
