// The window's handle for the desktop portal. Alone in its file: SDL_syswm.h brings X11's
// headers, whose macros (None, Status, Bool) would clash with names elsewhere.
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <string>

#include "platform/sdl/sdl_file_chooser.hpp"

namespace vantor::sdl {

std::string portalWindowHandle(SDL_Window* window) {
    if (window == nullptr) return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return {};
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        char text[32];
        std::snprintf(text, sizeof text, "x11:%lx",
                      static_cast<unsigned long>(info.info.x11.window));
        return text;
    }
#endif
    return {};
}

}  // namespace vantor::sdl
