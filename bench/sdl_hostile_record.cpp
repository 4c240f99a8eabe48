// Record page 1 in the window with hostile date texts in the log: ten dates of a megabyte each,
// as an attack on the save file put them there. Every drawn text is limited to 256 characters a
// line and the renderer's text cache to 16 MB, so the page must stay under 80 MB of memory
// (peak_MB, the process's peak resident size after the run) and each frame well within the
// 33 ms a frame has at 30 frames a second. The same page with ordinary dates runs first, for
// comparison. The whole app runs on the window backend with SDL's dummy video driver and the
// software renderer, at scale 1.
//
// Run it alone, so that the peak is this program's:
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/release/bench/bench_sdl_hostile_record
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdl/sdl_backend.hpp"
#include "shell/app.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(__FILE__).parent_path().parent_path() / "assets";

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A save file of 35 logged days; `hostile` of them (the newest) have a date of a megabyte.
std::string saveFile(int hostile) {
    std::string text = "[save1]\nFirsttime=0\nProgress=231\nTotal=1400\nDay=35\n";
    std::string dates = "[Date]\n", counts = "[Dailytotal]\n";
    for (int i = 0; i < 35; ++i) {
        const std::string date =
            i >= 35 - hostile ? std::string(1u << 20, static_cast<char>('0' + i % 10)) : "4/3/2026";
        dates += std::to_string(i) + "=\"" + date + "\"\n";
        counts += std::to_string(i) + "=" + std::to_string(30 + i % 20) + "\n";
    }
    return text + dates + counts;
}

// Runs the window app on record page 1 and times its frames: `repaint` makes every frame paint
// (as when the window is exposed), otherwise the page's unchanged frames are skipped.
void BM_RecordPage(benchmark::State& st, int hostile, bool repaint) {
    const fs::path dir =
        fs::temp_directory_path() / ("vantor-bench-hostile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "savedata.ini") << saveFile(hostile);
    {
        vantor::sdl::SdlOptions options;
        options.dataDir = dir;
        options.assetDir = kAssets;
        vantor::sdl::SdlBackend backend(options);
        if (!backend.start()) {
            st.SkipWithError("no window");
            return;
        }
        SDL_SetWindowSize(backend.window(), vantor::sdl::kScreenWidth, vantor::sdl::kScreenHeight);
        vantor::App app(backend.platform());
        app.launch();
        auto frame = [&](vantor::InputEvents inputs) {
            backend.pollInputs(inputs);
            backend.beginFrame();
            backend.endFrame(app.frame(inputs));
        };
        for (int i = 0; i < 20; ++i) frame({});
        const auto start = std::chrono::steady_clock::now();
        frame({vantor::Press{320, 780}});  // Record: the page's first frame
        st.counters["first_frame_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        for (int i = 0; i < 5; ++i) frame({});
        for (auto _ : st) {
            if (repaint) {
                SDL_Event exposed{};
                exposed.type = SDL_WINDOWEVENT;
                exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
                exposed.window.windowID = SDL_GetWindowID(backend.window());
                SDL_PushEvent(&exposed);
            }
            frame({});
        }
        st.counters["text_cache_MB"] =
            static_cast<double>(backend.renderer().textCacheBytes()) / (1 << 20);
    }
    fs::remove_all(dir);
    st.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK_CAPTURE(BM_RecordPage, ordinary_dates, 0, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordPage, ordinary_dates_repainted, 0, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordPage, ten_megabyte_dates, 10, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecordPage, ten_megabyte_dates_repainted, 10, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
