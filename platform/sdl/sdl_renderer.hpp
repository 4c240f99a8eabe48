// Draws the app's texts and images into any SDL_Renderer: the window's, or a software renderer
// over a surface (screenshots). Everything is given in screen units (640 x 1136); glyphs and
// SVGs are rasterised at the renderer's current output scale and drawn 1:1, so the picture stays
// sharp at any window size. Rasterised texts and images are cached.
//
// A screenshot, drawn off-screen:
//   SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_ARGB8888);
//   SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
//   SdlRenderer renderer(r, assetDir);
//   drawBackground(r);  ...renderer.text(...), renderer.image(...)...
//   SDL_RenderFlush(r);  // SDL batches draws: flush before reading the surface
//   IMG_SavePNG(s, "shot.png");
// For a 2x picture, make the surface 1280 x 2272, call SDL_RenderSetLogicalSize(r, 640, 1136)
// and renderer.beginFrame() before drawing.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/platform.hpp"

namespace vantor::sdl {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 1136;

// Clears the target (letterbox bars included) and paints the screen's background: a soft
// vertical gradient under a slim navy header band.
void drawBackground(SDL_Renderer* target);

// A face and size of DejaVu Sans, in screen units, and a colour: how the platform's own drawings
// (image labels, overlays) give text.
struct TextStyle {
    bool bold = false;
    int size = 20;
    SDL_Color color{0, 0, 0, 255};
};

// The style of one of the app's four fonts in black or white.
TextStyle appTextStyle(Font font, Color color);

// The DejaVu Sans file fontconfig picks for the regular or bold face (empty when none).
const std::string& fontFile(bool bold);

class SdlRenderer final : public Renderer {
  public:
    using LogFn = std::function<void(std::string_view)>;

    // `assetDir` holds images/ and labels.tsv. `log` hears missing assets (default: stderr).
    SdlRenderer(SDL_Renderer* target, std::filesystem::path assetDir, LogFn log = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // False when no font could be opened; texts are then skipped.
    bool fontsReady() const { return fontsReady_; }

    // Picks up the target's output scale; call before each frame's draws. Rasterisations made at
    // another scale are dropped.
    void beginFrame();
    // Drops every texture (after the GPU lost them).
    void invalidate();
    float scale() const { return scale_; }

    void text(Font font, double x, double y, Align align, Color color,
              std::string_view text) override;
    // Unknown images draw a placeholder box (logged once per name and frame).
    void image(std::string_view name, int frame, double x, double y) override;

    // Text in any style; "\r\n" starts a new line; y is the middle of the first line.
    void styledText(const TextStyle& style, double x, double y, Align align, std::string_view text);
    // Splits text at "\r\n" and wraps each line at word boundaries to fit `maxWidth` units.
    std::vector<std::string> wrap(const TextStyle& style, std::string_view text, double maxWidth);
    double textWidth(const TextStyle& style, std::string_view line);
    double lineSkip(const TextStyle& style);

    // A blended rectangle in screen units.
    void fill(double x, double y, double w, double h, SDL_Color color);
    // An SVG made up by the platform (button shapes), `w` x `h` units, centred on (cx, cy).
    void shape(const std::string& svg, double w, double h, double cx, double cy);

    // Whether frame `frame` of image `name` has an SVG that rasterises.
    bool hasImage(std::string_view name, int frame);
    // The label labels.tsv gives an image frame, or null.
    struct Label {
        std::string text;
        int size = 0;
        SDL_Color color{255, 255, 255, 255};
    };
    const Label* label(std::string_view name, int frame) const;
    const std::map<std::pair<std::string, int>, Label>& labels() const { return labels_; }

    // Counters for checks: how many text lines and SVGs were rasterised so far.
    std::uint64_t textRasterisations() const { return textRasterisations_; }
    std::uint64_t svgRasterisations() const { return svgRasterisations_; }

    // Texts kept rasterised; the least recently drawn go first.
    static constexpr std::size_t kTextCacheSize = 256;

  private:
    struct TextKey {
        bool bold;
        int pixels;
        std::uint32_t rgba;
        std::string text;
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        std::size_t operator()(const TextKey& k) const;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };
    struct Svg {
        bool missing = false;
        std::string source;
        double w = 0;  // size in screen units
        double h = 0;
        SDL_Texture* texture = nullptr;
        int pw = 0;  // the texture's size in pixels
        int ph = 0;
        float rasterScale = 0;
    };

    TTF_Font* font(bool bold, int pixels);
    int pixelsFor(int size) const;
    const TextTexture* line(const TextStyle& style, std::string_view text);
    void drawTexture(SDL_Texture* texture, int pw, int ph, double left, double top);
    Svg* asset(std::string_view name, int frame);
    bool rasterise(Svg& svg);
    void placeholder(std::string_view name, int frame, double x, double y);
    void loadLabels();
    double snap(double v) const;

    SDL_Renderer* target_;
    std::filesystem::path assetDir_;
    LogFn log_;
    float scale_ = 1;
    bool fontsReady_ = false;
    bool ttfInit_ = false;

    std::map<std::pair<bool, int>, TTF_Font*> fonts_;
    std::list<std::pair<TextKey, TextTexture>> texts_;  // most recently drawn first
    std::unordered_map<TextKey, decltype(texts_)::iterator, TextKeyHash> textIndex_;
    std::map<std::pair<std::string, int>, Svg> images_;
    std::map<std::string, Svg> shapes_;
    std::map<std::pair<std::string, int>, Label> labels_;
    std::set<std::pair<std::string, int>> reportedMissing_;
    std::uint64_t textRasterisations_ = 0;
    std::uint64_t svgRasterisations_ = 0;
};

}  // namespace vantor::sdl
