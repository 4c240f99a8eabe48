/*
 * Finds what the window's sleep can watch for display events: nothing for the dummy and offscreen
 * drivers, the connection's file descriptor on X11 and Wayland, and SDL's own wait wherever no
 * descriptor is found.
 */
#include "platform/sdl/sdl_display.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>
#include <string_view>

#include "platform/sdl/sdl_late_library.hpp"

namespace vantor::sdl {

DisplayConnection displayConnection(SDL_Window* window) {
    DisplayConnection c;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view name = driver != nullptr ? driver : "";
    if (name == "dummy" || name == "offscreen") {
        c.kind = DisplayConnection::Kind::Nothing;
        return c;
    }
    SDL_SysWMinfo info;
    // SDL checks this version to learn the struct layout the caller was built with, so it is set
    // before the query. A null window or a failed query returns the defaults.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return c;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11:
            c.fd = ConnectionNumber(info.info.x11.display);
            break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        case SDL_SYSWM_WAYLAND: {
            // SDL links libwayland-client itself; its one call that names the descriptor is
            // taken from there rather than linked a second time.
            using GetFd = int (*)(struct wl_display*);
            GetFd getFd = nullptr;
            if (findCall(RTLD_DEFAULT, "wl_display_get_fd", getFd))
                c.fd = getFd(info.info.wl.display);
            c.repeatsKeysItself = true;
            break;
        }
#endif
        default:
            break;
    }
    // When the Wayland call is not found, fd is still -1 and kind stays SdlWait, with
    // repeatsKeysItself already true.
    if (c.fd >= 0) c.kind = DisplayConnection::Kind::Descriptor;
    return c;
}

}  // namespace vantor::sdl
