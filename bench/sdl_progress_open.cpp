// Opening the progress view in the window against opening record page 1, with 100,000 logged
// days, each the first open after the save file changed (a new file put in its place, as a sync
// or a restore puts it): its read and parse are part of each. Beside them the floor: reading the
// whole file and parsing it once, which both must do. The three are timed in the same loop, their
// order turning every round so none always goes first; a fourth row opens the view again with
// the file unchanged (the model is not made again). Goal: the view within 1.5 times record
// page 1.
//
// The window backend runs with the app as the window runs it (the press or key comes in, the
// frame runs, the window paints), on any SDL video driver; what the wait for the next frame of
// the 30 Hz beat adds to a press is left out of both. Run it as the window runs, on a display
// with a session bus:
//   SDL_AUDIODRIVER=dummy xvfb-run -a dbus-run-session --
//   build/release/bench/bench_sdl_progress_open
// or headless with SDL_VIDEODRIVER=dummy. ROUNDS=N sets the rounds (default 15), DAYS=N the
// days logged (default 100000).
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/local_clock.hpp"
#include "app/screen.hpp"
#include "app/service_names.hpp"
#include "files/files.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_progress.hpp"
#include "program/datetime.hpp"
#include "progress/progress_source.hpp"
#include "record/record_pages.hpp"
#include "save/ini_document.hpp"
#include "shell/app.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kAssets = fs::path(__FILE__).parent_path().parent_path() / "assets";

int setting(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// `days` training days, one a day up to today, their push-ups growing with the levels.
std::string saveFile(int days) {
    const double today = std::floor(vantor::localNow()) + 8.0 / 24;
    std::string dates = "[Date]\n", counts = "[Dailytotal]\n";
    double total = 0;
    for (int i = 0; i < days; ++i) {
        const double pushUps = 20 + (i / 60) % 140;
        dates +=
            std::to_string(i) + "=\"" + vantor::program::dateText(today - days + 1 + i) + "\"\n";
        counts += std::to_string(i) + "=" + vantor::numberText(pushUps) + "\n";
        total += pushUps;
    }
    return "[save1]\nFirsttime=0\nProgress=522\nTotal=" + vantor::numberText(total) +
           "\nDay=" + std::to_string(days) + "\nNextworkout=" + vantor::numberText(today + 1) +
           "\n" + dates + counts;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class Bench {
  public:
    Bench(const fs::path& dir, std::string text, int days)
        : dir_(dir), text_(std::move(text)), days_(days) {
        put();
        vantor::sdl::SdlOptions options;
        options.dataDir = dir_;
        options.assetDir = kAssets;
        backend_.emplace(std::move(options));
        if (!backend_->start()) std::exit(1);
        app_.emplace(backend_->platform());
        backend_->sideButtons().add(
            {"Your progress", vantor::sdl::ProgressOverlay::kKey, [this] {
                 backend_->overlays().open(std::make_unique<vantor::sdl::ProgressOverlay>(
                     [this]() -> const vantor::progress::ProgressView& {
                         return source_.view(app_->store(), vantor::localNow());
                     }));
             }});
        app_->launch();
        frames(30);
        // The advert of the start, closed as a person closes it.
        if (backend_->overlays().isOpen()) {
            key(SDLK_ESCAPE);
            frames(20);
        }
    }

    // A new save file in the place of the old one, of the same bytes: another inode, so the
    // next open reads and parses it again.
    void put() {
        const fs::path next = dir_ / "savedata.ini.next";
        std::ofstream(next, std::ios::binary) << text_;
        fs::rename(next, dir_ / "savedata.ini");
    }

    // Record page 1 from the main menu: the press's frame creates the page, which reads the
    // file, and draws it; the window paints it.
    double record() {
        vantor::InputEvents inputs{vantor::Press{320, 780}};
        const auto t0 = Clock::now();
        backend_->beginFrame();
        const bool drew = app_->frame(inputs);
        backend_->endFrame(drew);
        const double ms = msSince(t0);
        if (app_->engine().count(vantor::kRecordPage1) != 1) fail("record page 1 did not open");
        frames(20);
        inputs = {vantor::Press{320, 850}};  // Continue: back to the main menu
        frame(inputs);
        frames(20);
        return ms;
    }

    // The progress view from the main menu: F3 comes in, the window opens the view and paints
    // it, which makes the model of the file.
    double view() {
        const auto t0 = Clock::now();
        key(SDLK_F3);
        const double ms = msSince(t0);
        if (dynamic_cast<vantor::sdl::ProgressOverlay*>(backend_->overlays().front()) == nullptr)
            fail("the progress view did not open");
        key(SDLK_ESCAPE);
        frames(2);
        return ms;
    }

    // What both must do at least: the whole file read and parsed once, every section's keys
    // read in (a parse reads a section's keys at the first look into it; both look into the
    // log's). Its document is kept from one round to the next and emptied first, as the store
    // keeps its own, so it reuses the memory the last one had as the store does.
    double floor() {
        const auto t0 = Clock::now();
        vantor::files::FileRead read =
            vantor::files::readWhole(dir_ / "savedata.ini", std::size_t{64} << 20);
        floorDoc_.clear();
        floorDoc_ = vantor::IniDocument::parse(std::move(read.text));
        std::size_t keys = 0;
        for (const char* section : {"save1", "Date", "Dailytotal"})
            floorDoc_.visitSection(
                section, [&keys](std::string_view, const std::string*, const double*) { ++keys; });
        const double ms = msSince(t0);
        if (keys < 2 * static_cast<std::size_t>(days_)) fail("the floor read too little");
        return ms;
    }

    std::uint64_t computed() const { return source_.computed(); }

  private:
    static double msSince(Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    static void fail(const char* why) {
        std::fprintf(stderr, "bench_sdl_progress_open: %s\n", why);
        std::exit(1);
    }
    void frame(vantor::InputEvents& inputs) {
        backend_->pollInputs(inputs);
        backend_->beginFrame();
        backend_->endFrame(app_->frame(inputs));
        inputs.clear();
    }
    void frames(int n) {
        vantor::InputEvents inputs;
        for (int i = 0; i < n; ++i) frame(inputs);
    }
    // A key as the keyboard sends it; the window takes it and paints what it changed.
    void key(SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(backend_->window());
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        SDL_PushEvent(&e);
        vantor::InputEvents inputs;
        backend_->pollInputs(inputs);
        backend_->beginFrame();
        backend_->endFrame(false);
    }

    fs::path dir_;
    std::string text_;
    int days_;
    std::optional<vantor::sdl::SdlBackend> backend_;
    std::optional<vantor::App> app_;
    vantor::progress::ProgressSource source_;
    vantor::IniDocument floorDoc_;
};

}  // namespace

int main() {
    const int rounds = setting("ROUNDS", 15);
    const int days = setting("DAYS", 100000);
    const fs::path dir =
        fs::temp_directory_path() / ("vantor-bench-progress-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string text = saveFile(days);
    std::vector<double> record, view, floor, again;
    {
        Bench bench(dir, text, days);
        for (int round = 0; round < rounds; ++round) {
            // Each in turn goes first.
            for (int k = 0; k < 3; ++k) {
                bench.put();
                switch ((round + k) % 3) {
                    case 0:
                        record.push_back(bench.record());
                        break;
                    case 1:
                        view.push_back(bench.view());
                        again.push_back(bench.view());  // the file unchanged since
                        break;
                    default:
                        floor.push_back(bench.floor());
                        break;
                }
            }
        }
        if (bench.computed() != static_cast<std::uint64_t>(rounds)) {
            std::fprintf(stderr, "the model was made %llu times for %d changes\n",
                         static_cast<unsigned long long>(bench.computed()), rounds);
            return 1;
        }
    }
    fs::remove_all(dir);
    const double r = median(record), v = median(view), f = median(floor), a = median(again);
    std::printf("%d logged days (%zu kB), %d rounds, medians in ms:\n", days, text.size() / 1024,
                rounds);
    std::printf("  floor (read and parse once)      %8.2f\n", f);
    std::printf("  record page 1, first open        %8.2f   %.2fx the floor\n", r, r / f);
    std::printf(
        "  progress view, first open        %8.2f   %.2fx the floor, %.2fx record page 1"
        " (goal: 1.5x)\n",
        v, v / f, v / r);
    std::printf("  progress view, opened again      %8.2f   (the file unchanged)\n", a);
    return v <= 1.5 * r ? 0 : 2;
}
