// The rest cues in the window: the tones, and when the end of a rest becomes a notification
// (tests/window has the whole window app resting behind another window).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_cues.hpp"

namespace vantor::sdl {
namespace {

// Columns: tone, shortest and longest length in seconds, loudest peak.
struct ToneCase {
    const char* name;
    Tone tone;
    double shortest;
    double longest;
    float loudest;
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

// Each tone is short (the chime under half a second), within range, and starts and ends in
// silence so that it never crackles.
TEST_P(Tones, AreShortAndStartAndEndInSilence) {
    const ToneCase c = GetParam();
    for (int rate : {22050, 44100, 48000}) {
        const std::vector<float> s = ClickSound::synthesise(c.tone, rate);
        const double seconds = static_cast<double>(s.size()) / rate;
        EXPECT_GE(seconds, c.shortest) << rate;
        EXPECT_LE(seconds, c.longest) << rate;
        float peak = 0;
        for (float v : s) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, c.loudest);
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        EXPECT_LT(std::fabs(s.back()), 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, Tones,
                         ::testing::Values(ToneCase{"tick", Tone::Tick, 0.02, 0.06, 0.3f},
                                           ToneCase{"chime", Tone::Chime, 0.3, 0.499, 0.9f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tones, TheRestTickIsSofterThanTheClickAndTheChimeLouder) {
    const auto peak = [](Tone tone) {
        float p = 0;
        for (float v : ClickSound::synthesise(tone, 44100)) p = std::max(p, std::fabs(v));
        return p;
    };
    EXPECT_LT(peak(Tone::Tick), peak(Tone::Click));
    EXPECT_GT(peak(Tone::Chime), peak(Tone::Click));
}

struct KeptNotices final : Notices {
    std::vector<std::pair<std::string, std::string>> kept;
    void notice(std::string_view title, std::string_view message) override {
        kept.emplace_back(title, message);
    }
};

struct QuietLog final : Log {
    void line(std::string_view) override {}
};

// Only the end of a rest, and only while the window is not in front, becomes a notification.
TEST(WindowCues, NotifyAtTheEndOnlyWhenNotInFront) {
    QuietLog log;
    ClickSound sound(log);
    KeptNotices notices;
    bool front = true;
    WindowCues cues(sound, notices, [&] { return front; });
    cues.rest({.kind = RestCue::Kind::Over, .secondsLeft = 0, .nextSet = 2});
    EXPECT_TRUE(notices.kept.empty());
    front = false;
    for (int n : {3, 2, 1})
        cues.rest({.kind = RestCue::Kind::Ending, .secondsLeft = n, .nextSet = 3});
    EXPECT_TRUE(notices.kept.empty());
    cues.rest({.kind = RestCue::Kind::Over, .secondsLeft = 0, .nextSet = 3});
    ASSERT_EQ(notices.kept.size(), 1u);
    EXPECT_EQ(notices.kept[0].first, "Rest over \u2014 time for set 3");
}

TEST(WindowCues, InFrontMeansFocusedAndShown) {
    EXPECT_TRUE(inFront(SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS));
    EXPECT_FALSE(inFront(SDL_WINDOW_SHOWN));
    EXPECT_FALSE(inFront(SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MINIMIZED));
    EXPECT_FALSE(inFront(SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_HIDDEN));
}

}  // namespace
}  // namespace vantor::sdl
