// The feedback screen (the training-day log, the reminder, the three answer bands) and the
// three outcome screens it leads to.
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "save/save_file.hpp"
#include "test_support.hpp"
#include "training/sayings.hpp"
#include "training_support.hpp"

namespace vantor {
namespace {

using namespace test;

// Trains one day in the simulator from a prepared save file, then checks what the feedback screen
// stores, schedules and opens, and what the outcome screens draw and do. Tests walk there with
// enterTraining and reachFeedback, or with reachOutcome, which also gives an answer, and then read
// the save file, the app's state or the printed events. These screens ignore presses in their
// first 15 frames, so waitArmed has to come before a press that should act. The first digit of a
// code is its level.
constexpr const char* kFeedback = "obj_training_control_4";
constexpr double kTooHardY = 650;
constexpr double kJustRightY = 750;
constexpr double kTooEasyY = 850;

// The clock of the headless backend in the frame that is running.
double clockAt(long frame) {
    // The clock counts days and the simulator runs 30 frames a second, so frame 30 is one second
    // past defaultClock() and frame 2592000 is a whole day past it.
    return defaultClock() + static_cast<double>(frame) / (30.0 * 86400);
}

// Columns: the save file before the day, the log key the day goes under, "Day" afterwards.
struct LogCase {
    std::string file;
    // The number of days logged before this one, used as the key in both log sections: with Day=12
    // the entry goes under "12" and Day becomes 13.
    std::string key;
    double day;
};

class TrainingDayLog : public ::testing::TestWithParam<LogCase> {};

// No answer is pressed here, so the log entry, the new Day and the next workout time all have to
// come from reaching the screen.
TEST_P(TrainingDayLog, FeedbackScreenLogsTheDayOnCreation) {
    const LogCase c = GetParam();
    SimFixture f("log", defaultClock(), folderWith("log", c.file));
    enterTraining(f);
    reachFeedback(f);
    const long created = f.sim.frame();
    EXPECT_EQ(savedReal(f, save::kSave1, save::kDay), c.day);
    EXPECT_EQ(savedString(f, save::kDate, c.key), "5/3/2026");
    EXPECT_EQ(savedReal(f, save::kDailytotal, c.key), 9.0);  // 121: 4 + 3 + 2
    const auto next = savedReal(f, save::kSave1, save::kNextworkout);
    ASSERT_TRUE(next);
    // One whole day after the frame that created the screen, which is why the frame number is
    // taken before anything else runs.
    EXPECT_DOUBLE_EQ(*next, clockAt(created) + 1);
    EXPECT_EQ(f.sim.app().state().nextworkout, *next);
    // The state keeps the count from before this day: when the file goes from 12 to 13,
    // daysfollowed is 12.
    EXPECT_EQ(f.sim.app().state().daysfollowed, c.day - 1);
    // Entries of earlier days stay as they were.
    if (c.day > 1) {
        // Not checked in the first case, where key 0 is today's own entry, dated 5/3/2026.
        EXPECT_EQ(savedString(f, save::kDate, "0"), "1/3/2026");
    }
}

// A missing Day counts as 0. The added Day lines have no section header, so they rely on
// answeredWithCode leaving [save1] as the open section.
INSTANTIATE_TEST_SUITE_P(
    Days, TrainingDayLog,
    ::testing::Values(
        LogCase{answeredWithCode("121"), "0", 1},
        LogCase{answeredWithCode("121") + "Day=1\n[Date]\n0=\"1/3/2026\"\n[Dailytotal]\n0=9\n", "1",
                2},
        LogCase{answeredWithCode("121") + "Day=12\n[Date]\n0=\"1/3/2026\"\n", "12", 13}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("key", p.key);
    });

// Stops at set 3 and makes the closing press itself, because the reminder has to be found among
// the events of that press.
TEST(FeedbackScreen, SchedulesTheReminderTwoDaysAhead) {
    SimFixture f("remind", defaultClock(), folderWith("remind", answeredWithCode("121")));
    enterTraining(f);
    reachSet(f, 3);
    waitArmed(f);
    Lines notes;
    for (const auto& e : f.pressEvents(kX, 850))
        if (e.rfind("notify ", 0) == 0) notes.push_back(e);
    ASSERT_EQ(notes.size(), 1u);
    const std::string& note = notes[0];
    // These 24 characters end at the colon after the minutes, two days after 5 March. The two
    // digits of the seconds are skipped, as they move with the number of frames run.
    EXPECT_EQ(note.substr(0, 24), "notify 2026-03-07T07:30:");
    const std::string rest = note.substr(26);  // after the seconds
    // Any saying from the list will do, but the text around it has to match exactly.
    bool known = false;
    for (std::string_view saying : sayings())
        known |= rest == " \"Time to Workout!\" \"" + std::string(saying) + "\" \"daily_reward\"";
    EXPECT_TRUE(known) << note;
}

// Columns: press y, frames after the feedback screen was created, the outcome screen created
// ("" none), the code stored afterwards. The day trained is 131.
struct FeedbackBand {
    double y;
    int after;
    std::string screen;
    double stored;
};

class FeedbackBands : public ::testing::TestWithParam<FeedbackBand> {};

TEST_P(FeedbackBands, HalfOpenBandsAnswerOnceArmed) {
    const FeedbackBand c = GetParam();
    SimFixture f("fband", defaultClock(), folderWith("fband", answeredWithCode("131")));
    enterTraining(f);
    reachFeedback(f);
    // The press takes a frame of its own: for 16, this runs 15 frames and the press comes in the
    // 16th.
    f.sim.frames(c.after - 1);
    const Lines effect = effectsOfPress(f, 0, c.y);
    if (c.screen.empty()) {
        EXPECT_EQ(effect, Lines{}) << "y " << c.y;
        EXPECT_EQ(f.sim.app().engine().count(kFeedback), 1);
    } else {
        // The whole list is compared, so the new screen must be created before the old one is
        // destroyed, with no other event.
        EXPECT_EQ(effect, (Lines{"create " + c.screen, "destroy obj_training_control_4"}))
            << "y " << c.y;
    }
    EXPECT_EQ(savedReal(f, save::kSave1, save::kProgress), c.stored);
    // The record keeps the day just trained.
    EXPECT_EQ(f.sim.app().state().progress, 131);
    // This holds after too easy as well: the file then says 211 while the state stays on level 1.
    EXPECT_EQ(f.sim.app().state().level, 1);
}

const std::string kDone = "obj_training_control_5";
const std::string kLevel = "obj_training_control_6";

// From 131, too hard stores 121, just right 131 and too easy 211. The edges 700 and 800 belong to
// the band that starts there, while 600 and 900 answer nothing. The two presses in frame 15 lie
// inside bands that answer in frame 16, so it is the time that stops them and not the place.
INSTANTIATE_TEST_SUITE_P(
    Edges, FeedbackBands,
    ::testing::Values(FeedbackBand{650, 15, "", 131}, FeedbackBand{850, 15, "", 131},
                      FeedbackBand{500, 16, "", 131}, FeedbackBand{600, 16, "", 131},
                      FeedbackBand{601, 16, kDone, 121}, FeedbackBand{699, 16, kDone, 121},
                      FeedbackBand{700, 16, kDone, 131}, FeedbackBand{799, 16, kDone, 131},
                      FeedbackBand{800, 16, kLevel, 211}, FeedbackBand{899, 16, kLevel, 211},
                      FeedbackBand{900, 16, "", 131}, FeedbackBand{1000, 16, "", 131}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("y", p.y, "after", p.after);
    });

TEST(FeedbackScreen, JustRightStoresTheCodeEvenWhenUnchanged) {
    SimFixture f("same", defaultClock(), folderWith("same", "[save1]\nFirsttime=0\n"));
    enterTraining(f);
    reachFeedback(f);
    // The entry must be missing before the press, or the 111 read afterwards would not prove that
    // the answer stored it.
    ASSERT_EQ(savedReal(f, save::kSave1, save::kProgress), std::nullopt);
    waitArmed(f);
    f.sim.press(kX, kJustRightY);
    EXPECT_EQ(savedReal(f, save::kSave1, save::kProgress), 111.0);
}

TEST(FeedbackScreen, DrawsTheQuestionAndTheThreeAnswers) {
    SimFixture f("fdraw", defaultClock(), folderWith("fdraw", answeredWithCode("121")));
    enterTraining(f);
    reachFeedback(f);
    const Lines expected{
        "text 1 320 230 center black \"Vantor Chest Workout\"",
        "text 3 320 330 center black \"Just like a real personal trainer,\\r\\nthe app adjusts "
        "the exercise regimen based on \\r\\nhow taxing you think the number of pushs ups were, "
        "\\r\\nwhich you just completed\"",
        "image too_hard 0 320 650",
        "image just_right 0 320 750",
        "image too_easy 0 320 850",
    };
    EXPECT_EQ(drawLines(f), expected);
}

// From a fresh start on `code`, the outcome screen after the answer at `answerY`, armed.
void reachOutcome(SimFixture& f, double answerY) {
    enterTraining(f);
    reachFeedback(f);
    // Both waits are needed: without the first the answer itself is ignored, without the second
    // the caller's first press on the outcome screen is.
    waitArmed(f);
    f.sim.press(kX, answerY);
    waitArmed(f);
}

// Columns: the day trained, the answer's y, the outcome screen, its draw list.
struct OutcomeCase {
    std::string code;
    double answerY;
    std::string screen;
    Lines draws;
};

class OutcomeScreens : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeScreens, DrawTheirTextAndButtons) {
    const OutcomeCase c = GetParam();
    SimFixture f("odraw", defaultClock(), folderWith("odraw", answeredWithCode(c.code)));
    reachOutcome(f, c.answerY);
    ASSERT_EQ(f.sim.app().engine().count(c.screen), 1);
    EXPECT_EQ(drawLines(f), c.draws);
}

// Has to stand above the lists that copy it, since objects at namespace scope are initialised in
// the order of their definitions in the file.
const std::string kTitleLine = "text 1 320 230 center black \"Vantor Chest Workout\"";
const Lines kDoneDraws{
    kTitleLine,
    "text 3 320 330 center black \"You're done for today!\\r\\nYour feedback has been stored to "
    "adapt the program\\r\\nto your preferences. Remember to take a day of rest\\r\\nbefore your "
    "next training day.\\r\\n\\r\\nTo SPEED UP your progress, download our FULL version.\"",
    "image full_version 0 320 750",
    "image continue 0 320 850",
};
// Takes the level just completed, not the next one: after 131 the text says Level 1, although the
// file already holds 211.
Lines levelDraws(const std::string& level) {
    return {kTitleLine,
            "text 3 320 330 center black \"Congratulations! \\r\\nYou've already completed Level " +
                level + " !\\r\\nTo SPEED UP your progress, download our FULL version.\"",
            "image full_version 0 320 650", "image share_facebook 0 320 750",
            "image continue 0 320 850"};
}
const Lines kProgramDraws{
    kTitleLine,
    "text 3 320 330 center black \"Congratulations! \\r\\nYou have justed completed our 8 level "
    "program.\\r\\nTo continue training, download our FULL version.\"",
    "image full_version 0 320 650",
    "image share_facebook 0 320 750",
    "image continue 0 320 850",
};

// The day and the answer choose the screen together. Too easy completes a level from 131 or 733
// and the whole program from 833, while 833 with just right is an ordinary finished day.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OutcomeScreens,
    ::testing::Values(OutcomeCase{"121", kJustRightY, "obj_training_control_5", kDoneDraws},
                      OutcomeCase{"833", kJustRightY, "obj_training_control_5", kDoneDraws},
                      OutcomeCase{"131", kTooEasyY, "obj_training_control_6", levelDraws("1")},
                      OutcomeCase{"733", kTooEasyY, "obj_training_control_6", levelDraws("7")},
                      OutcomeCase{"833", kTooEasyY, "obj_training_control_7", kProgramDraws}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(p.code, p.screen);
    });

// Columns: the day trained and the answer's y (which pick the outcome screen), press y, the
// event that shows the action ("" when the press only clicks).
struct OutcomeBand {
    std::string code;
    double answerY;
    double y;
    std::string effect;
};

class OutcomeBands : public ::testing::TestWithParam<OutcomeBand> {};

TEST_P(OutcomeBands, BandsAreOpenAtBothEnds) {
    const OutcomeBand c = GetParam();
    SimFixture f("oband", defaultClock(), folderWith("oband", answeredWithCode(c.code)));
    reachOutcome(f, c.answerY);
    const Lines effect = effectsOfPress(f, 320, c.y);
    // A press that acts can bring other events too, such as the screen being destroyed before the
    // room changes, so the expected one is searched for. An idle press must give an empty list.
    if (c.effect.empty())
        EXPECT_EQ(effect, Lines{}) << "y " << c.y;
    else
        EXPECT_TRUE(contains(effect, c.effect)) << "y " << c.y;
}

const std::string kStore = "url store \"" + std::string(build::kStoreUrl) + "\"";
const std::string kShare = "create obj_Facebook_Init";
const std::string kRecord = "room rm_record";

// Unlike on the feedback screen, 700 and 800 belong to no band here. The same y can also mean
// different buttons: 750 opens the store on the first screen but shares on the completion screens.
std::vector<OutcomeBand> outcomeBands() {
    std::vector<OutcomeBand> out;
    // Done for today: nothing above 700.
    for (auto [y, effect] : std::vector<std::pair<double, std::string>>{{600, ""},
                                                                        {601, ""},
                                                                        {699, ""},
                                                                        {700, ""},
                                                                        {701, kStore},
                                                                        {799, kStore},
                                                                        {800, ""},
                                                                        {801, kRecord},
                                                                        {899, kRecord},
                                                                        {900, ""}})
        out.push_back({"121", kJustRightY, y, effect});
    // The two completion screens.
    for (auto [code, answerY] :
         std::vector<std::pair<std::string, double>>{{"131", kTooEasyY}, {"833", kTooEasyY}})
        for (auto [y, effect] : std::vector<std::pair<double, std::string>>{{600, ""},
                                                                            {601, kStore},
                                                                            {699, kStore},
                                                                            {700, ""},
                                                                            {701, kShare},
                                                                            {799, kShare},
                                                                            {800, ""},
                                                                            {801, kRecord},
                                                                            {899, kRecord},
                                                                            {900, ""}})
            out.push_back({code, answerY, y, effect});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Edges, OutcomeBands, ::testing::ValuesIn(outcomeBands()),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName(p.code, "y", p.y);
                         });

// After 14 frames the first press falls in the 15th and is ignored, and the same press in the 16th
// acts. The waitArmed before the answer covers the feedback screen's wait, not this one.
TEST(OutcomeScreen, DeafForItsFirstFifteenFrames) {
    SimFixture f("odeaf", defaultClock(), folderWith("odeaf", answeredWithCode("131")));
    enterTraining(f);
    reachFeedback(f);
    waitArmed(f);
    f.sim.press(kX, kTooEasyY);
    f.sim.frames(14);
    EXPECT_EQ(effectsOfPress(f, kX, 750), Lines{});
    EXPECT_EQ(effectsOfPress(f, kX, 750), Lines{kShare});
}

TEST(OutcomeScreen, StorePageLeavesTheScreenInPlace) {
    SimFixture f("ostore", defaultClock(), folderWith("ostore", answeredWithCode("121")));
    reachOutcome(f, kJustRightY);
    EXPECT_EQ(effectsOfPress(f, kX, 750), Lines{kStore});
    // The same single event again shows that opening the store neither ends the screen nor
    // restarts its wait.
    EXPECT_EQ(effectsOfPress(f, kX, 750), Lines{kStore});
    EXPECT_EQ(f.sim.app().engine().count("obj_training_control_5"), 1);
}

// Each share press creates one more controller, so two presses leave two, and continue has to end
// both and not just the latest.
TEST(OutcomeScreen, ContinueOnACompletionScreenEndsEveryShareController) {
    SimFixture f("oshare", defaultClock(), folderWith("oshare", answeredWithCode("833")));
    reachOutcome(f, kTooEasyY);
    EXPECT_TRUE(contains(effectsOfPress(f, kX, 750), kShare));
    EXPECT_TRUE(contains(effectsOfPress(f, kX, 750), kShare));
    ASSERT_EQ(f.sim.app().engine().count("obj_Facebook_Init"), 2);
    const Lines effect = effectsOfPress(f, kX, 850);
    ASSERT_GE(effect.size(), 4u);
    // The order matters: the controllers go first, then the screen, then the room changes. Later
    // events are not checked.
    EXPECT_EQ(effect[0], "destroy obj_Facebook_Init");
    EXPECT_EQ(effect[1], "destroy obj_Facebook_Init");
    EXPECT_EQ(effect[2], "destroy obj_training_control_7");
    EXPECT_EQ(effect[3], kRecord);
    EXPECT_EQ(f.sim.app().engine().count("obj_Facebook_Init"), 0);
}

}  // namespace
}  // namespace vantor
