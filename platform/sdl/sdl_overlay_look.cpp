/*
 * Builds each rounded rectangle as an SVG string from the box and colours given, and hands it to
 * the renderer, with a button's label laid over its shape; nothing is kept between calls.
 */
#include "platform/sdl/sdl_overlay_look.hpp"

#include <charconv>

namespace vantor::sdl::look {

namespace {

// Gives the shortest decimal that reads back as the same double, with a point in every locale, as
// SVG needs: 1.5 gives "1.5".
std::string number(double v) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : "0";
}

}  // namespace

std::string roundRectSvg(double w, double h, double radius, const char* fill, const char* stroke,
                         double strokeWidth) {
    // A stroke is centred on its path, so half would fall outside the viewBox: 240 wide with a
    // stroke of 3 starts at 1.5 and spans 237.
    const double inset = strokeWidth / 2;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(w) + "\" height=\"" +
           number(h) + "\" viewBox=\"0 0 " + number(w) + " " + number(h) + "\"><rect x=\"" +
           number(inset) + "\" y=\"" + number(inset) + "\" width=\"" + number(w - strokeWidth) +
           "\" height=\"" + number(h - strokeWidth) + "\" rx=\"" + number(radius) + "\" fill=\"" +
           fill + "\" stroke=\"" + stroke + "\" stroke-width=\"" + number(strokeWidth) +
           "\"/></svg>";
}

void dim(SdlRenderer& r, SDL_Color colour) {
    r.fill(0, 0, kScreenWidth, kScreenHeight, colour);
}

void card(SdlRenderer& r, const Box& b) {
    // Drawn first, so the white card covers all but its right and bottom strips.
    r.shape(roundRectSvg(b.w, b.h, 28, "#0c1220", "none", 0), b.w, b.h, b.cx() + 3, b.cy() + 6);
    r.shape(roundRectSvg(b.w, b.h, 28, "#ffffff", "#d5dce8", 2), b.w, b.h, b.cx(), b.cy());
}

void button(SdlRenderer& r, const Box& b, std::string_view label, const Look& look, int size) {
    r.shape(roundRectSvg(b.w, b.h, 22, look.fill, look.stroke, 3), b.w, b.h, b.cx(), b.cy());
    r.styledText(TextStyle{true, size, look.text}, b.cx(), b.cy(), Align::Center, label);
}

}  // namespace vantor::sdl::look
