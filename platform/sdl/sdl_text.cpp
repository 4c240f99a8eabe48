// The renderer's texts: the fonts, rasterised lines kept in a cache bounded by bytes, wrapping.
#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>

#include "app/text_limit.hpp"
#include "platform/sdl/sdl_late_library.hpp"
#include "platform/sdl/sdl_render_common.hpp"
#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {

using namespace render;

namespace {

bool isRegularFile(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// fontconfig's calls findFont() makes, loaded at its first use rather than linked: the packaged
// files are nearly always there, and the library (with expat) would otherwise be loaded and
// relocated before every first frame. Null members when it is not installed.
struct Fontconfig {
    decltype(&FcInit) init = nullptr;
    decltype(&FcNameParse) parse = nullptr;
    decltype(&FcConfigSubstitute) substitute = nullptr;
    decltype(&FcDefaultSubstitute) defaults = nullptr;
    decltype(&FcFontMatch) match = nullptr;
    decltype(&FcPatternGetString) getString = nullptr;
    decltype(&FcPatternDestroy) destroy = nullptr;
    bool ready = false;
};

const Fontconfig& fontconfig() {
    static const Fontconfig lib = [] {
        Fontconfig l;
        void* h = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return l;
        l.ready = findCall(h, "FcInit", l.init) && findCall(h, "FcNameParse", l.parse) &&
                  findCall(h, "FcConfigSubstitute", l.substitute) &&
                  findCall(h, "FcDefaultSubstitute", l.defaults) &&
                  findCall(h, "FcFontMatch", l.match) &&
                  findCall(h, "FcPatternGetString", l.getString) &&
                  findCall(h, "FcPatternDestroy", l.destroy);
        return l;  // the library stays loaded for the process
    }();
    return lib;
}

// The face `pattern` names: the packaged file when it is there, else fontconfig's choice.
// Starting fontconfig (it parses its whole configuration) is the dearest step of a launch, so
// it is left out whenever the packaged file is where it should be.
std::string findFont(const char* pattern, const char* packaged) {
    if (isRegularFile(packaged)) return packaged;
    std::string file;
    const Fontconfig& fc = fontconfig();
    if (fc.ready && fc.init()) {
        FcPattern* wanted = fc.parse(reinterpret_cast<const FcChar8*>(pattern));
        if (wanted != nullptr) {
            fc.substitute(nullptr, wanted, FcMatchPattern);
            fc.defaults(wanted);
            FcResult result = FcResultNoMatch;
            FcPattern* match = fc.match(nullptr, wanted, &result);
            FcChar8* path = nullptr;
            if (match != nullptr && fc.getString(match, FC_FILE, 0, &path) == FcResultMatch &&
                path != nullptr) {
                file = reinterpret_cast<const char*>(path);
            }
            if (match != nullptr) fc.destroy(match);
            fc.destroy(wanted);
        }
    }
    return file.empty() || !isRegularFile(file.c_str()) ? std::string() : file;
}

// A font file mapped read-only for the rest of the process: only the pages its glyphs need are
// ever read into memory (a face is 0.7 MB; a screen's texts need a fraction). Read whole
// where it cannot be mapped. Empty, with `why` set, when it is no regular file or too large.
std::optional<std::string_view> mapFont(const std::filesystem::path& file, std::string& why) {
    // Not blocking: a FIFO in the place of a font must not stall the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = file.string() + ": " + std::error_code(errno, std::generic_category()).message();
        return std::nullopt;
    }
    struct stat info {};
    const bool fits = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                      static_cast<std::uint64_t>(info.st_size) <= kMaxFontBytes;
    void* mapped = fits ? ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                                 MAP_PRIVATE, fd, 0)
                        : MAP_FAILED;
    ::close(fd);
    if (mapped != MAP_FAILED)
        return std::string_view(static_cast<const char*>(mapped),
                                static_cast<std::size_t>(info.st_size));
    files::FileRead got = files::readWhole(file, kMaxFontBytes);
    if (got.outcome != files::ReadOutcome::Read) {
        why = file.string() + ": " + readFailure(got);
        return std::nullopt;
    }
    const auto* kept = new std::string(std::move(got.text));  // kept for the process
    return std::string_view(*kept);
}

}  // namespace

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

std::optional<std::string_view> fontBytes(const std::filesystem::path& file, std::string& why) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::string_view> kept;
    std::lock_guard lock(mutex);
    if (auto it = kept.find(file); it != kept.end()) return it->second;
    const std::optional<std::string_view> bytes = mapFont(file, why);
    if (bytes) kept.emplace(file, *bytes);
    return bytes;
}

// Both faces are looked up together at the first call, whichever of them is asked for.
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

bool SdlRenderer::fontsReady() {
    return font(false, 20) != nullptr && font(true, 20) != nullptr;
}

const std::string_view* SdlRenderer::faceBytes(bool bold) {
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
    return face.bytes ? &*face.bytes : nullptr;
}

// textIndex_ holds iterators into texts_, so the two are emptied together and the byte count with
// them. Pointers that line() gave out earlier dangle after this.
void SdlRenderer::dropTexts() {
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
    textIndex_.clear();
    textBytes_ = 0;
}

// Size 20 at scale 1.5 gives 30 pixels; the floor of 1 keeps a tiny scale from asking for a font
// of no size.
int SdlRenderer::pixelsFor(int size) const {
    return std::max(1, static_cast<int>(std::lround(size * scale_)));
}

TTF_Font* SdlRenderer::font(bool bold, int pixels) {
    Face& face = faces_[bold ? 1 : 0];
    if (face.font == nullptr) {
        if (face.openFailed || !ttfInit_) return nullptr;
        const std::string_view* bytes = faceBytes(bold);
        if (bytes == nullptr) return nullptr;
        // The bytes stay for the whole process, so the font may refer to them.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        face.font = rw == nullptr ? nullptr : TTF_OpenFontRW(rw, 1, pixels);
        if (face.font == nullptr) {
            face.openFailed = true;  // not tried again
            log_(std::string("cannot open the font: ") + TTF_GetError());
            return nullptr;
        }
        face.pixels = pixels;
        TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
    }
    if (face.pixels != pixels) {
        if (TTF_SetFontSize(face.font, pixels) != 0) return nullptr;
        face.pixels = pixels;
    }
    return face.font;
}

// The key holds the scaled pixel size, so a change of scale_ leads to a fresh texture instead of a
// stretched old one.
TextKey SdlRenderer::keyFor(const TextStyle& style, std::string_view text) const {
    // The app's texts come limited already; the platform's own are limited here alike.
    return TextKey{style.bold, pixelsFor(style.size), packColour(style.color),
                   withinTextLimit(text) ? std::string(text) : limitText(text)};
}

int SdlRenderer::maxLineWidth() const {
    return kMaxLineScreens * kScreenWidth * std::max(1, static_cast<int>(std::ceil(scale_)));
}

// Found or newly made, a line sits at the front of texts_, which keeps the list in order of last
// use. The pointer returned is into that list, so use it before another call can evict the entry.
const SdlRenderer::TextTexture* SdlRenderer::line(const TextStyle& style, std::string_view text) {
    if (text.empty()) return nullptr;
    TextKey key = keyFor(style, text);
    if (auto it = textIndex_.find(key); it != textIndex_.end()) {
        // splice moves the node without copying it, so the iterator stored in textIndex_ stays
        // valid.
        texts_.splice(texts_.begin(), texts_, it->second);
        return &it->second->second;
    }
    TTF_Font* f = font(style.bold, key.pixels);
    if (f == nullptr) return nullptr;
    SDL_Surface* surface = renderLine(f, key.text, style.color, maxLineWidth());
    return keep(std::move(key), surface);
}

// Takes over `surface` and frees it. A 200 by 30 pixel line counts as 24,000 bytes plus its text
// and kTextOverheadBytes. When no texture can be made nothing is stored, so the next draw tries
// again.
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
        // The index entry goes first, since its key is read from the node that pop_back destroys.
        textIndex_.erase(texts_.back().first);
        texts_.pop_back();
    }
    return &texts_.front().second;
}

// Measures at the pixel size used for drawing, then divides by scale_ to return screen units.
// Nothing is rasterised or cached, and a failure counts as width 0.
double SdlRenderer::textWidth(const TextStyle& style, std::string_view text) {
    TTF_Font* f = font(style.bold, pixelsFor(style.size));
    if (f == nullptr || text.empty()) return 0;
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(f, std::string(text).c_str(), &w, &h) != 0) return 0;
    return w / scale_;
}

const SdlRenderer::LineMetrics* SdlRenderer::metrics(bool bold, int pixels) {
    const auto key = std::make_pair(bold, pixels);
    if (auto it = metrics_.find(key); it != metrics_.end()) return &it->second;
    TTF_Font* f = font(bold, pixels);
    if (f == nullptr) return nullptr;
    return &metrics_.emplace(key, LineMetrics{TTF_FontHeight(f), TTF_FontLineSkip(f)})
                .first->second;
}

double SdlRenderer::lineSkip(const TextStyle& style) {
    const LineMetrics* m = metrics(style.bold, pixelsFor(style.size));
    return m == nullptr ? style.size * 1.2 : m->skip / scale_;
}

void SdlRenderer::styledText(const TextStyle& style, double x, double y, Align align,
                             std::string_view text) {
    // Drawn from the cache, a text sets no font to its size.
    const LineMetrics* m = metrics(style.bold, pixelsFor(style.size));
    if (m == nullptr) return;
    const double height = m->height / scale_;
    const double skip = m->skip / scale_;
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
    // A line that is one word too wide for the width (a long path in a message) is broken into
    // pieces that fit: after its last '/' that fits, else after the last character that fits,
    // never inside a character.
    auto breakWide = [&](std::string& line) {
        while (textWidth(style, line) > maxWidth) {
            std::size_t fit = 0, slash = 0;
            for (std::size_t i = 1; i < line.size(); ++i) {
                if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
                if (textWidth(style, std::string_view(line).substr(0, i)) > maxWidth) break;
                fit = i;
                if (line[i - 1] == '/') slash = i;
            }
            if (fit == 0) return;  // not one character fits
            const std::size_t cut = slash > 0 ? slash : fit;
            out.push_back(line.substr(0, cut));
            line.erase(0, cut);
        }
    };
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
            breakWide(current);
            pos = end + 1;
        }
        out.push_back(current);
    }
    return out;
}

}  // namespace vantor::sdl
