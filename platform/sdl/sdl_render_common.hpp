// What the renderer's source files share: reading its small files, making textures, the lines
// of a text. Internal to the renderer (sdl_renderer.cpp, sdl_text.cpp, sdl_images.cpp,
// sdl_labels.cpp); nothing else includes it.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"

namespace vantor::sdl::render {

inline constexpr std::size_t kShapeCacheSize = 64;
inline constexpr std::size_t kMaxSvgBytes = 4u << 20;
inline constexpr std::size_t kMaxLabelsBytes = 1u << 20;
inline constexpr std::size_t kMaxFontBytes = 64u << 20;
// What one cached text costs besides its pixels: its key, list node and texture record.
inline constexpr std::size_t kTextOverheadBytes = 256;

// Lines of a text: "\r\n" starts a new one (a lone "\n" too); stray "\r" are dropped.
std::vector<std::string> splitLines(std::string_view text);

// The whole of a regular file of at most `limit` bytes, read without blocking.
bool readSmallFile(const std::filesystem::path& path, std::size_t limit, std::string& out);

// Why a file could not be read, in a few words.
std::string readFailure(const files::FileRead& read);

// A texture of the surface, blended and scaled linearly (the surface stays the caller's).
SDL_Texture* toTexture(SDL_Renderer* target, SDL_Surface* surface);

// The colour packed as RGBA.
std::uint32_t packColour(SDL_Color c);

// An SVG rasterised at w x h pixels (0 x 0: its own size); null when it does not rasterise.
SDL_Surface* rasteriseSvg(const std::string& source, int w, int h);

// One line in `f`, no wider than `maxWidth` pixels: a longer one keeps the characters that fit,
// measured before anything is rasterised. Uses nothing but `f`, so threads may render lines
// side by side as long as each has fonts of its own.
SDL_Surface* renderLine(TTF_Font* f, std::string shown, SDL_Color color, int maxWidth);

}  // namespace vantor::sdl::render
