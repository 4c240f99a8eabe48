// Helpers for the training-day flow tests: getting to a given screen of rm_training and reading
// the save file and the draw list.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine.hpp"
#include "app/events.hpp"
#include "app/state.hpp"
#include "save/ini_store.hpp"
#include "sim_support.hpp"

namespace vantor::test {

using Lines = std::vector<std::string>;

// Presses on the shared buttons of the training screens.
inline constexpr double kX = 320;
inline constexpr double kStartTodayY = 750;
inline constexpr double kMainMenuY = 850;
inline constexpr double kDoneY = 850;
inline constexpr double kTutorialY = 750;
inline constexpr double kContinueY = 850;  // the rest screen's and the outcome screens'

// A save file with the fitness test answered and `code` stored.
inline std::string answeredWithCode(const std::string& code) {
    return "[save1]\nFirsttime=0\nProgress=" + code + "\n";
}

// The headless clock in frame `frame` of a run launched at defaultClock(): 1/30 s per frame.
inline double clockAt(long frame) {
    return defaultClock() + static_cast<double>(frame) / (30.0 * 86400.0);
}

// From launch: waits out the main menu's arming delay and presses Training.
inline void enterTraining(SimFixture& f) {
    f.sim.frames(20);
    f.sim.press(320, 640);
}

// A screen created by a press in frame c takes presses from frame c + 16 on.
inline void waitArmed(SimFixture& f) {
    f.sim.frames(15);
}

// From the overview: Start Today, then Done and Continue until the set screen of set `set`.
inline void reachSet(SimFixture& f, int set) {
    f.sim.press(kX, kStartTodayY);
    for (int i = 1; i < set; ++i) {
        waitArmed(f);
        f.sim.press(kX, kDoneY);
        waitArmed(f);
        f.sim.press(kX, kContinueY);
    }
}

// From the overview: the whole day up to the feedback screen (created in the last frame run).
inline void reachFeedback(SimFixture& f) {
    reachSet(f, 3);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
}

// The events a press causes, without the click and the frame stamps.
inline Lines effectsOfPress(SimFixture& f, double x, double y) {
    Lines out;
    for (auto& e : f.pressEvents(x, y))
        if (e != "click") out.push_back(e);
    return out;
}

inline bool contains(const Lines& lines, std::string_view line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::optional<double> savedReal(const SimFixture& f, std::string_view section,
                                       std::string_view key) {
    const IniDocument doc = IniDocument::parse(f.saveText());
    const double* v = doc.findReal(section, key);
    return v ? std::optional<double>(*v) : std::nullopt;
}

inline std::optional<std::string> savedString(const SimFixture& f, std::string_view section,
                                              std::string_view key) {
    const IniDocument doc = IniDocument::parse(f.saveText());
    const std::string* v = doc.findString(section, key);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

// The draw list of the last frame, one line per draw (without the closing "end").
inline Lines drawLines(const SimFixture& f) {
    Lines out;
    std::string all = f.sim.show();
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(all.substr(start, end - start));
    return out;
}

// The text drawn in the count font in the last frame, or empty.
inline std::string countShown(SimFixture& f) {
    for (const auto& d : f.sim.platform().lastDraws())
        if (d.kind == headless::DrawCommand::Kind::Text && d.font == Font::Count) return d.text;
    return "";
}

// Runs one frame with these inputs as they arrived, past the platform's overlays: an answer of
// a dialog the platform never asked, or a press the open dialog would otherwise have taken.
inline void deliver(SimFixture& f, InputEvents inputs) {
    f.sim.frameWith(std::move(inputs));
}

}  // namespace vantor::test
