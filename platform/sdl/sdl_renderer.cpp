// The renderer itself: scale, textures dropped and made, and the frame's rasterisations
// prepared ahead on a few threads.
#include "platform/sdl/sdl_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/sdl/sdl_render_common.hpp"
#include "platform/sdl/sdl_services.hpp"

namespace vantor::sdl {

using namespace render;

SdlRenderer::SdlRenderer(SDL_Renderer* target, std::filesystem::path assetDir, LogFn log,
                         FontFiles fonts, std::size_t textCacheBytes)
    : target_(target),
      assetDir_(std::move(assetDir)),
      log_(std::move(log)),
      fontFiles_(std::move(fonts)),
      textCacheLimit_(textCacheBytes),
      rasteriser_(rasteriseSvg) {
    if (!log_) log_ = logLine;
    ttfInit_ = TTF_Init() == 0;
    if (!ttfInit_)
        log_(std::string("cannot start SDL_ttf, texts are not drawn: ") + TTF_GetError());
    loadLabels();
    beginFrame();
}

SdlRenderer::~SdlRenderer() {
    invalidate();
    for (Face& face : faces_)
        if (face.font != nullptr) TTF_CloseFont(face.font);
    if (ttfInit_) TTF_Quit();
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
    // Texts of the old scale would never be drawn again; images re-rasterise lazily.
    dropTexts();
}

double SdlRenderer::snap(double v) const {
    return std::round(v * scale_) / scale_;
}

void SdlRenderer::PixelBox::add(const PixelBox& o) {
    if (o.empty()) return;
    if (empty()) {
        *this = o;
        return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
}

SdlRenderer::PixelBox SdlRenderer::pixelsOf(double x, double y, double w, double h) const {
    const auto low = [this](double v) { return static_cast<int>(std::floor(v * scale_)) - 1; };
    const auto high = [this](double v) { return static_cast<int>(std::ceil(v * scale_)) + 1; };
    return PixelBox{low(x), low(y), high(x + w), high(y + h)};
}

void SdlRenderer::drawTexture(SDL_Texture* texture, int pw, int ph, double left, double top) {
    const SDL_FRect dst{static_cast<float>(snap(left)), static_cast<float>(snap(top)),
                        static_cast<float>(pw / scale_), static_cast<float>(ph / scale_)};
    if (measuring_ != nullptr) {
        measuring_->copies.push_back(pixelsOf(dst.x, dst.y, dst.w, dst.h));
        return;
    }
    SDL_RenderCopyF(target_, texture, nullptr, &dst);
}

void SdlRenderer::fill(double x, double y, double w, double h, SDL_Color color) {
    if (measuring_ != nullptr) {
        measuring_->fills.push_back(pixelsOf(x, y, w, h));
        return;
    }
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(target_, color.r, color.g, color.b, color.a);
    const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                         static_cast<float>(h)};
    SDL_RenderFillRectF(target_, &rect);
}

void SdlRenderer::clip(const std::optional<SDL_Rect>& rect) {
    if (measuring_ != nullptr) return;
    SDL_RenderSetClipRect(target_, rect ? &*rect : nullptr);
}

namespace {

// Work handed out to a few threads: each takes the jobs in the order they come until the list is
// closed and empty, so jobs can be added while the first ones already run. A job that throws
// ends alone: what it said is kept for the calling thread to log, and the threads go on.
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
            try {
                job();
            } catch (const std::exception& e) {
                fail(e.what());
            } catch (...) {
                fail("an unknown exception");
            }
        }
    }
    // What the jobs that threw said; read once every thread has ended.
    const std::vector<std::string>& failures() const { return failures_; }

  private:
    void fail(std::string what) {
        std::lock_guard lock(mutex_);
        failures_.push_back(std::move(what));
    }

    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<std::string> failures_;
    std::deque<std::function<void()>> jobs_;
    bool closed_ = false;
};

}  // namespace

void SdlRenderer::prepare(const std::vector<DrawCommand>& draws,
                          const std::function<void()>& meanwhile) {
    // The images not yet rasterised at this scale.
    std::vector<Svg*> svgs;
    // The lines not yet rasterised, by face and size: a face's font is used by one thread.
    struct Line {
        TextKey key;
        SDL_Color color;
        SDL_Surface* surface = nullptr;
    };
    std::map<bool, std::map<int, std::vector<Line>>> lines;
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
            auto& group = lines[key.bold][key.pixels];
            group.push_back({std::move(key), style.color});
            ++lineCount;
        }
    };
    for (const DrawCommand& d : draws) {
        if (d.kind == DrawCommand::Kind::Text) {
            addText(appTextStyle(d.font, d.color), d.text);
            continue;
        }
        if (const Label* l = label(d.text, d.frame)) {
            addText(labelStyle(*l), l->text);
        }
        Svg* svg = entry(d.text, d.frame);
        if (svg->missing || (svg->texture != nullptr && svg->rasterScale == scale_)) continue;
        if (std::find(svgs.begin(), svgs.end(), svg) != svgs.end()) continue;
        bool sized = false;
        try {
            sized = measure(*svg);
            if (!sized) svg->missing = true;
        } catch (const std::exception& e) {
            failed(*svg, e.what());
        } catch (...) {
            failed(*svg, "an unknown exception");
        }
        if (sized) svgs.push_back(svg);
    }
    if (svgs.size() + lineCount < 2) {  // nothing to share out: drawn as it comes
        if (meanwhile) meanwhile();
        return;
    }

    // One helper opens the fonts and then adds each face's lines as one job, while the others
    // start on the images, the biggest first so that no thread is left with a big one at the
    // end, and this thread runs `meanwhile`. Only that job opens fonts (FreeType allows no two
    // at once), each face's job alone sets its font's sizes, and nothing else here touches the
    // fonts until every thread has ended.
    JobList jobs;
    const int maxWidth = maxLineWidth();
    jobs.add([this, &jobs, &lines, maxWidth] {
        // The list closes however this job ends: the threads would wait for it for ever.
        struct CloseAtEnd {
            JobList& jobs;
            ~CloseAtEnd() { jobs.close(); }
        } closer{jobs};
        for (auto& [bold, sizes] : lines) {
            if (font(bold, sizes.begin()->first) == nullptr) continue;
            jobs.add([this, bold = bold, &sizes = sizes, maxWidth] {
                for (auto& [pixels, group] : sizes) {
                    if (TTF_Font* f = font(bold, pixels))
                        for (Line& l : group)
                            l.surface = renderLine(f, l.key.text, l.color, maxWidth);
                }
            });
        }
    });
    std::sort(svgs.begin(), svgs.end(), [](const Svg* a, const Svg* b) {
        return a->w * a->h * static_cast<double>(a->source.size()) >
               b->w * b->h * static_cast<double>(b->source.size());
    });
    std::vector<SDL_Surface*> surfaces(svgs.size(), nullptr);
    std::vector<std::string> failures(svgs.size());  // each written by its own job alone
    for (std::size_t i = 0; i < svgs.size(); ++i) {
        jobs.add([this, &surfaces, &failures, &svgs, i] {
            try {
                surfaces[i] = rasterAtScale(*svgs[i]);
            } catch (const std::exception& e) {
                failures[i] = e.what();
                if (failures[i].empty()) failures[i] = "an exception";
            } catch (...) {
                failures[i] = "an unknown exception";
            }
        });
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
    // Whatever `meanwhile` does, the threads are joined before this returns or throws.
    std::exception_ptr meanwhileFailed;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            meanwhileFailed = std::current_exception();
        }
    }
    jobs.work();
    for (std::thread& t : helpers) t.join();

    for (const std::string& what : jobs.failures()) {
        log_("preparing the frame's texts failed: " + what);
    }
    for (std::size_t i = 0; i < svgs.size(); ++i) {
        if (!failures[i].empty()) {
            failed(*svgs[i], failures[i]);
        } else if (!install(*svgs[i], surfaces[i])) {
            svgs[i]->missing = true;
        }
    }
    for (auto& [bold, sizes] : lines) {
        for (auto& [pixels, group] : sizes)
            for (Line& l : group) keep(std::move(l.key), l.surface);
    }
    if (meanwhileFailed) std::rethrow_exception(meanwhileFailed);
}

}  // namespace vantor::sdl
