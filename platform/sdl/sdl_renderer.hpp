// Draws the app's texts and images into any SDL_Renderer: the window's, or a software renderer
// over a surface (screenshots). Everything is given in screen units (640 x 1136); glyphs and
// SVGs are rasterised at the renderer's current output scale and drawn 1:1, so the picture stays
// sharp at any window size. Images are sized from their SVG's own header and rasterised once at
// the scale in use, when first drawn; texts are rasterised when first drawn and kept in a cache
// bounded by bytes. Every file it reads (SVGs, labels.tsv, the fonts) is read whole without
// blocking and only when it is a regular file, so a FIFO in an asset's place cannot stall it;
// fonts are opened from those bytes.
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
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/draw_list.hpp"
#include "app/platform.hpp"
#include "platform/sdl/sdl_background.hpp"
#include "platform/sdl/sdl_svg.hpp"
#include "platform/sdl/sdl_text.hpp"
#include "platform/sdl/sdl_text_key.hpp"
#include "platform/shared/labels.hpp"

namespace vantor::sdl {

// Which font files a renderer uses; an empty path means fontFile()'s.
struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;
};

class SdlRenderer final : public Renderer {
  public:
    using LogFn = std::function<void(std::string_view)>;

    // `assetDir` holds images/ and labels.tsv. `log` hears missing assets and fonts (default:
    // stderr). Nothing is rasterised and no font is opened until something is drawn.
    SdlRenderer(SDL_Renderer* target, std::filesystem::path assetDir, LogFn log = {},
                FontFiles fonts = {}, std::size_t textCacheBytes = kTextCacheBytes);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // False when either face cannot be opened; texts in it are then skipped.
    bool fontsReady();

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
    // Limits the draws that follow to `rect` (screen units), or lifts the limit (nullopt).
    void clip(const std::optional<SDL_Rect>& rect);
    // An SVG made up by the platform (button shapes), `w` x `h` units, centred on (cx, cy).
    void shape(const std::string& svg, double w, double h, double cx, double cy);

    // Where draws land, in the target's pixels from its viewport's corner, as a half-open box.
    struct PixelBox {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        bool intersects(const PixelBox& o) const {
            return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
        bool contains(const PixelBox& o) const {
            return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
        }
        void add(const PixelBox& o);
    };
    // What some draws cover: each texture they copy (which a clip must leave whole, as the
    // copy of a texture cut by a clip may be sampled otherwise) and each rectangle they fill
    // (which a clip cuts exactly), a pixel wider on every side than the target rounds them.
    struct Coverage {
        std::vector<PixelBox> copies;
        std::vector<PixelBox> fills;
    };
    // While `coverage` is set, draws paint nothing and add what they would cover to it (texts
    // and images are rasterised as for drawing); null draws again.
    void measureInto(Coverage* coverage) { measuring_ = coverage; }
    // The pixels a rectangle in screen units covers, with a pixel to spare on every side.
    PixelBox pixelsOf(double x, double y, double w, double h) const;

    // Whether frame `frame` of image `name` has an SVG that rasterises.
    bool hasImage(std::string_view name, int frame);
    // Rasterises ahead, side by side on a few threads that end before it returns, what the
    // draws will need and is not yet rasterised at the current scale: their images, the labels
    // of those images and their texts. A frame that brings many new ones at once (the first
    // one) then waits about as long as its biggest image takes rather than for all of them in
    // turn. Fonts are opened and textures made on the calling thread. `meanwhile`, if given,
    // runs once on the calling thread while the others rasterise: drawing the background, say,
    // whose first time waits on the display.
    void prepare(const std::vector<DrawCommand>& draws,
                 const std::function<void()>& meanwhile = {});
    static constexpr std::size_t kMaxPrepareThreads = 4;
    // The label labels.tsv gives an image frame, or null.
    using Label = shared::Label;
    const Label* label(std::string_view name, int frame) const;
    const std::map<shared::LabelKey, Label>& labels() const { return labels_; }
    // How a label is drawn: bold, its size and colour.
    static TextStyle labelStyle(const Label& label);

    // What turns an SVG into pixels (w x h; 0 x 0 for its own size), null when it cannot: SDL_image
    // by default. It may run on several threads at once. One that throws makes that image
    // missing (logged once, drawn as the placeholder); nothing else is lost.
    using SvgRasteriser = std::function<SDL_Surface*(const std::string& source, int w, int h)>;
    void setRasteriser(SvgRasteriser rasteriser) { rasteriser_ = std::move(rasteriser); }

    // Counters for checks: how many text lines and SVGs were rasterised so far.
    std::uint64_t textRasterisations() const { return textRasterisations_; }
    std::uint64_t svgRasterisations() const { return svgRasterisations_; }
    // What the rasterised texts kept take, in bytes, and how many there are.
    std::size_t textCacheBytes() const { return textBytes_; }
    std::size_t textCacheCount() const { return texts_.size(); }

    // The bytes rasterised texts may take; beyond it the least recently drawn go first.
    static constexpr std::size_t kTextCacheBytes = 16u << 20;
    // A line is rasterised no wider than this many screen widths; the rest of it, which no
    // window could show, is left out.
    static constexpr int kMaxLineScreens = 2;

  private:
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        std::size_t bytes = 0;
    };
    // A face of the font: its file's bytes and the one font opened from them, set to the size
    // of its last use (a font a size costs FreeType and HarfBuzz their tables again).
    struct Face {
        bool tried = false;
        std::optional<std::string_view> bytes;  // empty when the face cannot be had
        TTF_Font* font = nullptr;
        bool openFailed = false;
        int pixels = 0;  // the font's size now
    };
    struct Svg {
        std::string name;  // the image's name and frame, for the log (a shape has none)
        int frame = 0;
        bool missing = false;
        std::string source;
        double w = 0;  // size in screen units
        double h = 0;
        SDL_Texture* texture = nullptr;
        int pw = 0;  // the texture's size in pixels
        int ph = 0;
        float rasterScale = 0;
    };

    const std::string_view* faceBytes(bool bold);
    // The face's font at `pixels`, valid until the next call for that face.
    TTF_Font* font(bool bold, int pixels);
    // A font's height and line skip in pixels, known without setting the font to its size
    // once they were read; null when the face cannot be had.
    struct LineMetrics {
        int height = 0;
        int skip = 0;
    };
    const LineMetrics* metrics(bool bold, int pixels);
    void dropTexts();
    int pixelsFor(int size) const;
    TextKey keyFor(const TextStyle& style, std::string_view text) const;
    // How wide a line is rasterised at most, in pixels.
    int maxLineWidth() const;
    const TextTexture* line(const TextStyle& style, std::string_view text);
    // Makes the texture of a rendered line and keeps it in the cache (frees the surface).
    const TextTexture* keep(TextKey key, SDL_Surface* surface);
    void drawTexture(SDL_Texture* texture, int pw, int ph, double left, double top);
    // The entry of an image, its SVG read (not rasterised).
    Svg* entry(std::string_view name, int frame);
    // The entry, rasterised at the current scale.
    Svg* asset(std::string_view name, int frame);
    // Gives the SVG its size in screen units; false when it has none.
    bool measure(Svg& svg);
    // The SVG rasterised at the current scale; touches nothing else, so threads may run it.
    SDL_Surface* rasterAtScale(const Svg& svg) const;
    // Makes the texture of a rasterisation (and frees the surface).
    bool install(Svg& svg, SDL_Surface* surface);
    bool rasterise(Svg& svg);
    // An image whose rasterisation threw: missing from now on, said once in the log.
    void failed(Svg& svg, std::string_view why);
    void placeholder(std::string_view name, int frame, double x, double y);
    void loadLabels();
    double snap(double v) const;

    SDL_Renderer* target_;
    std::filesystem::path assetDir_;
    LogFn log_;
    FontFiles fontFiles_;
    std::size_t textCacheLimit_;
    float scale_ = 1;
    bool ttfInit_ = false;
    Face faces_[2];  // regular, bold

    std::map<std::pair<bool, int>, LineMetrics> metrics_;
    std::list<std::pair<TextKey, TextTexture>> texts_;  // most recently drawn first
    std::size_t textBytes_ = 0;
    std::unordered_map<TextKey, decltype(texts_)::iterator, TextKeyHash> textIndex_;
    std::map<std::pair<std::string, int>, Svg> images_;
    std::map<std::string, Svg> shapes_;
    std::map<shared::LabelKey, Label> labels_;
    std::set<std::pair<std::string, int>> reportedMissing_;
    std::uint64_t textRasterisations_ = 0;
    std::uint64_t svgRasterisations_ = 0;
    SvgRasteriser rasteriser_;
    Coverage* measuring_ = nullptr;
};

}  // namespace vantor::sdl
