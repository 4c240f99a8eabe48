// The renderer's images: SVGs read, sized from their header, rasterised at the scale in use;
// placeholders for missing ones; the platform's own shapes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <system_error>

#include "platform/sdl/sdl_render_common.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "platform/shared/labels.hpp"

namespace vantor::sdl {

using namespace render;

namespace {

// A length in an SVG header: a positive number with no unit or "px"; 0 for anything else.
double lengthOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) return 0;
    // What follows the number is the unit: "24px" leaves "px" and gives 24, while "50%" leaves "%"
    // and gives 0.
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (!unit.empty() && unit != "px") return 0;
    return value > 0 && std::isfinite(value) ? value : 0;
}

// The value of attribute `name` in a tag's text, or empty.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
    // The search goes on after each false hit, so looking for width passes over the one inside
    // stroke-width.
    for (std::size_t at = tag.find(name); at != std::string_view::npos;
         at = tag.find(name, at + 1)) {
        // A whole attribute name: preceded by a blank, followed by = and a quote.
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\n' && tag[at - 1] != '\t' &&
                        tag[at - 1] != '\r')) {
            continue;
        }
        std::size_t i = at + name.size();
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ') ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, close - i - 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<SvgSize> svgSize(std::string_view source) {
    // The tag name must end in a blank, so a longer name such as <svgfoo is passed over.
    std::size_t start = source.find("<svg");
    while (start != std::string_view::npos && start + 4 < source.size() &&
           source[start + 4] != ' ' && source[start + 4] != '\n' && source[start + 4] != '\t' &&
           source[start + 4] != '\r') {
        start = source.find("<svg", start + 4);
    }
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t end = source.find('>', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view tag = source.substr(start + 4, end - start - 4);
    // As nanosvg sizes it: width and height where given, the viewBox's where not. A length
    // in another unit is left to nanosvg itself (empty).
    const auto width = attribute(tag, "width");
    const auto height = attribute(tag, "height");
    const double w = width ? lengthOf(*width) : 0;
    const double h = height ? lengthOf(*height) : 0;
    if ((width && w <= 0) || (height && h <= 0)) return std::nullopt;
    if (w > 0 && h > 0) return SvgSize{w, h};
    const auto box = attribute(tag, "viewBox");
    if (!box) return std::nullopt;
    // min-x, min-y, width, height; blanks or commas between them.
    double values[4] = {};
    // Counts the numbers read so far: "0 0 24 12" fills all four, with the width 24 in values[2]
    // and the height 12 in values[3].
    std::size_t count = 0;
    std::string_view rest = *box;
    while (count < 4) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == ',')) rest.remove_prefix(1);
        if (rest.empty()) break;
        const auto [next, ec] =
            std::from_chars(rest.data(), rest.data() + rest.size(), values[count]);
        if (ec != std::errc()) return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(next - rest.data()));
        ++count;
    }
    if (count != 4 || !(values[2] > 0) || !(values[3] > 0) || !std::isfinite(values[2]) ||
        !std::isfinite(values[3])) {
        return std::nullopt;
    }
    // Each missing length is taken from the viewBox on its own, without keeping the proportions:
    // width 48 with the viewBox "0 0 24 12" gives 48 by 12.
    return SvgSize{w > 0 ? w : values[2], h > 0 ? h : values[3]};
}

// Fills in the size in screen units once. A shape already brings its size, so its header is not
// read, and a change of scale does not measure an image again.
bool SdlRenderer::measure(Svg& svg) {
    if (svg.w > 0 && svg.h > 0) return true;
    if (const std::optional<SvgSize> size = svgSize(svg.source)) {
        svg.w = size->w;
        svg.h = size->h;
        return true;
    }
    // An SVG that does not say its size: nanosvg's reading of it, at scale 1.
    SDL_Surface* natural = rasteriser_(svg.source, 0, 0);
    if (natural == nullptr) return false;
    ++svgRasterisations_;
    svg.w = natural->w;
    svg.h = natural->h;
    SDL_FreeSurface(natural);
    return true;
}

// Turns screen units into pixels: a width of 33 at scale 1.5 is 49.5 and becomes 50. The minimum
// of 1 keeps a tiny image from asking for 0, which is what measure() passes to get the natural
// size.
SDL_Surface* SdlRenderer::rasterAtScale(const Svg& svg) const {
    const int pw = std::max(1, static_cast<int>(std::lround(svg.w * scale_)));
    const int ph = std::max(1, static_cast<int>(std::lround(svg.h * scale_)));
    return rasteriser_(svg.source, pw, ph);
}

// Takes over `surface` and frees it on every path that received one. The old texture goes only
// once the new one exists, so a failed upload leaves the entry as it was.
bool SdlRenderer::install(Svg& svg, SDL_Surface* surface) {
    if (surface == nullptr) return false;
    ++svgRasterisations_;
    SDL_Texture* texture = toTexture(target_, surface);
    const int tw = surface->w;
    const int th = surface->h;
    SDL_FreeSurface(surface);
    if (texture == nullptr) return false;
    if (svg.texture != nullptr) SDL_DestroyTexture(svg.texture);
    svg.texture = texture;
    svg.pw = tw;
    svg.ph = th;
    // Remembered so that asset() and shape() notice when scale_ has changed and rasterise again.
    svg.rasterScale = scale_;
    return true;
}

bool SdlRenderer::rasterise(Svg& svg) {
    try {
        // measure() must succeed first, because rasterAtScale() multiplies the size it stores.
        return measure(svg) && install(svg, rasterAtScale(svg));
    } catch (const std::exception& e) {
        failed(svg, e.what());
    } catch (...) {
        failed(svg, "an unknown exception");
    }
    return false;
}

void SdlRenderer::failed(Svg& svg, std::string_view why) {
    svg.missing = true;
    if (svg.name.empty()) {
        // Only shapes have an empty name, as entry() always sets one from its caller.
        log_("a shape could not be rasterised: " + std::string(why));
    } else if (reportedMissing_.emplace(svg.name, svg.frame).second) {
        // The set is shared with placeholder(), so an image reported here is not reported again as
        // missing.
        log_("image " + svg.name + " frame " + std::to_string(svg.frame) +
             " could not be rasterised: " + std::string(why) + "; drawing a placeholder");
    }
}

// Reads the source at the first request for a name and frame. A missing image is stored as well,
// so the disk is not searched again at each draw.
SdlRenderer::Svg* SdlRenderer::entry(std::string_view name, int frame) {
    auto key = std::make_pair(std::string(name), frame);
    auto it = images_.find(key);
    if (it == images_.end()) {
        Svg svg;
        svg.name = name;
        svg.frame = frame;
        const std::filesystem::path dir = assetDir_ / "images";
        const std::string base(name);
        // The name is checked first, so one that fails never becomes part of a path to read. The
        // frame's own file comes next, and then the one shared by all frames: "press" frame 2
        // tries press_f2.svg, then press.svg.
        svg.missing = !shared::isAssetName(name) ||
                      (!readSmallFile(dir / (base + "_f" + std::to_string(frame) + ".svg"),
                                      kMaxSvgBytes, svg.source) &&
                       !readSmallFile(dir / (base + ".svg"), kMaxSvgBytes, svg.source));
        it = images_.emplace(std::move(key), std::move(svg)).first;
    }
    return &it->second;
}

// Never returns null; callers look at `missing` instead. The texture is made at the first use and
// again after a change of scale, and an image that fails once stays missing.
SdlRenderer::Svg* SdlRenderer::asset(std::string_view name, int frame) {
    Svg& svg = *entry(name, frame);
    if (!svg.missing && (svg.texture == nullptr || svg.rasterScale != scale_) && !rasterise(svg)) {
        svg.missing = true;
    }
    return &svg;
}

// Rasterises the image if needed, so true means that it can be drawn and not merely that its file
// was found.
bool SdlRenderer::hasImage(std::string_view name, int frame) {
    return !asset(name, frame)->missing;
}

void SdlRenderer::placeholder(std::string_view name, int frame, double x, double y) {
    // emplace reports an insertion only the first time, so each name and frame is logged once
    // although the placeholder may be drawn in every frame.
    if (reportedMissing_.emplace(std::string(name), frame).second) {
        log_("image " + std::string(name) + " frame " + std::to_string(frame) +
             " is missing; drawing a placeholder");
    }
    const double w = 200;
    const double h = 70;
    // The second, lighter rectangle is inset by 4 on each side, 192 by 62 inside 200 by 70, which
    // leaves this one showing as a border.
    fill(x - w / 2, y - h / 2, w, h, SDL_Color{0xd8, 0x2f, 0x7a, 200});
    fill(x - w / 2 + 4, y - h / 2 + 4, w - 8, h - 8, SDL_Color{0xff, 0xe3, 0xef, 230});
    std::string shown = shared::isAssetName(name) ? std::string(name) : std::string("?");
    styledText(TextStyle{true, 16, SDL_Color{0x9c, 0x10, 0x4c, 255}}, x, y, Align::Center, shown);
}

void SdlRenderer::image(std::string_view name, int frame, double x, double y) {
    Svg* svg = asset(name, frame);
    if (svg->missing) {
        placeholder(name, frame, x, y);
    } else {
        // x and y are the centre in screen units: an image 100 wide at x 320 starts at 270,
        // whatever its size in pixels.
        drawTexture(svg->texture, svg->pw, svg->ph, x - svg->w / 2, y - svg->h / 2);
    }
    // Drawn over the placeholder too, so a button without its picture still shows its text.
    if (const Label* l = label(name, frame)) {
        styledText(labelStyle(*l), x, y, Align::Center, l->text);
    }
}

// The source alone is the key, and the size of the first call fixes the raster. A caller must
// therefore pass the same w and h with the same source, or put the size into the source.
void SdlRenderer::shape(const std::string& source, double w, double h, double cx, double cy) {
    auto it = shapes_.find(source);
    if (it == shapes_.end()) {
        // A full cache is emptied as a whole, its textures destroyed by hand before the entries
        // go. Shapes still in use are simply rasterised again at their next draw.
        if (shapes_.size() >= kShapeCacheSize) {
            for (auto& [key, svg] : shapes_) {
                if (svg.texture != nullptr) SDL_DestroyTexture(svg.texture);
            }
            shapes_.clear();
        }
        Svg svg;
        svg.source = source;
        svg.w = w;
        svg.h = h;
        it = shapes_.emplace(source, std::move(svg)).first;
    }
    Svg& svg = it->second;
    // A shape that cannot be rasterised is left out, with no placeholder.
    if ((svg.texture == nullptr || svg.rasterScale != scale_) && !rasterise(svg)) return;
    drawTexture(svg.texture, svg.pw, svg.ph, cx - w / 2, cy - h / 2);
}

}  // namespace vantor::sdl
