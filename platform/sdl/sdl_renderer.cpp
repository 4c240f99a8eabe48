#include "platform/sdl/sdl_renderer.hpp"

#include <SDL_image.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/sdl/sdl_services.hpp"

namespace vantor::sdl {

namespace {

constexpr std::size_t kShapeCacheSize = 64;
constexpr std::uintmax_t kMaxSvgBytes = 4u << 20;

std::string findFont(const char* pattern, const char* fallback) {
    std::string file;
    if (FcInit()) {
        FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
        if (wanted != nullptr) {
            FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
            FcDefaultSubstitute(wanted);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, wanted, &result);
            FcChar8* path = nullptr;
            if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
                path != nullptr) {
                file = reinterpret_cast<const char*>(path);
            }
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(wanted);
        }
    }
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        file = std::filesystem::is_regular_file(fallback, ec) ? fallback : "";
    }
    return file;
}

// Lines of a text: "\r\n" starts a new one (a lone "\n" too); stray "\r" are dropped.
std::vector<std::string> splitLines(std::string_view text) {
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

bool validAssetName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

bool readSmallFile(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxSvgBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool parseColour(std::string_view text, SDL_Color& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (ec != std::errc() || end != text.data() + 7) return false;
    out = SDL_Color{static_cast<Uint8>(value >> 16), static_cast<Uint8>(value >> 8),
                    static_cast<Uint8>(value), 255};
    return true;
}

bool parseInt(std::string_view text, int& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::uint32_t packColour(SDL_Color c) {
    return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) |
           c.a;
}

SDL_Surface* rasteriseSvg(const std::string& source, int w, int h) {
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

}  // namespace

void drawBackground(SDL_Renderer* target) {
    SDL_SetRenderDrawColor(target, 0x1b, 0x24, 0x38, 255);
    SDL_RenderClear(target);
    const SDL_Color top{0xf4, 0xf7, 0xfb, 255};
    const SDL_Color bottom{0xe3, 0xe9, 0xf2, 255};
    const float w = kScreenWidth;
    const float h = kScreenHeight;
    // The two ends differ by 17 levels at most, so one flat band per level draws the same
    // gradient; the software renderer fills rectangles far faster than it shades geometry.
    constexpr int kBands = 18;
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
    for (int i = 0; i < kBands; ++i) {
        auto mix = [i](Uint8 a, Uint8 b) {
            return static_cast<Uint8>(a + (b - a) * i / (kBands - 1));
        };
        SDL_SetRenderDrawColor(target, mix(top.r, bottom.r), mix(top.g, bottom.g),
                               mix(top.b, bottom.b), 255);
        const SDL_FRect band{0, h * static_cast<float>(i) / kBands, w, h / kBands + 1};
        SDL_RenderFillRectF(target, &band);
    }
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(target, 0x1d, 0x2b, 0x4f, 255);
    const SDL_FRect band{0, 0, w, 14};
    SDL_RenderFillRectF(target, &band);
    SDL_SetRenderDrawColor(target, 0x3b, 0x6f, 0xd8, 255);
    const SDL_FRect accent{0, 14, w, 3};
    SDL_RenderFillRectF(target, &accent);
}

TextStyle appTextStyle(Font font, Color color) {
    const SDL_Color c =
        color == Color::White ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 255};
    switch (font) {
        case Font::Count:
            return {true, 110, c};
        case Font::Title:
            return {true, 38, c};
        case Font::Heading:
            return {true, 28, c};
        case Font::Text:
            break;
    }
    return {false, 20, c};
}

const std::string& fontFile(bool bold) {
    static std::once_flag once;
    static std::string regular;
    static std::string boldFace;
    std::call_once(once, [] {
        regular = findFont("DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        boldFace =
            findFont("DejaVu Sans:bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    });
    return bold ? boldFace : regular;
}

std::size_t SdlRenderer::TextKeyHash::operator()(const TextKey& k) const {
    std::size_t h = std::hash<std::string>()(k.text);
    const std::size_t extra = (static_cast<std::size_t>(k.pixels) << 33) ^
                              (static_cast<std::size_t>(k.rgba) << 1) ^ (k.bold ? 1u : 0u);
    return h ^ (extra + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

SdlRenderer::SdlRenderer(SDL_Renderer* target, std::filesystem::path assetDir, LogFn log)
    : target_(target), assetDir_(std::move(assetDir)), log_(std::move(log)) {
    if (!log_) log_ = logLine;
    if (TTF_Init() == 0) {
        ttfInit_ = true;
        fontsReady_ = font(false, 20) != nullptr && font(true, 20) != nullptr;
    }
    if (!fontsReady_) log_("no DejaVu Sans font could be opened; texts are not drawn");
    loadLabels();
    beginFrame();
}

SdlRenderer::~SdlRenderer() {
    invalidate();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (ttfInit_) TTF_Quit();
}

void SdlRenderer::invalidate() {
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
    textIndex_.clear();
    for (auto& [key, svg] : images_) {
        if (svg.texture != nullptr) SDL_DestroyTexture(svg.texture);
        svg.texture = nullptr;
    }
    for (auto& [key, svg] : shapes_) {
        if (svg.texture != nullptr) SDL_DestroyTexture(svg.texture);
    }
    shapes_.clear();
}

void SdlRenderer::beginFrame() {
    float sx = 1;
    float sy = 1;
    SDL_RenderGetScale(target_, &sx, &sy);
    float s = std::min(sx, sy);
    if (!(s > 0.01f) || !std::isfinite(s)) s = 1;
    if (std::fabs(s - scale_) < 1e-4f) return;
    scale_ = s;
    // Texts and fonts of the old scale would never be drawn again; images re-rasterise lazily.
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
    textIndex_.clear();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
}

int SdlRenderer::pixelsFor(int size) const {
    return std::max(1, static_cast<int>(std::lround(size * scale_)));
}

double SdlRenderer::snap(double v) const {
    return std::round(v * scale_) / scale_;
}

TTF_Font* SdlRenderer::font(bool bold, int pixels) {
    const auto key = std::make_pair(bold, pixels);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const std::string& file = fontFile(bold);
    if (file.empty()) return nullptr;
    TTF_Font* f = TTF_OpenFont(file.c_str(), pixels);
    if (f == nullptr) return nullptr;
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_.emplace(key, f);
    return f;
}

const SdlRenderer::TextTexture* SdlRenderer::line(const TextStyle& style, std::string_view text) {
    if (text.empty()) return nullptr;
    TextKey key{style.bold, pixelsFor(style.size), packColour(style.color), std::string(text)};
    if (auto it = textIndex_.find(key); it != textIndex_.end()) {
        texts_.splice(texts_.begin(), texts_, it->second);
        return &it->second->second;
    }
    TTF_Font* f = font(style.bold, key.pixels);
    if (f == nullptr) return nullptr;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(f, key.text.c_str(), style.color);
    if (surface == nullptr) return nullptr;
    ++textRasterisations_;
    TextTexture t{toTexture(target_, surface), surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (t.texture == nullptr) return nullptr;
    texts_.emplace_front(std::move(key), t);
    textIndex_.emplace(texts_.front().first, texts_.begin());
    while (texts_.size() > kTextCacheSize) {
        SDL_DestroyTexture(texts_.back().second.texture);
        textIndex_.erase(texts_.back().first);
        texts_.pop_back();
    }
    return &texts_.front().second;
}

void SdlRenderer::drawTexture(SDL_Texture* texture, int pw, int ph, double left, double top) {
    const SDL_FRect dst{static_cast<float>(snap(left)), static_cast<float>(snap(top)),
                        static_cast<float>(pw / scale_), static_cast<float>(ph / scale_)};
    SDL_RenderCopyF(target_, texture, nullptr, &dst);
}

double SdlRenderer::textWidth(const TextStyle& style, std::string_view text) {
    TTF_Font* f = font(style.bold, pixelsFor(style.size));
    if (f == nullptr || text.empty()) return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h) != 0) return 0;
    return w / scale_;
}

double SdlRenderer::lineSkip(const TextStyle& style) {
    TTF_Font* f = font(style.bold, pixelsFor(style.size));
    return f == nullptr ? style.size * 1.2 : TTF_FontLineSkip(f) / scale_;
}

void SdlRenderer::styledText(const TextStyle& style, double x, double y, Align align,
                             std::string_view text) {
    TTF_Font* f = font(style.bold, pixelsFor(style.size));
    if (f == nullptr) return;
    const double height = TTF_FontHeight(f) / scale_;
    const double skip = TTF_FontLineSkip(f) / scale_;
    double top = y - height / 2;
    for (const std::string& l : splitLines(text)) {
        if (const TextTexture* t = line(style, l)) {
            const double w = t->w / scale_;
            drawTexture(t->texture, t->w, t->h, align == Align::Center ? x - w / 2 : x, top);
        }
        top += skip;
    }
}

void SdlRenderer::text(Font font, double x, double y, Align align, Color color,
                       std::string_view text) {
    styledText(appTextStyle(font, color), x, y, align, text);
}

std::vector<std::string> SdlRenderer::wrap(const TextStyle& style, std::string_view text,
                                           double maxWidth) {
    std::vector<std::string> out;
    for (const std::string& paragraph : splitLines(text)) {
        std::string current;
        std::size_t pos = 0;
        while (pos <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', pos);
            if (end == std::string::npos) end = paragraph.size();
            const std::string word = paragraph.substr(pos, end - pos);
            const std::string joined = current.empty() ? word : current + " " + word;
            if (!current.empty() && textWidth(style, joined) > maxWidth) {
                out.push_back(current);
                current = word;
            } else {
                current = joined;
            }
            pos = end + 1;
        }
        out.push_back(current);
    }
    return out;
}

void SdlRenderer::fill(double x, double y, double w, double h, SDL_Color color) {
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(target_, color.r, color.g, color.b, color.a);
    const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                         static_cast<float>(h)};
    SDL_RenderFillRectF(target_, &rect);
}

bool SdlRenderer::rasterise(Svg& svg) {
    if (svg.w <= 0 || svg.h <= 0) {
        SDL_Surface* natural = rasteriseSvg(svg.source, 0, 0);
        if (natural == nullptr) return false;
        svg.w = natural->w;
        svg.h = natural->h;
        SDL_FreeSurface(natural);
    }
    const int pw = std::max(1, static_cast<int>(std::lround(svg.w * scale_)));
    const int ph = std::max(1, static_cast<int>(std::lround(svg.h * scale_)));
    SDL_Surface* surface = rasteriseSvg(svg.source, pw, ph);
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
    svg.rasterScale = scale_;
    return true;
}

SdlRenderer::Svg* SdlRenderer::asset(std::string_view name, int frame) {
    auto key = std::make_pair(std::string(name), frame);
    auto it = images_.find(key);
    if (it == images_.end()) {
        Svg svg;
        const std::filesystem::path dir = assetDir_ / "images";
        const std::string base(name);
        svg.missing =
            !validAssetName(name) ||
            (!readSmallFile(dir / (base + "_f" + std::to_string(frame) + ".svg"), svg.source) &&
             !readSmallFile(dir / (base + ".svg"), svg.source));
        it = images_.emplace(std::move(key), std::move(svg)).first;
    }
    Svg& svg = it->second;
    if (!svg.missing && (svg.texture == nullptr || svg.rasterScale != scale_) && !rasterise(svg)) {
        svg.missing = true;
    }
    return &svg;
}

bool SdlRenderer::hasImage(std::string_view name, int frame) {
    return !asset(name, frame)->missing;
}

const SdlRenderer::Label* SdlRenderer::label(std::string_view name, int frame) const {
    auto it = labels_.find(std::make_pair(std::string(name), frame));
    return it == labels_.end() ? nullptr : &it->second;
}

void SdlRenderer::placeholder(std::string_view name, int frame, double x, double y) {
    if (reportedMissing_.emplace(std::string(name), frame).second) {
        log_("image " + std::string(name) + " frame " + std::to_string(frame) +
             " is missing; drawing a placeholder");
    }
    const double w = 200;
    const double h = 70;
    fill(x - w / 2, y - h / 2, w, h, SDL_Color{0xd8, 0x2f, 0x7a, 200});
    fill(x - w / 2 + 4, y - h / 2 + 4, w - 8, h - 8, SDL_Color{0xff, 0xe3, 0xef, 230});
    std::string shown = validAssetName(name) ? std::string(name) : std::string("?");
    styledText(TextStyle{true, 16, SDL_Color{0x9c, 0x10, 0x4c, 255}}, x, y, Align::Center, shown);
}

void SdlRenderer::image(std::string_view name, int frame, double x, double y) {
    Svg* svg = asset(name, frame);
    if (svg->missing) {
        placeholder(name, frame, x, y);
    } else {
        drawTexture(svg->texture, svg->pw, svg->ph, x - svg->w / 2, y - svg->h / 2);
    }
    if (const Label* l = label(name, frame)) {
        styledText(TextStyle{true, l->size, l->color}, x, y, Align::Center, l->text);
    }
}

void SdlRenderer::shape(const std::string& source, double w, double h, double cx, double cy) {
    auto it = shapes_.find(source);
    if (it == shapes_.end()) {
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
    if ((svg.texture == nullptr || svg.rasterScale != scale_) && !rasterise(svg)) return;
    drawTexture(svg.texture, svg.pw, svg.ph, cx - w / 2, cy - h / 2);
}

void SdlRenderer::loadLabels() {
    std::ifstream in(assetDir_ / "labels.tsv");
    if (!in) {
        log_("no labels.tsv in " + assetDir_.string() + "; buttons show no labels");
        return;
    }
    std::string text;
    int bad = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string_view> fields;
        std::string_view rest(text);
        while (true) {
            const std::size_t tab = rest.find('\t');
            fields.push_back(rest.substr(0, tab));
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        int frame = 0;
        Label l;
        if (fields.size() != 5 || !validAssetName(fields[0]) || !parseInt(fields[1], frame) ||
            frame < 0 || !parseInt(fields[3], l.size) || l.size < 4 || l.size > 200 ||
            !parseColour(fields[4], l.color) || fields[2].empty()) {
            ++bad;
            continue;
        }
        l.text = std::string(fields[2]);
        labels_[std::make_pair(std::string(fields[0]), frame)] = std::move(l);
    }
    if (bad > 0) log_("labels.tsv: " + std::to_string(bad) + " malformed line(s) skipped");
}

}  // namespace vantor::sdl
