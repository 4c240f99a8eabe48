// Counted frames: a session run with only the frames in which something is due (as the window
// and the browser run it) prints the same events in the same frames and leaves the same files as
// one that runs every frame.
#include <gtest/gtest.h>

#include <map>

#include "sim_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(VANTOR_TEST_DATA) / "golden";

struct SessionRun {
    std::vector<std::string> output;
    std::map<std::string, std::string> files;  // the data folder, name to contents
    long frame = 0;
    long framesRun = 0;
};

SessionRun runSession(const std::string& clock, const std::string& script, bool lazy) {
    test::TempDir dir(lazy ? "lazy" : "eager");
    SessionRun run;
    {
        SimOptions options{dir.path(), parseClock(clock), 7};
        options.lazy = lazy;
        Simulator sim(options);
        sim.script(script);
        run.output = sim.takeOutput();
        run.frame = sim.frame();
        run.framesRun = sim.framesRun();
    }
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "lock") run.files[name] = test::readFile(entry.path());
    }
    return run;
}

struct Session {
    const char* name;
    const char* clock;
    std::string script;
};

class LazyFrames : public ::testing::TestWithParam<Session> {};

TEST_P(LazyFrames, SameEventsFramesAndFilesAsEveryFrameRun) {
    const Session& s = GetParam();
    const SessionRun eager = runSession(s.clock, s.script, false);
    const SessionRun lazy = runSession(s.clock, s.script, true);
    EXPECT_EQ(lazy.output, eager.output);
    EXPECT_EQ(lazy.files, eager.files);
    EXPECT_EQ(lazy.frame, eager.frame);
    EXPECT_EQ(eager.framesRun, eager.frame);
    // Nothing is due in most frames of any session here: the lazy run skips them.
    EXPECT_LT(lazy.framesRun * 2, lazy.frame) << lazy.framesRun << " of " << lazy.frame;
}

// The first training day with its fitness test, pressed at odd moments: inside arming delays,
// on the frame a screen arms, twice in one frame's gap.
const char* const kOddPresses = R"(frames 7
press 320 640
frames 1
answer 12
frames 13
press 320 750
press 320 750
frames 14
press 320 850
frames 1
press 320 850
frames 15
press 320 850
frames 16
press 320 850
frames 333
press 320 850
frames 29
press 320 850
frames 31
press 320 850
frames 2
show
state
)";

// Three sets with their rests waited out to the end (each tick a 30-frame timer), then the
// verdict and the record.
const char* const kRestsRunOut = R"(frames 20
press 320 640
answer 40
frames 20
press 320 750
frames 20
press 320 850
frames 3000
show
press 320 850
frames 20
press 320 850
frames 2999
press 320 850
frames 1
press 320 850
frames 20
press 320 850
frames 4000
show
press 320 850
frames 40
press 320 650
frames 40
show
state
)";

// A share from the record: the login status changes between polls and on a poll's frame, the
// post's outcome arrives a frame after it, the message box is dismissed late.
const char* const kSharePolls = R"(frames 20
press 320 780
frames 20
press 320 750
frames 1
social PROCESSING
frames 45
social WHATEVER
frames 29
social IDLE
frames 31
social DENIED
frames 60
social AUTHORISED
frames 17
social-result fail
press 320 750
frames 95
dismiss
frames 50
press 320 750
frames 30
social-result ok
frames 40
dismiss
frames 10
press 320 850
frames 25
show
state
)";

// The interstitial: loading for a while, ready at an odd frame, then shown.
const char* const kInterstitial = R"(frames 5
interstitial Loading
frames 117
interstitial Ready
frames 1
frames 40
interstitial Shown
frames 13
press 320 640
frames 30
state
)";

// A training day that starts before midnight and ends after it.
const char* const kAcrossMidnight = R"(frames 20
press 320 640
answer 30
frames 20
press 320 750
frames 20
press 320 850
frames 1900
press 320 850
frames 20
press 320 850
frames 1900
press 320 850
frames 20
press 320 850
frames 20
press 320 650
frames 40
show
state
)";

INSTANTIATE_TEST_SUITE_P(
    Sessions, LazyFrames,
    ::testing::Values(Session{"odd_presses", "2026-03-05T07:30:00", kOddPresses},
                      Session{"rests_run_out", "2026-03-05T07:30:00", kRestsRunOut},
                      Session{"share_polls", "2026-03-05T07:30:00", kSharePolls},
                      Session{"interstitial", "2026-03-05T07:30:00", kInterstitial},
                      Session{"across_midnight", "2026-03-05T23:58:40", kAcrossMidnight},
                      Session{"golden_session", "2026-03-05T07:30:00",
                              test::readFile(kGolden / "session.sim") +
                                  test::readFile(kGolden / "reset.sim")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantor
