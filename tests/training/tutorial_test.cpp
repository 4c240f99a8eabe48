// The exercise tutorials: each one's pages, Continue's arming after every page turn, Done at any
// time, and the set screen they hand back to.
#include <gtest/gtest.h>

#include "save/save_file.hpp"
#include "test_support.hpp"
#include "training_support.hpp"

namespace vantor {
namespace {

using namespace test;

// Same height as the set screen's Tutorial button, so the tap that opens a tutorial lands where
// Continue then appears. The arming delay keeps a quick second tap from turning the first page.
constexpr double kTurnY = 750;   // Continue
// Same height as Done on the set screen, but here it leaves the tutorial without finishing a set.
constexpr double kLeaveY = 850;  // Done

// The set screen of set `set` for code 121 (4 / 3 / 2), with the Tutorial press just made.
void openTutorial(SimFixture& f, int set) {
    // Expects a fresh launch with code 121 stored. The press on the last line is also the opening
    // frame, so callers count their frames from it.
    enterTraining(f);
    reachSet(f, set);
    waitArmed(f);
    f.sim.press(kX, kTutorialY);
}

// The caption keeps the quotes of the draw list, so callers compare with "\"Starting Position:\"".
// The prefix is 28 characters long, hence the substr below. Empty when no caption is drawn, as on
// the set screen.
std::string captionShown(const SimFixture& f) {
    for (const auto& d : drawLines(f))
        if (d.rfind("text 3 320 300 center black ", 0) == 0) return d.substr(28);
    return "";
}

// Both texts are stored without quotes; the test adds them around the caption when it builds the
// expected draw list.
struct Page {
    std::string caption;
    std::string image;
};

// Columns: the set the tutorial is opened from, its controller, its title, its pages, the count
// that set shows.
struct TutorialCase {
    int set;
    std::string name;
    std::string title;
    std::vector<Page> pages;
    std::string count;
};

class TutorialPages : public ::testing::TestWithParam<TutorialCase> {};

TEST_P(TutorialPages, ContinueStepsThroughEveryPageThenBackToTheSameSet) {
    const TutorialCase c = GetParam();
    SimFixture f("pages", defaultClock(), folderWith("pages", answeredWithCode("121")));
    enterTraining(f);
    reachSet(f, c.set);
    waitArmed(f);
    // Reaching set n finishes the sets before it, so for 4 / 3 / 2 this is 4 at set 2 and 7 at set
    // 3. At set 1 no total has been saved yet and the optional is empty, which must still hold at
    // the end.
    const auto totalBefore = savedReal(f, save::kSave1, save::kTotal);
    EXPECT_EQ(effectsOfPress(f, kX, kTutorialY),
              (Lines{"create " + c.name, "destroy obj_training_control_2"}));
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        const Lines draws = drawLines(f);
        // The whole draw list is compared, in order, so an extra, missing or reordered draw fails
        // as well.
        const Lines expected{
            "text 1 320 230 center black \"" + c.title + "\"",
            "text 3 320 300 center black \"" + c.pages[i].caption + "\"",
            "image " + c.pages[i].image + " 0 320 500",
            "image continue 0 320 750",
            "image done 0 320 850",
        };
        EXPECT_EQ(draws, expected) << "page " << i + 1;
        // Needed on every pass, since each page turn starts Continue's delay again.
        waitArmed(f);
        const Lines effect = effectsOfPress(f, kX, kTurnY);
        // A turn between pages stays within the same controller and causes no event besides the
        // click. Only the press on the last page swaps screens, and there the destroy comes before
        // the create.
        const Lines ending = i + 1 < c.pages.size()
                                 ? Lines{}
                                 : Lines{"destroy " + c.name, "create obj_training_control_2"};
        EXPECT_EQ(effect, ending) << "page " << i + 1;
    }
    EXPECT_EQ(countShown(f), c.count);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kTotal), totalBefore);
    EXPECT_NE(f.sim.stateText().find("set " + std::to_string(c.set) + "\n"), std::string::npos);
}

// Pages 3 and 4 share a caption, so only the image shows that the page turned.
const std::vector<Page> kPushup{{"Starting Position:", "pushup_tutorial_1"},
                                {"Muscle Contraction:", "pushup_tutorial_2"},
                                {"Arm Positions & Muscle Involved:", "pushup_tutorial_3"},
                                {"Arm Positions & Muscle Involved:", "pushup_tutorial_4"}};
const std::vector<Page> kBench{{"Starting Position:", "benchpushup_tutorial_1"},
                               {"Muscle Contraction:", "benchpushup_tutorial_2"},
                               {"Arm Positions & Muscle Involved:", "benchpushup_tutorial_3"},
                               {"Arm Positions & Muscle Involved:", "benchpushup_tutorial_4"}};
const std::vector<Page> kInner{{"Starting Position:", "innerchest_tutorial_1"},
                               {"Arm Positions:", "innerchest_tutorial_2"},
                               {"Muscle Contraction:", "innerchest_tutorial_3"},
                               {"Arm Positions:", "innerchest_tutorial_4"},
                               {"Muscle Involved:", "innerchest_tutorial_5"},
                               {"Muscle Involved:", "innerchest_tutorial_6"}};

// The counts 4, 3 and 2 are the three sets of code 121.
INSTANTIATE_TEST_SUITE_P(Family, TutorialPages,
                         ::testing::Values(TutorialCase{1, "obj_pushup_tutorial_control",
                                                        "Regular Push Up", kPushup, "4"},
                                           TutorialCase{2, "obj_benchpushup_tutorial_control",
                                                        "Feet On Bench Push Up", kBench, "3"},
                                           TutorialCase{3, "obj_innerchest_tutorial_control",
                                                        "Inner Chest Push Up", kInner, "2"}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("set", p.set);
                         });

TEST(Tutorial, ContinueWaitsFifteenFramesAfterOpeningAndAfterEveryTurn) {
    SimFixture f("arm", defaultClock(), folderWith("arm", answeredWithCode("121")));
    openTutorial(f, 1);
    f.sim.frames(14);
    EXPECT_EQ(f.pressEvents(kX, kTurnY), Lines{"click"});  // 15 frames after opening
    EXPECT_EQ(captionShown(f), "\"Starting Position:\"");
    // The press that came too early does not restart the delay: one frame later Continue works.
    f.sim.press(kX, kTurnY);  // 16
    EXPECT_EQ(captionShown(f), "\"Muscle Contraction:\"");
    f.sim.frames(14);
    EXPECT_EQ(f.pressEvents(kX, kTurnY), Lines{"click"});  // 15 frames after the turn
    EXPECT_EQ(captionShown(f), "\"Muscle Contraction:\"");
    f.sim.press(kX, kTurnY);
    EXPECT_EQ(captionShown(f), "\"Arm Positions & Muscle Involved:\"");
}

TEST(Tutorial, DoneEndsItAtOnceOnAnyPage) {
    SimFixture f("done", defaultClock(), folderWith("done", answeredWithCode("121")));
    openTutorial(f, 2);
    // No wait after opening: Done is pressed in the very next frame. The create comes before the
    // destroy here, the reverse of Continue on the last page.
    EXPECT_EQ(f.pressEvents(kX, kLeaveY),
              (Lines{"create obj_training_control_2", "destroy obj_benchpushup_tutorial_control",
                     "click"}));
    // Count 3 and the bench image show that it is still set 2, neither finished nor restarted from
    // set 1.
    EXPECT_EQ(countShown(f), "3");
    EXPECT_TRUE(contains(drawLines(f), "image benchpushup_large 0 320 530"));
}

// Columns: press y, 16 frames after the tutorial opened; what follows: the page turns, the
// tutorial ends, or nothing happens.
enum class After { Stays, Turns, Ends };
struct TutorialBand {
    double y;
    After after;
};

class TutorialBands : public ::testing::TestWithParam<TutorialBand> {};

TEST_P(TutorialBands, PressActsOnlyInsideItsBand) {
    const TutorialBand c = GetParam();
    SimFixture f("tband", defaultClock(), folderWith("tband", answeredWithCode("121")));
    openTutorial(f, 1);
    waitArmed(f);
    // At x 5, far from the buttons' centre at 320, a press still counts, so the height alone
    // decides.
    const Lines effect = effectsOfPress(f, 5, c.y);
    After seen = After::Stays;
    // Ending shows in the events, but a turn causes none and has to be read from the caption of
    // page 2. Anything else counts as staying.
    if (contains(effect, "create obj_training_control_2"))
        seen = After::Ends;
    else if (captionShown(f) == "\"Muscle Contraction:\"")
        seen = After::Turns;
    EXPECT_EQ(seen, c.after) << "y " << c.y;
}

// The edges themselves are outside: 701 to 799 turns and 801 to 899 ends, while 700, 800 and 900
// do nothing.
INSTANTIATE_TEST_SUITE_P(
    Edges, TutorialBands,
    ::testing::Values(TutorialBand{500, After::Stays}, TutorialBand{700, After::Stays},
                      TutorialBand{701, After::Turns}, TutorialBand{799, After::Turns},
                      TutorialBand{800, After::Stays}, TutorialBand{801, After::Ends},
                      TutorialBand{899, After::Ends}, TutorialBand{900, After::Stays}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("y", p.y);
    });

}  // namespace
}  // namespace vantor
