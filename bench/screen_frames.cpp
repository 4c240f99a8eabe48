// The logic cost of one frame of a screen on the headless backend: inputs, timers, updates and
// the draw calls, with the save accesses the screen makes every frame.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "tools/sim/simulator.hpp"

namespace {

std::filesystem::path benchDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() /
               ("vantor-bench-" + tag + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_MainMenuFrame(benchmark::State& st) {
    auto dir = benchDir("menu");
    vantor::Simulator sim({dir, *vantor::parseClock("2026-03-05T07:30:00"), 1});
    sim.frames(20);
    for (auto _ : st) sim.frames(1);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MainMenuFrame);

}  // namespace
