// The set and rest cycle: a whole training day against the save file, the order of the last
// Done's two accesses, one set per press, the bands, and the rest countdown.
#include <gtest/gtest.h>

#include "save/save_file.hpp"
#include "test_support.hpp"
#include "training_support.hpp"

namespace vantor {
namespace {

using namespace test;

constexpr const char* kSet = "obj_training_control_2";
constexpr const char* kRest = "obj_training_control_3";

int live(SimFixture& f, const char* name) {
    return f.sim.app().engine().count(name);
}

TEST(TrainingDay, FromAFreshDataFolderToTheRecord) {
    SimFixture f;
    enterTraining(f);
    f.sim.answer(15);  // 112: 6 / 6 / 3
    EXPECT_EQ(f.saveText(), "[save1]\nFirsttime=0\nProgress=112\n");

    f.sim.press(kX, kStartTodayY);
    f.sim.frames(1);
    EXPECT_EQ(countShown(f), "6");
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), 6.0);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kDay), std::nullopt);
    EXPECT_EQ(countShown(f), "60");

    f.sim.frames(60 * 30);  // the first rest runs out
    ASSERT_EQ(live(f, kSet), 1);
    EXPECT_EQ(countShown(f), "6");
    EXPECT_TRUE(contains(drawLines(f), "image benchpushup_large 0 320 530"));
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), 12.0);

    waitArmed(f);
    f.sim.press(kX, kContinueY);  // the second rest ended early
    EXPECT_EQ(countShown(f), "3");
    EXPECT_TRUE(contains(drawLines(f), "image innerchest_large 0 320 530"));
    waitArmed(f);
    f.sim.takeOutput();
    f.sim.press(kX, kDoneY);
    const long logged = f.sim.frame();
    const Lines done = SimFixture::withoutStamps(f.sim.takeOutput());
    ASSERT_GE(done.size(), 3u);
    EXPECT_EQ(done[0], "create obj_training_control_4");
    EXPECT_EQ(done[1].rfind("notify ", 0), 0u);
    EXPECT_EQ(done[2], "destroy obj_training_control_2");
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), 15.0);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kDay), 1.0);
    EXPECT_EQ(savedString(f, save::kDate, "0"), "5/3/2026");
    EXPECT_EQ(savedReal(f, save::kDailytotal, "0"), 15.0);
    const auto next = savedReal(f, save::kSave1, save::kNextworkout);
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(*next, clockAt(logged) + 1);  // tomorrow at the time of logging

    waitArmed(f);
    f.sim.press(kX, 750);  // Just Right
    EXPECT_EQ(live(f, "obj_training_control_5"), 1);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kProgress), 112.0);
    const std::string state = f.sim.stateText();
    for (const char* member :
         {"progress 112\n", "level 1\n", "daysfollowed 0\n", "total 12\n", "dailytotal 15\n"})
        EXPECT_NE(state.find(member), std::string::npos) << member;

    waitArmed(f);
    EXPECT_TRUE(contains(effectsOfPress(f, kX, kContinueY), "room rm_record"));
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), 15.0);
}

// The feedback screen's log reaches the file before the third set is added to "Total": the file
// as it stands when the reminder (the end of the feedback screen's creation) is scheduled holds
// the log and the first two sets only.
TEST(TrainingDay, LastDoneLogsTheDayBeforeAddingTheThirdSet) {
    const auto dir = freshDir("order");
    std::string atReminder;
    Simulator sim({dir, defaultClock(), 7}, [&](const std::string& line) {
        if (line.find(" notify ") != std::string::npos) atReminder = readFile(dir / "savedata.ini");
    });
    sim.script(
        "frames 20\npress 320 640\nanswer 21\n"  // 113: 9 / 9 / 5
        "press 320 750\nframes 15\npress 320 850\nframes 15\npress 320 850\n"
        "frames 15\npress 320 850\nframes 15\npress 320 850\nframes 15\npress 320 850\n");
    ASSERT_FALSE(atReminder.empty());
    const IniDocument then = IniDocument::parse(atReminder);
    auto real = [](const IniDocument& d, std::string_view section, std::string_view key) {
        const double* v = d.findReal(section, key);
        return v ? *v : -1;
    };
    EXPECT_EQ(real(then, "save1", "Total"), 18);
    EXPECT_EQ(real(then, "save1", "Day"), 1);
    EXPECT_EQ(real(then, "Dailytotal", "0"), 23);
    ASSERT_TRUE(then.findString("Date", "0"));
    EXPECT_EQ(*then.findString("Date", "0"), "5/3/2026");
    const IniDocument last = IniDocument::parse(readFile(dir / "savedata.ini"));
    EXPECT_EQ(real(last, "save1", "Total"), 23);
    EXPECT_EQ(real(last, "save1", "Day"), 1);
    // `total` holds what the last addition read: the two sets before the third.
    EXPECT_NE(sim.stateText().find("total 18\n"), std::string::npos);
}

TEST(SetScreen, FastDoubleTapOnDoneFinishesOneSet) {
    SimFixture f("tap", defaultClock(), folderWith("tap", answeredWithCode("122")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    EXPECT_EQ(f.pressEvents(kX, kDoneY), Lines{"click"});  // the rest is not armed yet
    EXPECT_EQ(live(f, kRest), 1);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), 8.0);
    const std::string state = f.sim.stateText();
    EXPECT_NE(state.find("set 2\n"), std::string::npos);
    EXPECT_NE(state.find("display 8\n"), std::string::npos);
}

TEST(SetScreen, DeafForItsFirstFifteenFrames) {
    SimFixture f("deaf", defaultClock(), folderWith("deaf", answeredWithCode("121")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    f.sim.frames(14);
    EXPECT_EQ(effectsOfPress(f, kX, kDoneY), Lines{});
    EXPECT_EQ(effectsOfPress(f, kX, kTutorialY),
              (Lines{"create obj_pushup_tutorial_control", "destroy obj_training_control_2"}));
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), std::nullopt);
}

// Columns: press y on an armed set screen (set 1), the events it causes besides the click.
struct SetBand {
    double y;
    Lines effect;
};

class SetScreenBands : public ::testing::TestWithParam<SetBand> {};

const Lines kToRest{"create obj_training_control_3", "destroy obj_training_control_2"};
const Lines kToTutorial{"create obj_pushup_tutorial_control", "destroy obj_training_control_2"};

TEST_P(SetScreenBands, PressActsOnlyInsideItsBand) {
    const SetBand c = GetParam();
    SimFixture f("setband", defaultClock(), folderWith("setband", answeredWithCode("121")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    EXPECT_EQ(effectsOfPress(f, 10, c.y), c.effect) << "y " << c.y;
}

INSTANTIATE_TEST_SUITE_P(Edges, SetScreenBands,
                         ::testing::Values(SetBand{500, {}}, SetBand{700, {}},
                                           SetBand{701, kToTutorial}, SetBand{799, kToTutorial},
                                           SetBand{800, {}}, SetBand{801, kToRest},
                                           SetBand{899, kToRest}, SetBand{900, {}}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("y", p.y);
                         });

// Columns: press y on the rest screen, frames after the rest began, the events besides the
// click.
struct RestBand {
    double y;
    int after;
    Lines effect;
};

class RestScreenBands : public ::testing::TestWithParam<RestBand> {};

const Lines kRestEnds{"destroy obj_training_control_3", "create obj_training_control_2"};

TEST_P(RestScreenBands, ContinueActsOnceArmed) {
    const RestBand c = GetParam();
    SimFixture f("restband", defaultClock(), folderWith("restband", answeredWithCode("121")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    f.sim.frames(c.after - 1);
    EXPECT_EQ(effectsOfPress(f, 600, c.y), c.effect) << "y " << c.y << " after " << c.after;
}

INSTANTIATE_TEST_SUITE_P(Edges, RestScreenBands,
                         ::testing::Values(RestBand{850, 1, {}}, RestBand{850, 15, {}},
                                           RestBand{850, 16, kRestEnds}, RestBand{750, 16, {}},
                                           RestBand{800, 16, {}}, RestBand{801, 16, kRestEnds},
                                           RestBand{899, 16, kRestEnds}, RestBand{900, 16, {}}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("y", p.y, "after", p.after);
                         });

// Columns: stored code, seconds the rest counts down from, the count of set 2 shown after it.
struct RestCase {
    std::string code;
    int seconds;
    std::string set2;
};

class RestCountdown : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestCountdown, CountsDownOncePerThirtyFramesAndNeverShowsZero) {
    const RestCase c = GetParam();
    SimFixture f("count", defaultClock(), folderWith("count", answeredWithCode(c.code)));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    const long began = f.sim.frame();
    // Each value drawn, with the number of frames it stayed on the rest screen.
    std::vector<std::pair<std::string, int>> shown;
    while (live(f, kRest) == 1 && f.sim.frame() <= began + 30L * c.seconds) {
        const std::string count = countShown(f);
        if (shown.empty() || shown.back().first != count)
            shown.emplace_back(count, 1);
        else
            ++shown.back().second;
        f.sim.frames(1);
    }
    EXPECT_EQ(f.sim.frame(), began + 30L * c.seconds);
    ASSERT_EQ(live(f, kSet), 1);
    EXPECT_EQ(countShown(f), c.set2);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(c.seconds));
    for (int i = 0; i < c.seconds; ++i) {
        const auto& [count, frames] = shown[static_cast<std::size_t>(i)];
        EXPECT_EQ(count, std::to_string(c.seconds - i));
        EXPECT_EQ(frames, 30) << count;
    }
}

INSTANTIATE_TEST_SUITE_P(ByDay, RestCountdown,
                         ::testing::Values(RestCase{"121", 90, "3"}, RestCase{"133", 120, "12"},
                                           RestCase{"813", 60, "41"}, RestCase{"114", 60, "2"}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("code", p.code);
                         });

// The cue lines of `lines` ("@F cue ..." or, without stamps, "cue ...").
Lines cueLines(const Lines& lines) {
    Lines out;
    for (const auto& l : lines)
        if (l.starts_with("cue ") || l.find(" cue ") != std::string::npos) out.push_back(l);
    return out;
}

std::string at(long frame, const std::string& event) {
    return "@" + std::to_string(frame) + " " + event;
}

// Columns: stored code, rest length in seconds.
struct CueCase {
    std::string code;
    int seconds;
};

class RestCues : public ::testing::TestWithParam<CueCase> {};

// Both rests of the day: a tick at each tick that brings the count to 3, 2 and 1 (the frame that
// first draws that count) and the chime at the tick that ends the rest, before the set screen
// takes its place.
TEST_P(RestCues, TickAtThreeTwoOneAndChimeAtTheEnd) {
    const CueCase c = GetParam();
    SimFixture f("cues", defaultClock(), folderWith("cues", answeredWithCode(c.code)));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    for (int rest = 0; rest < 2; ++rest) {
        waitArmed(f);
        f.sim.press(kX, kDoneY);
        const long began = f.sim.frame();
        f.sim.takeOutput();
        f.sim.frames(30 * (c.seconds - 3));
        EXPECT_EQ(countShown(f), "3");
        f.sim.frames(90);
        const Lines out = f.sim.takeOutput();
        const long end = began + 30L * c.seconds;
        EXPECT_EQ(cueLines(out),
                  (Lines{at(end - 90, "cue rest-ending 3"), at(end - 60, "cue rest-ending 2"),
                         at(end - 30, "cue rest-ending 1"), at(end, "cue rest-over")}));
        const auto over = std::find(out.begin(), out.end(), at(end, "cue rest-over"));
        const auto gone =
            std::find(out.begin(), out.end(), at(end, "destroy " + std::string(kRest)));
        EXPECT_LT(over, gone);
        ASSERT_EQ(live(f, kSet), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ByDay, RestCues, ::testing::Values(CueCase{"111", 60}, CueCase{"121", 90}, CueCase{"131", 120}),
    [](const auto& info) { return vantor::test::caseName("seconds", info.param.seconds); });

// Continue within the last seconds ends the rest with the ticks heard so far and no chime.
TEST(RestCues, ContinueGivesNoChime) {
    SimFixture f("late", defaultClock(), folderWith("late", answeredWithCode("111")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    f.sim.takeOutput();
    f.sim.frames(30 * 58);  // the count shows 2
    EXPECT_EQ(cueLines(SimFixture::withoutStamps(f.sim.takeOutput())),
              (Lines{"cue rest-ending 3", "cue rest-ending 2"}));
    f.sim.press(kX, kContinueY);
    f.sim.frames(90);
    EXPECT_EQ(cueLines(f.sim.takeOutput()), Lines{});
    EXPECT_EQ(live(f, kSet), 1);
}

// From launch: a whole first rest, run out; the cue lines it printed.
Lines cuesOfARest(SimFixture& f) {
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    f.sim.takeOutput();
    f.sim.frames(60 * 30);
    EXPECT_EQ(live(f, kSet), 1);
    return cueLines(f.sim.takeOutput());
}

// Switched off, the rest runs as before and gives no cue, in this run and the next; the choice
// lives in the preferences file, not in the save file.
TEST(RestCues, SwitchedOffGiveNoneAndStayOff) {
    TempDir dir("switch");
    writeFile(dir.path() / "savedata.ini", answeredWithCode("111"));
    {
        SimFixture f("switch", defaultClock(), dir.path());
        EXPECT_TRUE(f.sim.app().restCues()) << "on by default";
        ASSERT_TRUE(f.sim.app().setRestCues(false));
        EXPECT_EQ(cuesOfARest(f), Lines{});
    }
    {
        SimFixture again("switch", defaultClock(), dir.path());
        EXPECT_FALSE(again.sim.app().restCues());
        EXPECT_EQ(cuesOfARest(again), Lines{});
        EXPECT_EQ(readFile(dir.path() / "savedata.ini").find("Cues"), std::string::npos);
        ASSERT_TRUE(again.sim.app().setRestCues(true));
    }
    SimFixture on("switch", defaultClock(), dir.path());
    EXPECT_EQ(cuesOfARest(on).size(), 4u);
}

TEST(RestScreen, LastTickAndContinueInOneFrameGiveOneSetScreen) {
    SimFixture f("both", defaultClock(), folderWith("both", answeredWithCode("111")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    waitArmed(f);
    f.sim.press(kX, kDoneY);
    f.sim.frames(60 * 30 - 1);
    ASSERT_EQ(live(f, kRest), 1);
    f.sim.takeOutput();
    f.sim.press(kX, kContinueY);  // in the frame of the tick that reaches 0
    const Lines events = SimFixture::withoutStamps(f.sim.takeOutput());
    EXPECT_EQ(std::count(events.begin(), events.end(), "create obj_training_control_2"), 1);
    EXPECT_FALSE(contains(events, "cue rest-over")) << "Continue came first: no chime";
    EXPECT_EQ(live(f, kSet), 1);
    EXPECT_EQ(live(f, kRest), 0);
    f.sim.frames(60);  // no late tick of the rest screen brings another
    EXPECT_EQ(live(f, kSet), 1);
}

}  // namespace
}  // namespace vantor
