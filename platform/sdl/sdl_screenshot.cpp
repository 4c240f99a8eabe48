#include "platform/sdl/sdl_screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/sdl/sdl_assets.hpp"
#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {

bool paintPng(const DrawList& draws, const std::filesystem::path& file, std::string& error,
              const std::filesystem::path& assetDir,
              const std::function<void(SdlRenderer&)>& over) {
    // A surface and the software renderer need no SDL subsystem, so this works with or without
    // a window open, and leaves SDL as it found it.
    bool ok = false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* target = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (target == nullptr) {
        error = SDL_GetError();
    } else {
        SDL_RenderSetLogicalSize(target, kScreenWidth, kScreenHeight);
        {
            SdlRenderer renderer(target, assetDir.empty() ? sdl::assetDir() : assetDir);
            renderer.beginFrame();
            drawBackground(target);
            draws.replay(renderer);
            if (over) over(renderer);
            SDL_RenderPresent(target);
        }
        ok = IMG_SavePNG(surface, file.c_str()) == 0;
        if (!ok) error = SDL_GetError();
        SDL_DestroyRenderer(target);
    }
    if (surface != nullptr) SDL_FreeSurface(surface);
    return ok;
}

}  // namespace vantor::sdl
