#include "platform/sdl/sdl_renderer.hpp"

#include <SDL_image.h>
#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

#include "app/text_limit.hpp"
#include "files/files.hpp"
#include "platform/sdl/sdl_services.hpp"

namespace vantor::sdl {

namespace {

constexpr std::size_t kShapeCacheSize = 64;
constexpr std::size_t kMaxSvgBytes = 4u << 20;
constexpr std::size_t kMaxLabelsBytes = 1u << 20;
constexpr std::size_t kMaxFontBytes = 64u << 20;
// What one cached text costs besides its pixels: its key, list node and texture record.
constexpr std::size_t kTextOverheadBytes = 256;

bool isRegularFile(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The face `pattern` names: the packaged file when it is there, else fontconfig's choice.
// Starting fontconfig (it parses its whole configuration) is the dearest step of a launch, so
// it is left out whenever the packaged file is where it should be.
std::string findFont(const char* pattern, const char* packaged) {
    if (isRegularFile(packaged)) return packaged;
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
    return file.empty() || !isRegularFile(file.c_str()) ? std::string() : file;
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

// The whole of a regular file of at most `limit` bytes, read without blocking.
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

// A length in an SVG header: a positive number with no unit or "px"; 0 for anything else.
double lengthOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc()) return 0;
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    if (!unit.empty() && unit != "px") return 0;
    return value > 0 && std::isfinite(value) ? value : 0;
}

// The value of attribute `name` in a tag's text, or empty.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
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
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, close - i - 1);
    }
    return std::nullopt;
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

// One line in `f`, no wider than `maxWidth` pixels: a longer one keeps the characters that fit,
// measured before anything is rasterised. Uses nothing but `f`, so threads may render lines
// side by side as long as each has fonts of its own.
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

std::optional<SvgSize> svgSize(std::string_view source) {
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
    return SvgSize{w > 0 ? w : values[2], h > 0 ? h : values[3]};
}

std::shared_ptr<const std::string> fontBytes(const std::filesystem::path& file, std::string& why) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<const std::string>> read;
    std::lock_guard lock(mutex);
    if (auto it = read.find(file); it != read.end()) return it->second;
    files::FileRead got = files::readWhole(file, kMaxFontBytes);
    if (got.outcome != files::ReadOutcome::Read) {
        why = file.string() + ": " + readFailure(got);
        return nullptr;
    }
    auto bytes = std::make_shared<const std::string>(std::move(got.text));
    read.emplace(file, bytes);
    return bytes;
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

SdlRenderer::SdlRenderer(SDL_Renderer* target, std::filesystem::path assetDir, LogFn log,
                         FontFiles fonts, std::size_t textCacheBytes)
    : target_(target),
      assetDir_(std::move(assetDir)),
      log_(std::move(log)),
      fontFiles_(std::move(fonts)),
      textCacheLimit_(textCacheBytes) {
    if (!log_) log_ = logLine;
    ttfInit_ = TTF_Init() == 0;
    if (!ttfInit_)
        log_(std::string("cannot start SDL_ttf, texts are not drawn: ") + TTF_GetError());
    loadLabels();
    beginFrame();
}

bool SdlRenderer::fontsReady() {
    return font(false, 20) != nullptr && font(true, 20) != nullptr;
}

const std::string* SdlRenderer::faceBytes(bool bold) {
    Face& face = faces_[bold ? 1 : 0];
    if (!face.tried) {
        face.tried = true;
        const std::filesystem::path& chosen = bold ? fontFiles_.bold : fontFiles_.regular;
        const std::filesystem::path file =
            chosen.empty() ? std::filesystem::path(fontFile(bold)) : chosen;
        std::string why = "no DejaVu Sans font was found";
        if (!file.empty()) face.bytes = fontBytes(file, why);
        if (!face.bytes) {
            log_(std::string(bold ? "bold" : "regular") + " font: " + why +
                 "; texts in it are not drawn");
        }
    }
    return face.bytes.get();
}

SdlRenderer::~SdlRenderer() {
    invalidate();
    for (auto& [key, f] : fonts_) TTF_CloseFont(f);
    if (ttfInit_) TTF_Quit();
}

void SdlRenderer::dropTexts() {
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
    textIndex_.clear();
    textBytes_ = 0;
}

void SdlRenderer::invalidate() {
    dropTexts();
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
    dropTexts();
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
    if (!ttfInit_) return nullptr;
    const std::string* bytes = faceBytes(bold);
    if (bytes == nullptr) return nullptr;
    // The bytes stay for the whole process, so the font may refer to them.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    TTF_Font* f = rw == nullptr ? nullptr : TTF_OpenFontRW(rw, 1, pixels);
    if (f == nullptr) {
        fonts_.emplace(key, nullptr);  // not tried again at this size
        log_(std::string("cannot open the font: ") + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_.emplace(key, f);
    return f;
}

TextKey SdlRenderer::keyFor(const TextStyle& style, std::string_view text) const {
    // The app's texts come limited already; the platform's own are limited here alike.
    return TextKey{style.bold, pixelsFor(style.size), packColour(style.color),
                   withinTextLimit(text) ? std::string(text) : limitText(text)};
}

int SdlRenderer::maxLineWidth() const {
    return kMaxLineScreens * kScreenWidth * std::max(1, static_cast<int>(std::ceil(scale_)));
}

const SdlRenderer::TextTexture* SdlRenderer::line(const TextStyle& style, std::string_view text) {
    if (text.empty()) return nullptr;
    TextKey key = keyFor(style, text);
    if (auto it = textIndex_.find(key); it != textIndex_.end()) {
        texts_.splice(texts_.begin(), texts_, it->second);
        return &it->second->second;
    }
    TTF_Font* f = font(style.bold, key.pixels);
    if (f == nullptr) return nullptr;
    SDL_Surface* surface = renderLine(f, key.text, style.color, maxLineWidth());
    return keep(std::move(key), surface);
}

const SdlRenderer::TextTexture* SdlRenderer::keep(TextKey key, SDL_Surface* surface) {
    if (surface == nullptr) return nullptr;
    ++textRasterisations_;
    TextTexture t{toTexture(target_, surface), surface->w, surface->h,
                  static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h) * 4 +
                      key.text.size() + kTextOverheadBytes};
    SDL_FreeSurface(surface);
    if (t.texture == nullptr) return nullptr;
    textBytes_ += t.bytes;
    texts_.emplace_front(std::move(key), t);
    textIndex_.emplace(texts_.front().first, texts_.begin());
    // The least recently drawn go until the rest fit; the one just made always stays.
    while (textBytes_ > textCacheLimit_ && texts_.size() > 1) {
        textBytes_ -= texts_.back().second.bytes;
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

bool SdlRenderer::measure(Svg& svg) {
    if (svg.w > 0 && svg.h > 0) return true;
    if (const std::optional<SvgSize> size = svgSize(svg.source)) {
        svg.w = size->w;
        svg.h = size->h;
        return true;
    }
    // An SVG that does not say its size: nanosvg's reading of it, at scale 1.
    SDL_Surface* natural = rasteriseSvg(svg.source, 0, 0);
    if (natural == nullptr) return false;
    ++svgRasterisations_;
    svg.w = natural->w;
    svg.h = natural->h;
    SDL_FreeSurface(natural);
    return true;
}

SDL_Surface* SdlRenderer::rasterAtScale(const Svg& svg) const {
    const int pw = std::max(1, static_cast<int>(std::lround(svg.w * scale_)));
    const int ph = std::max(1, static_cast<int>(std::lround(svg.h * scale_)));
    return rasteriseSvg(svg.source, pw, ph);
}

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
    svg.rasterScale = scale_;
    return true;
}

bool SdlRenderer::rasterise(Svg& svg) {
    return measure(svg) && install(svg, rasterAtScale(svg));
}

SdlRenderer::Svg* SdlRenderer::entry(std::string_view name, int frame) {
    auto key = std::make_pair(std::string(name), frame);
    auto it = images_.find(key);
    if (it == images_.end()) {
        Svg svg;
        const std::filesystem::path dir = assetDir_ / "images";
        const std::string base(name);
        svg.missing = !validAssetName(name) ||
                      (!readSmallFile(dir / (base + "_f" + std::to_string(frame) + ".svg"),
                                      kMaxSvgBytes, svg.source) &&
                       !readSmallFile(dir / (base + ".svg"), kMaxSvgBytes, svg.source));
        it = images_.emplace(std::move(key), std::move(svg)).first;
    }
    return &it->second;
}

SdlRenderer::Svg* SdlRenderer::asset(std::string_view name, int frame) {
    Svg& svg = *entry(name, frame);
    if (!svg.missing && (svg.texture == nullptr || svg.rasterScale != scale_) && !rasterise(svg)) {
        svg.missing = true;
    }
    return &svg;
}

namespace {

// Work handed out to a few threads: each takes the jobs in the order they come until the list is
// closed and empty, so jobs can be added while the first ones already run.
class JobList {
  public:
    void add(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        added_.notify_one();
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        added_.notify_all();
    }
    void work() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                added_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<std::function<void()>> jobs_;
    bool closed_ = false;
};

}  // namespace

void SdlRenderer::prepare(const std::vector<DrawCommand>& draws,
                          const std::function<void()>& meanwhile) {
    // The images not yet rasterised at this scale.
    std::vector<Svg*> svgs;
    // The lines not yet rasterised, by face and size: a font is never used by two threads.
    struct Line {
        TextKey key;
        SDL_Color color;
        SDL_Surface* surface = nullptr;
    };
    std::map<std::pair<bool, int>, std::vector<Line>> lines;
    std::size_t lineCount = 0;
    std::set<TextKey, bool (*)(const TextKey&, const TextKey&)> seen(
        [](const TextKey& a, const TextKey& b) {
            return std::tie(a.bold, a.pixels, a.rgba, a.text) <
                   std::tie(b.bold, b.pixels, b.rgba, b.text);
        });
    auto addText = [&](const TextStyle& style, std::string_view text) {
        for (const std::string& l : splitLines(text)) {
            if (l.empty()) continue;
            TextKey key = keyFor(style, l);
            if (textIndex_.count(key) != 0 || !seen.insert(key).second) continue;
            const auto font = std::make_pair(key.bold, key.pixels);
            lines[font].push_back({std::move(key), style.color});
            ++lineCount;
        }
    };
    for (const DrawCommand& d : draws) {
        if (d.kind == DrawCommand::Kind::Text) {
            addText(appTextStyle(d.font, d.color), d.text);
            continue;
        }
        if (const Label* l = label(d.text, d.frame)) {
            addText(TextStyle{true, l->size, l->color}, l->text);
        }
        Svg* svg = entry(d.text, d.frame);
        if (svg->missing || (svg->texture != nullptr && svg->rasterScale == scale_)) continue;
        if (std::find(svgs.begin(), svgs.end(), svg) != svgs.end()) continue;
        if (!measure(*svg)) {
            svg->missing = true;
            continue;
        }
        svgs.push_back(svg);
    }
    if (svgs.size() + lineCount < 2) {  // nothing to share out: drawn as it comes
        if (meanwhile) meanwhile();
        return;
    }

    // One helper opens the fonts and then adds each font's lines as one job, while the others
    // start on the images, the biggest first so that no thread is left with a big one at the
    // end, and this thread runs `meanwhile`. Only that job opens fonts (FreeType allows no two
    // at once) and nothing else here touches the fonts until every thread has ended.
    JobList jobs;
    const int maxWidth = maxLineWidth();
    jobs.add([this, &jobs, &lines, maxWidth] {
        for (auto& [face, group] : lines) {
            if (TTF_Font* f = font(face.first, face.second)) {
                jobs.add([f, &group = group, maxWidth] {
                    for (Line& l : group) l.surface = renderLine(f, l.key.text, l.color, maxWidth);
                });
            }
        }
        jobs.close();
    });
    std::sort(svgs.begin(), svgs.end(), [](const Svg* a, const Svg* b) {
        return a->w * a->h * static_cast<double>(a->source.size()) >
               b->w * b->h * static_cast<double>(b->source.size());
    });
    std::vector<SDL_Surface*> surfaces(svgs.size(), nullptr);
    for (std::size_t i = 0; i < svgs.size(); ++i) {
        jobs.add([this, &surfaces, &svgs, i] { surfaces[i] = rasterAtScale(*svgs[i]); });
    }
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted =
        std::min(svgs.size() + lines.size() + 1, std::min(cores, kMaxPrepareThreads));
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back([&jobs] { jobs.work(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the rest is done here
        }
    }
    if (meanwhile) meanwhile();
    jobs.work();
    for (std::thread& t : helpers) t.join();

    for (std::size_t i = 0; i < svgs.size(); ++i) {
        if (!install(*svgs[i], surfaces[i])) svgs[i]->missing = true;
    }
    for (auto& [face, group] : lines) {
        for (Line& l : group) keep(std::move(l.key), l.surface);
    }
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
    const files::FileRead read = files::readWhole(assetDir_ / "labels.tsv", kMaxLabelsBytes);
    if (read.outcome != files::ReadOutcome::Read) {
        log_("labels.tsv in " + assetDir_.string() + ": " + readFailure(read) +
             "; buttons show no labels");
        return;
    }
    std::string_view rest = read.text;
    int bad = 0;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view text = rest.substr(0, nl);
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string_view> fields;
        std::string_view line = text;
        while (true) {
            const std::size_t tab = line.find('\t');
            fields.push_back(line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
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
