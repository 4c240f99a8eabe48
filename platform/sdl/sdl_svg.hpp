// What the renderer reads from an SVG itself, before nanosvg rasterises it.
#pragma once

#include <optional>
#include <string_view>

namespace vantor::sdl {

// The size an SVG gives itself in its <svg> tag: width and height (plain numbers or px), else
// its viewBox. Empty when it says neither.
struct SvgSize {
    double w = 0;
    double h = 0;
};
std::optional<SvgSize> svgSize(std::string_view source);

}  // namespace vantor::sdl
