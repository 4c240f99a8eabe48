// Screenshots without a display: a frame's draw list painted by the window's renderer into an
// off-screen surface of the logical screen's size and saved as a PNG file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/draw_list.hpp"

namespace vantor::sdl {

class SdlRenderer;

// Paints the background and then `draws`, as the window paints a frame (the ads banner and the
// platform's overlays are not part of a draw list), with SDL's software renderer, so the same
// list gives the same pixels on every machine. `assetDir` empty: the
// program's own asset folder (sdl::assetDir()).
// False, with `error` set, when SDL cannot paint or the file cannot be written; texts and images
// the renderer cannot draw are left out, as in the window.
// `over`, if given, draws over the frame what the window lays over it (an overlay).
bool paintPng(const DrawList& draws, const std::filesystem::path& file, std::string& error,
              const std::filesystem::path& assetDir = {},
              const std::function<void(SdlRenderer&)>& over = {});

}  // namespace vantor::sdl
