// The training overview: what it reads and shows, the fitness test and its placement, and its
// two bands.
#include <gtest/gtest.h>

#include "save/save_file.hpp"
#include "test_support.hpp"
#include "training_support.hpp"

namespace vantor {
namespace {

using namespace test;

// Enters the training overview from the main menu in the simulator and checks its drawing, the
// fitness-test dialog and its two buttons. A confirmed answer stores Firsttime=0 and a starting
// code, which is shown at once; a cancelled, misdirected or late answer stores nothing, and the
// next visit asks again. Save files made by answeredWithCode skip the question. Before a second
// visit the old output is taken away, as the first dialog line would pass for a new one.
const std::string kPrompt =
    "To determine how fit you are before you start the exercises, please do as many push ups as "
    "you can until you feel exhausted. \\r\\n\\r\\nTotal push ups completed:";
// The 10 is compared along with the text. An answer carrying another number, such as the 99 used
// below, is not taken for this dialog.
const std::string kDialog = "dialog 10 \"" + kPrompt + "\"";

TEST(TrainingOverview, FirstUseAsksTheFitnessTestInFrontOfCodeOneEleven) {
    SimFixture f;
    f.sim.frames(20);
    const Lines events = f.pressEvents(320, 640);
    const Lines expected{"click", "destroy obj_start_control", "room rm_training",
                         "create obj_training_control", kDialog};
    EXPECT_EQ(events, expected);
    // The dialog is still unanswered, yet the overview behind it already draws code 111 with its
    // counts 2, 2 and 1.
    f.sim.frames(1);
    const Lines draws{
        "text 1 320 230 center black \"Vantor Chest Workout\"",
        "text 2 320 300 center black \"Progress of Level 1\"",
        "image progress_bar_1 0 320 350",
        "text 2 320 350 center white \"0 %\"",
        "text 2 320 430 center black \"Set Of Push Ups For Today\"",
        "text 2 62 520 center black \"2x\"",
        "image pushup_small 0 142 520",
        "text 2 275 520 center black \"2x\"",
        "image benchpushup_small 0 355 520",
        "text 2 488 520 center black \"1x\"",
        "image innerchest_small 0 568 520",
        "image start_today 0 320 750",
        "image main_menu 0 320 850",
    };
    EXPECT_EQ(drawLines(f), draws);
}

TEST(TrainingOverview, ConfirmedTestStoresFirsttimeThenProgressAndShowsAtOnce) {
    SimFixture f;
    enterTraining(f);
    // 15 lies between 11 and 20, which gives code 112 and changes the counts from 2, 2, 1 to 6, 6,
    // 3.
    f.sim.answer(15);
    // The answer and the draw of the new code fall in one frame.
    const Lines draws = drawLines(f);
    EXPECT_TRUE(contains(draws, "text 2 62 520 center black \"6x\""));
    EXPECT_TRUE(contains(draws, "text 2 488 520 center black \"3x\""));
    // The whole file is compared, so Firsttime has to come before Progress and nothing else may be
    // stored.
    EXPECT_EQ(f.saveText(), "[save1]\nFirsttime=0\nProgress=112\n");
    EXPECT_NE(f.sim.stateText().find("beginningset 15\n"), std::string::npos);

    // Answered once, never asked again.
    f.sim.press(kX, kMainMenuY);
    // Drops the output of the first visit, whose dialog line would make the loop below fail.
    f.sim.takeOutput();
    enterTraining(f);
    for (const auto& e : SimFixture::withoutStamps(f.sim.takeOutput()))
        EXPECT_NE(e.rfind("dialog", 0), 0u) << e;
}

// Columns: the number confirmed, the starting code stored, the three counts then shown.
struct PlacementCase {
    int answer;
    double code;
    std::string set1, set2, set3;
};

class FitnessPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FitnessPlacement, AnswerChoosesTheDifficultyOfLevelOneDayOne) {
    const PlacementCase c = GetParam();
    // A code chosen in the settings before the first training day is replaced.
    SimFixture f("place", defaultClock(), folderWith("place", "[save1]\nProgress=233\n"));
    // The file has a Progress but no Firsttime, and it is the missing Firsttime that brings up the
    // question.
    enterTraining(f);
    f.sim.answer(c.answer);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kFirsttime), 0.0);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kProgress), c.code);
    const Lines draws = drawLines(f);
    EXPECT_TRUE(contains(draws, "text 2 62 520 center black \"" + c.set1 + "x\""));
    EXPECT_TRUE(contains(draws, "text 2 275 520 center black \"" + c.set2 + "x\""));
    EXPECT_TRUE(contains(draws, "text 2 488 520 center black \"" + c.set3 + "x\""));
}

// Both sides of each limit are tried: up to 10 gives 111, 11 to 20 gives 112 and 21 gives 113. 0
// is a real answer, not a cancel, so it stores Firsttime and a code too.
INSTANTIATE_TEST_SUITE_P(
    Edges, FitnessPlacement,
    ::testing::Values(PlacementCase{0, 111, "2", "2", "1"}, PlacementCase{10, 111, "2", "2", "1"},
                      PlacementCase{11, 112, "6", "6", "3"}, PlacementCase{15, 112, "6", "6", "3"},
                      PlacementCase{20, 112, "6", "6", "3"}, PlacementCase{21, 113, "9", "9", "5"}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("answer", p.answer);
    });

// After an answer that must not count, nothing is stored and the next overview asks again.
void expectAskedAgain(SimFixture& f) {
    // Needs a fixture that began without a save file and is back on the main menu, where
    // enterTraining starts.
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));
    f.sim.takeOutput();
    enterTraining(f);
    EXPECT_TRUE(contains(SimFixture::withoutStamps(f.sim.takeOutput()), kDialog));
}

TEST(FitnessTestAnswer, CancelledChangesNothing) {
    SimFixture f;
    enterTraining(f);
    f.sim.cancel();
    // The third count is enough to tell the codes apart: 112 would show 3x and 113 would show 5x.
    EXPECT_TRUE(contains(drawLines(f), "text 2 488 520 center black \"1x\""));  // still 111
    f.sim.press(kX, kMainMenuY);
    expectAskedAgain(f);
}

TEST(FitnessTestAnswer, OfAnotherDialogChangesNothing) {
    SimFixture f;
    enterTraining(f);
    // If it were taken, 30 would give 113, as 21 already does, so a progress of 111 shows that it
    // was dropped.
    deliver(f, {DialogAnswer{99, true, 30}});
    EXPECT_NE(f.sim.stateText().find("progress 111\n"), std::string::npos);
    // The real dialog is still open and is closed before the main menu is pressed.
    f.sim.cancel();
    f.sim.press(kX, kMainMenuY);
    expectAskedAgain(f);
}

TEST(FitnessTestAnswer, ArrivingAfterTheOverviewEndedChangesNothing) {
    SimFixture f;
    enterTraining(f);
    deliver(f, {Press{kX, kMainMenuY}});  // taken by the overview, under the open dialog
    ASSERT_EQ(f.sim.app().engine().count("obj_training_control"), 0);
    f.sim.answer(30);  // reaches the main menu only
    // A counted answer is kept in beginningset, as the 15 was above, so 0 means the 30 was
    // dropped.
    EXPECT_NE(f.sim.stateText().find("beginningset 0\n"), std::string::npos);
    expectAskedAgain(f);
}

// Columns: stored code, level line, progress-bar image ("" none), percentage ("" none), the
// three counts.
struct DisplayCase {
    std::string code;
    std::string level;
    std::string bar;
    std::string percent;
    std::string counts[3];
};

class OverviewDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(OverviewDisplay, ShowsTheStoredCode) {
    const DisplayCase c = GetParam();
    SimFixture f("show", defaultClock(), folderWith("show", answeredWithCode(c.code)));
    enterTraining(f);
    f.sim.frames(1);
    const Lines draws = drawLines(f);
    EXPECT_TRUE(
        contains(draws, "text 2 320 300 center black \"Progress of Level " + c.level + "\""));
    // Counting shows what contains cannot: that an invalid code draws no bar and no percentage,
    // and a valid one draws each just once.
    int bars = 0;
    int whites = 0;
    for (const auto& d : draws) {
        bars += d.rfind("image progress_bar_", 0) == 0;
        whites += d.find(" white ") != std::string::npos;
    }
    EXPECT_EQ(bars, c.bar.empty() ? 0 : 1);
    EXPECT_EQ(whites, c.percent.empty() ? 0 : 1);
    if (!c.bar.empty()) {
        EXPECT_TRUE(contains(draws, "image " + c.bar + " 0 320 350"));
        EXPECT_TRUE(contains(draws, "text 2 320 350 center white \"" + c.percent + "\""));
    }
    const char* xs[3] = {"62", "275", "488"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(contains(
            draws, std::string("text 2 ") + xs[i] + " 520 center black \"" + c.counts[i] + "x\""))
            << i;
    }
}

// The middle digit is the day, and the percentage is the share of three days already behind, cut
// to a whole number: day 2 gives 100 / 3 = 33 and day 3 gives 200 / 3 = 66. The codes 114, 141 and
// 0 are invalid and fall back to Level 1 with 2 push ups in each set.
INSTANTIATE_TEST_SUITE_P(
    Codes, OverviewDisplay,
    ::testing::Values(DisplayCase{"111", "1", "progress_bar_1", "0 %", {"2", "2", "1"}},
                      DisplayCase{"231", "2", "progress_bar_3", "66 %", {"5", "6", "3"}},
                      DisplayCase{"822", "8", "progress_bar_2", "33 %", {"41", "48", "48"}},
                      DisplayCase{"833", "8", "progress_bar_3", "66 %", {"55", "55", "55"}},
                      DisplayCase{"114", "1", "", "", {"2", "2", "2"}},
                      DisplayCase{"141", "1", "", "", {"2", "2", "2"}},
                      DisplayCase{"0", "1", "", "", {"2", "2", "2"}}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("code", p.code);
    });

TEST(TrainingOverview, InvalidCodeStillStartsADayWithTwoEach) {
    SimFixture f("bad", defaultClock(), folderWith("bad", answeredWithCode("114")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    f.sim.frames(1);
    EXPECT_EQ(countShown(f), "2");
    EXPECT_NE(f.sim.stateText().find("level 1\n"), std::string::npos);
}

TEST(TrainingOverview, StartTodayBeginsAtSetOneWhateverWasLeft) {
    SimFixture f("again", defaultClock(), folderWith("again", answeredWithCode("833")));
    enterTraining(f);
    f.sim.app().state().set = 3;  // as an earlier training day left it
    f.sim.app().state().display = 7;
    f.sim.press(kX, kStartTodayY);
    f.sim.frames(1);
    // Proves that the leftover 7 is gone, but not which set is running, as 833 has 55 in all
    // three. The push-up image checked next settles that, since it belongs to the first set.
    EXPECT_EQ(countShown(f), "55");
    EXPECT_TRUE(contains(drawLines(f), "image pushup_large 0 320 530"));
}

// Columns: press y, the events it causes besides the click (empty: only the click). Every press
// comes in the first frame after the overview was created: neither band waits.
struct OverviewBand {
    double y;
    Lines effect;
};

class OverviewBands : public ::testing::TestWithParam<OverviewBand> {};

// Compared whole and in order: the overview is destroyed before the next screen is created or the
// room changes.
const Lines kStarts{"destroy obj_training_control", "create obj_training_control_2"};
const Lines kLeaves{"destroy obj_training_control", "room rm_start", "create obj_start_control",
                    "powersave off"};

TEST_P(OverviewBands, ActFromTheFirstFrame) {
    const OverviewBand c = GetParam();
    SimFixture f("band", defaultClock(), folderWith("band", answeredWithCode("121")));
    enterTraining(f);
    // The x of 100 is well to the left of the button images' centre at 320, so y alone decides.
    EXPECT_EQ(effectsOfPress(f, 100, c.y), c.effect) << "y " << c.y;
}

// Both bands are open at their ends: 701 to 799 starts the day, 801 to 899 leaves, and 700, 800
// and 900 do nothing.
INSTANTIATE_TEST_SUITE_P(Edges, OverviewBands,
                         ::testing::Values(OverviewBand{300, {}}, OverviewBand{700, {}},
                                           OverviewBand{701, kStarts}, OverviewBand{799, kStarts},
                                           OverviewBand{800, {}}, OverviewBand{801, kLeaves},
                                           OverviewBand{899, kLeaves}, OverviewBand{900, {}},
                                           OverviewBand{1000, {}}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("y", p.y);
                         });

TEST(TrainingOverview, StartTodayHandsTheFirstSetOver) {
    SimFixture f("start", defaultClock(), folderWith("start", answeredWithCode("231")));
    enterTraining(f);
    f.sim.press(kX, kStartTodayY);
    // Code 231 has sets of 5, 6 and 3. display gets the first, while dailytotal is already the
    // whole day's 5 + 6 + 3 = 14. The line break in each pattern ends the number, so "display 5"
    // cannot match "display 55".
    const std::string state = f.sim.stateText();
    EXPECT_NE(state.find("set 1\n"), std::string::npos);
    EXPECT_NE(state.find("display 5\n"), std::string::npos);
    EXPECT_NE(state.find("dailytotal 14\n"), std::string::npos);
}

}  // namespace
}  // namespace vantor
