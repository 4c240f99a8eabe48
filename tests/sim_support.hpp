// A simulator on a fresh data folder with a fixed clock and seed, for flow tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.hpp"
#include "tools/sim/simulator.hpp"

namespace vantor::test {

// 2026-03-05T07:30:00, the clock every flow test launches at unless it says otherwise.
inline double defaultClock() {
    return *parseClock("2026-03-05T07:30:00");
}

// "@F EVENT": the output line of `event` in frame F (built by appending: GCC 12 at -O3 warns,
// wrongly, of overlapping copies in "@" + std::to_string(...)).
inline std::string stamped(long frame, std::string_view event = {}) {
    std::string line = "@";
    line += std::to_string(frame);
    line += ' ';
    line += event;
    return line;
}

struct SimFixture {
    // On a fresh data folder of its own, removed when the fixture ends.
    explicit SimFixture(const std::string& tag = "sim", double clock = defaultClock())
        : SimFixture(tag, clock, TempDir(tag)) {}
    // On `dir`, which the fixture takes over.
    SimFixture(const std::string& /*tag*/, double clock, TempDir dir)
        : owned(std::move(dir)), dataDir(owned->path()), sim({dataDir, clock, 7}) {}
    // On `dir`, which stays where it is when the fixture ends (another fixture's, say).
    SimFixture(const std::string& /*tag*/, double clock, std::filesystem::path dir)
        : dataDir(std::move(dir)), sim({dataDir, clock, 7}) {}

    // Runs script lines and returns the output lines they wrote.
    std::vector<std::string> run(const std::string& script) {
        sim.takeOutput();
        sim.script(script);
        return sim.takeOutput();
    }
    // The output lines of a press at (x, y) with the frame stamp cut off ("click", "room ...").
    std::vector<std::string> pressEvents(double x, double y) {
        sim.takeOutput();
        sim.press(x, y);
        return withoutStamps(sim.takeOutput());
    }
    static std::vector<std::string> withoutStamps(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) {
            auto space = l.find(' ');
            out.push_back(l[0] == '@' && space != std::string::npos ? l.substr(space + 1) : l);
        }
        return out;
    }
    std::string saveText() const { return readFile(sim.saveFile()); }

    std::optional<TempDir> owned;  // the fixture's own folder; goes after the simulator ends
    std::filesystem::path dataDir;
    Simulator sim;
};

}  // namespace vantor::test
