// The logic cost of one frame of every screen on the headless backend: inputs, timers, updates
// and the draw calls, with the save accesses the screen makes every frame. Each screen is
// reached by a script from a save file written as the app writes it, then one frame is timed
// at a time. Also: the record pages against the length of the training-day log, and the frame
// in which the feedback screen is created, which logs the training day (two closes, each with
// its fsyncs) against the length of the log.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/engine.hpp"
#include "program/datetime.hpp"
#include "tools/sim/simulator.hpp"

namespace {

namespace fs = std::filesystem;
using vantor::Simulator;

const double kClock = *vantor::parseClock("2026-03-05T07:30:00");

fs::path benchDir(const std::string& tag) {
    static int counter = 0;
    auto dir =
        fs::temp_directory_path() / ("vantor-bench-" + tag + "-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string real(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A save file after `days` training days at progress code `code`, in the text form the save
// store writes, one training day a day up to yesterday. No file for code 0.
void writeSave(const fs::path& dir, double code, int days) {
    if (code == 0) return;
    std::string text = "[save1]\nFirsttime=0\nProgress=" + real(code) +
                       "\nTotal=" + std::to_string(40 * days) + "\nDay=" + std::to_string(days) +
                       "\nNextworkout=" + real(kClock) + "\n";
    std::string dates = "[Date]\n";
    std::string counts = "[Dailytotal]\n";
    for (int i = 0; i < days; ++i) {
        const std::string key = std::to_string(i);
        dates += key + "=\"" + vantor::program::dateText(kClock - days + i) + "\"\n";
        counts += key + "=" + std::to_string(30 + i % 20) + "\n";
    }
    if (days > 0) text += dates + counts;
    std::ofstream(dir / "savedata.ini", std::ios::binary) << text;
}

// The whole app on a fresh data folder, steered by `script` to the screen `screen`.
struct Reached {
    fs::path dir;
    std::unique_ptr<Simulator> sim;
    bool ok = false;

    Reached(double code, int days, const std::string& script, const std::string& screen)
        : dir(benchDir("frames")) {
        writeSave(dir, code, days);
        sim = std::make_unique<Simulator>(
            vantor::SimOptions{dir, kClock, 1}, [](const std::string&) {},
            [](const std::string&) {});
        sim->script(script);
        // The save store trusts its parsed copy once the file is old enough; wait for that, as
        // a screen shown for a while would.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        sim->frames(2);
        ok = sim->app().engine().count(screen) == 1;
    }
    ~Reached() { fs::remove_all(dir); }
};

// Scripts from launch to each screen. The main menu arms in 15 frames; `frames 20` after each
// press lets the next screen arm.
const std::string kToOverview = "frames 20\npress 320 637\nframes 20\n";
const std::string kToSet1 = kToOverview + "press 320 750\nframes 20\n";
const std::string kToRest1 = kToSet1 + "press 320 850\nframes 20\n";
const std::string kToSet2 = kToRest1 + "press 320 850\nframes 20\n";
const std::string kToSet3 = kToSet2 + "press 320 850\nframes 20\npress 320 850\nframes 20\n";
const std::string kToFeedback = kToSet3 + "press 320 850\nframes 20\n";
const std::string kToRecord1 = "frames 20\npress 320 780\nframes 20\n";
const std::string kToSettings = "frames 20\npress 320 857\nframes 20\n";

// One screen's frame. `code` 0 starts without a save file.
void BM_ScreenFrame(benchmark::State& st, double code, std::string script, std::string screen) {
    Reached r(code, 35, script, screen);
    if (!r.ok) {
        st.SkipWithError(("did not reach " + screen).c_str());
        return;
    }
    for (auto _ : st) r.sim->frames(1);
    if (r.sim->app().engine().count(screen) != 1) st.SkipWithError("left the screen while timed");
}
BENCHMARK_CAPTURE(BM_ScreenFrame, main_menu, 213, "frames 20", "obj_start_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, overview, 213, kToOverview, "obj_training_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, overview_fitness_test, 0, kToOverview, "obj_training_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, set, 213, kToSet1, "obj_training_control_2");
// The 60-second rest hands over after 1800 frames, so it is timed for fewer.
BENCHMARK_CAPTURE(BM_ScreenFrame, rest, 213, kToRest1, "obj_training_control_3")->Iterations(1500);
BENCHMARK_CAPTURE(BM_ScreenFrame, pushup_tutorial, 213, kToSet1 + "press 320 750\nframes 20",
                  "obj_pushup_tutorial_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, benchpushup_tutorial, 213, kToSet2 + "press 320 750\nframes 20",
                  "obj_benchpushup_tutorial_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, innerchest_tutorial, 213, kToSet3 + "press 320 750\nframes 20",
                  "obj_innerchest_tutorial_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, feedback, 213, kToFeedback, "obj_training_control_4");
BENCHMARK_CAPTURE(BM_ScreenFrame, done_for_today, 213, kToFeedback + "press 320 750\nframes 20",
                  "obj_training_control_5");
BENCHMARK_CAPTURE(BM_ScreenFrame, level_complete, 233, kToFeedback + "press 320 850\nframes 20",
                  "obj_training_control_6");
BENCHMARK_CAPTURE(BM_ScreenFrame, program_complete, 833, kToFeedback + "press 320 850\nframes 20",
                  "obj_training_control_7");
BENCHMARK_CAPTURE(BM_ScreenFrame, record_page_1, 213, kToRecord1, "obj_record_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, settings, 213, kToSettings, "obj_setting_control");
BENCHMARK_CAPTURE(BM_ScreenFrame, reset_confirmation, 213, kToSettings + "press 320 750\nframes 20",
                  "obj_reset_control");

// A record page against the number of logged days: each frame reads its rows from the file.
// Arguments: page (1 to 4), logged days.
void BM_RecordPageFrame(benchmark::State& st) {
    const int page = static_cast<int>(st.range(0));
    const int days = static_cast<int>(st.range(1));
    std::string script = kToRecord1;
    const char* const turns[] = {"", "press 320 650\nframes 20\n", "press 500 670\nframes 20\n",
                                 "press 500 670\nframes 20\n"};
    for (int p = 1; p < page; ++p) script += turns[p];
    const std::string screen =
        page == 1 ? "obj_record_control" : "obj_record_control" + std::to_string(page);
    Reached r(213, days, script, screen);
    if (!r.ok) {
        st.SkipWithError(("did not reach " + screen).c_str());
        return;
    }
    for (auto _ : st) r.sim->frames(1);
}
BENCHMARK(BM_RecordPageFrame)
    ->ArgsProduct({{1, 2, 3, 4}, {0, 35, 1000, 10000}})
    ->ArgNames({"page", "days"});

// The frame of a Done press with a long log. On set 3 the feedback screen is created and logs
// the training day (read "Day", write the day count, next training day and the day's two log
// entries, close), then the set's repetitions go to "Total" in a second close; on set 1 only
// "Total" is stored. Every close writes the whole file and syncs it and its folder, so this is
// real time, mostly spent waiting for the disk. Between iterations, untimed, the rest of the
// training day and the way back to that set; the log grows by one day per iteration.
// Arguments: the set (1 or 3), logged days at the start.
void BM_DonePress(benchmark::State& st) {
    const int set = static_cast<int>(st.range(0));
    const int days = static_cast<int>(st.range(1));
    const std::string next = "press 320 850\nframes 20\n";  // Done on a set, Continue on a rest
    std::string toSet = "press 320 637\nframes 20\npress 320 750\nframes 20\n";
    for (int s = 1; s < set; ++s) toSet += next + next;
    std::string finish = "frames 20\n";
    for (int s = set; s < 3; ++s) finish += next + next;
    // Just Right, then Continue on the outcome screen and on record page 1.
    finish += "press 320 750\nframes 20\n" + next + next;

    Reached r(213, days, "frames 20\n" + toSet, "obj_training_control_2");
    if (!r.ok) {
        st.SkipWithError("did not reach the set screen");
        return;
    }
    const char* const after = set == 3 ? "obj_training_control_4" : "obj_training_control_3";
    for (auto _ : st) {
        r.sim->press(320, 850);
        st.PauseTiming();
        if (r.sim->app().engine().count(after) != 1) {
            st.SkipWithError("the press did not finish the set");
            break;
        }
        r.sim->script(finish + toSet);
        st.ResumeTiming();
    }
}
BENCHMARK(BM_DonePress)
    ->ArgsProduct({{1, 3}, {0, 35, 10000}})
    ->ArgNames({"set", "days"})
    ->UseRealTime();

}  // namespace
