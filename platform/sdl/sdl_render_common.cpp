/*
 * Turns file contents, SVG sources and lines of text into the strings, surfaces and textures the
 * renderer draws from. Rasterising stops at SDL surfaces, which need no renderer and so can be
 * made on helper threads; toTexture is the separate step that needs the render target. The
 * functions keep no state of their own, and the caller owns each surface or texture returned and
 * must accept null.
 */
#include "platform/sdl/sdl_render_common.hpp"

#include <SDL_image.h>

#include <cstring>

namespace vantor::sdl::render {

std::vector<std::string> splitLines(std::string_view text) {
    // Starting with one empty line means an empty text gives one line, and "a\n" gives "a" and "".
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back() += c;
        }
    }
    return lines;
}

bool readSmallFile(const std::filesystem::path& path, std::size_t limit, std::string& out) {
    files::FileRead read = files::readWhole(path, limit);
    if (read.outcome != files::ReadOutcome::Read) return false;
    out = std::move(read.text);
    return true;
}

std::string readFailure(const files::FileRead& read) {
    switch (read.outcome) {
        case files::ReadOutcome::Read:
            return "";
        case files::ReadOutcome::Missing:
            return "no such file";
        case files::ReadOutcome::NotRegular:
            return "not a regular file";
        case files::ReadOutcome::TooLarge:
            return "too large";
        case files::ReadOutcome::Unsteady:
            return "it kept changing while read";
        case files::ReadOutcome::Failed:
            break;
    }
    return std::string("cannot read: ") + std::strerror(read.error);
}

std::uint32_t packColour(SDL_Color c) {
    // Widening before the shift keeps a red of 128 or more out of int's sign bit; {1, 2, 3, 4}
    // packs to 0x01020304.
    return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) |
           c.a;
}

SDL_Surface* rasteriseSvg(const std::string& source, int w, int h) {
    // The stream reads `source` in place without copying, so it is closed before returning.
    SDL_RWops* rw = SDL_RWFromConstMem(source.data(), static_cast<int>(source.size()));
    if (rw == nullptr) return nullptr;
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return surface;
}

SDL_Texture* toTexture(SDL_Renderer* target, SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(target, surface);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    return texture;
}

SDL_Surface* renderLine(TTF_Font* f, std::string shown, SDL_Color color, int maxWidth) {
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(f, shown.c_str(), &w, &h) == 0 && w > maxWidth) {
        int extent = 0;
        int count = 0;
        if (TTF_MeasureUTF8(f, shown.c_str(), maxWidth, &extent, &count) == 0) {
            // `count` characters fit; cut after as many UTF-8 sequences.
            std::size_t at = 0;
            for (int c = 0; c < count && at < shown.size(); ++c) {
                // Steps over the lead byte, then its continuation bytes (10xxxxxx), so a character
                // is never split: "é" (C3 A9) moves `at` by 2.
                do {
                    ++at;
                } while (at < shown.size() &&
                         (static_cast<unsigned char>(shown[at]) & 0xc0) == 0x80);
            }
            shown.resize(at);
        }
    }
    return shown.empty() ? nullptr : TTF_RenderUTF8_Blended(f, shown.c_str(), color);
}

}  // namespace vantor::sdl::render
