// The look the window's overlays share: their colours, the white card they sit on over the
// dimmed screen, and their buttons. One home, so every card the window lays over the screen
// looks alike.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "platform/sdl/sdl_overlays.hpp"
#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl::look {

inline constexpr SDL_Color kNavy{0x1d, 0x2b, 0x4f, 255};
inline constexpr SDL_Color kGrey{0x5a, 0x67, 0x80, 255};
inline constexpr SDL_Color kWhite{255, 255, 255, 255};
inline constexpr SDL_Color kDim{0x0c, 0x12, 0x20, 150};

// A button's fill, edge and label colours.
struct Look {
    const char* fill;
    const char* stroke;
    SDL_Color text;
};
inline constexpr Look kPrimary{"#3b6fd8", "#2a55b0", kWhite};
inline constexpr Look kSecondary{"#e8eef8", "#9fb0cc", kNavy};
inline constexpr Look kDisabled{"#c3cad6", "#aab4c4", SDL_Color{0x7a, 0x84, 0x96, 255}};

// An SVG of a rounded rectangle `w` x `h` with its edge inside it.
std::string roundRectSvg(double w, double h, double radius, const char* fill, const char* stroke,
                         double strokeWidth);
// The whole screen dimmed under the card.
void dim(SdlRenderer& r, SDL_Color colour = kDim);
// A white card with a soft shadow.
void card(SdlRenderer& r, const Box& b);
void button(SdlRenderer& r, const Box& b, std::string_view label, const Look& look, int size = 28);

}  // namespace vantor::sdl::look
