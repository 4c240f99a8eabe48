// The settings screen and the reset confirmation through the simulator: digit changes and the
// save file, band edges, codes outside the valid ones, and what a reset leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

#include "app/rooms.hpp"
#include "app/screen.hpp"
#include "app/state.hpp"
#include "program/datetime.hpp"
#include "save/ini_store.hpp"
#include "save/kept_copies.hpp"
#include "settings/settings_screens.hpp"
#include "sim_support.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

using test::SimFixture;
using Lines = std::vector<std::string>;

// A save file with the given progress code. The comment line is dropped by any write, so a
// rewrite of the same code still shows in the file's text.
std::string codeFile(const std::string& code) {
    return "# as the test wrote it\n[save1]\nFirsttime=0\nProgress=" + code +
           "\nTotal=4321\nDay=36\n[Date]\n35=\"4/3/2026\"\n[Dailytotal]\n35=130\n";
}

// A simulator standing on the settings screen in the frame that opened it.
struct SettingsFixture : SimFixture {
    explicit SettingsFixture(const std::string& save = {})
        : SimFixture("settings", test::defaultClock(), test::folderWith("settings", save)),
          original(save) {
        sim.frames(20);
        sim.press(320, 850);  // the main menu's Settings button
    }
    // The code the last write stored, or nothing when the file is as the test wrote it.
    std::optional<double> written() {
        if (!std::filesystem::exists(sim.saveFile()) || saveText() == original) return std::nullopt;
        const auto doc = IniDocument::parse(saveText());
        const double* code = doc.findReal("save1", "Progress");
        return code ? std::optional<double>(*code) : std::nullopt;
    }
    // The frame each image was drawn with in the last frame; -1 when it was not drawn.
    int imageFrame(const std::string& name) {
        for (const auto& d : sim.platform().lastDraws())
            if (d.kind == headless::DrawCommand::Kind::Image && d.text == name) return d.frame;
        return -1;
    }
    double progress() { return sim.app().state().progress; }

    std::string original;
};

std::vector<std::string> sortedShow(Simulator& sim) {
    std::vector<std::string> lines;
    std::istringstream in(sim.show());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

Lines sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(SettingsScreen, DrawsTheRowsWithTheCodesDigitsSelected) {
    SettingsFixture f(codeFile("532"));
    f.sim.frames(1);
    EXPECT_EQ(sortedShow(f.sim), sorted({
                                     "end",
                                     "image easy 1 140 430",
                                     "image hard 1 500 430",
                                     "image level_1 1 90 600",
                                     "image level_2 1 157 600",
                                     "image level_3 1 224 600",
                                     "image level_4 1 291 600",
                                     "image level_5 0 358 600",
                                     "image level_6 1 424 600",
                                     "image level_7 1 490 600",
                                     "image level_8 1 556 600",
                                     "image main_menu 0 320 850",
                                     "image normal 0 320 430",
                                     "image reset_everything 0 320 750",
                                     "text 1 320 230 center black \"Vantor Chest Workout\"",
                                     "text 2 230 330 left black \"Adjust Difficulty\"",
                                     "text 2 230 500 left black \"Adjust Level\"",
                                 }));
}

TEST(SettingsScreen, NoSaveFileSelectsEasyAndLevelOne) {
    SettingsFixture f;
    f.sim.frames(1);
    EXPECT_EQ(f.progress(), 111);
    EXPECT_EQ(f.imageFrame("easy"), 0);
    EXPECT_EQ(f.imageFrame("normal"), 1);
    EXPECT_EQ(f.imageFrame("level_1"), 0);
    EXPECT_EQ(f.imageFrame("level_2"), 1);
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));
    f.sim.press(500, 430);  // the first row press creates the file
    EXPECT_EQ(f.saveText(), "[save1]\nProgress=113\n");
}

// Columns: the stored code, press x, press y, the code written and kept afterwards.
struct DigitCase {
    std::string from;
    double x, y;
    double to;
};

class SettingsDigits : public ::testing::TestWithParam<DigitCase> {};

TEST_P(SettingsDigits, PressWritesTheCodeWithThatDigitReplaced) {
    const DigitCase c = GetParam();
    SettingsFixture f(codeFile(c.from));
    f.sim.press(c.x, c.y);
    EXPECT_EQ(f.written(), c.to);  // also when the code is unchanged: the file was rewritten
    EXPECT_EQ(f.progress(), c.to);
    const int level = static_cast<int>(c.to) / 100;
    const int difficulty = static_cast<int>(c.to) % 10;
    f.sim.frames(1);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(f.imageFrame("level_" + std::to_string(k)), k == level ? 0 : 1) << k;
    EXPECT_EQ(f.imageFrame("easy"), difficulty == 1 ? 0 : 1);
    EXPECT_EQ(f.imageFrame("normal"), difficulty == 2 ? 0 : 1);
    EXPECT_EQ(f.imageFrame("hard"), difficulty == 3 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SettingsDigits,
    ::testing::Values(DigitCase{"822", 140, 430, 821}, DigitCase{"822", 320, 430, 822},
                      DigitCase{"822", 500, 430, 823}, DigitCase{"831", 90, 600, 131},
                      DigitCase{"831", 556, 600, 831}, DigitCase{"133", 140, 430, 131},
                      DigitCase{"133", 320, 430, 132}, DigitCase{"232", 490, 600, 732},
                      DigitCase{"111", 358, 600, 511}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(p.from, "at", p.x, p.y);
    });

// Each press starts from the code the press before it left.
TEST(SettingsScreen, PressesBuildOnEachOther) {
    SettingsFixture f(codeFile("213"));
    f.sim.press(424, 600);  // Level 6
    f.sim.press(320, 430);  // Normal
    f.sim.press(157, 600);  // Level 2
    EXPECT_EQ(f.written(), 212);
    EXPECT_EQ(f.progress(), 212);
}

// Columns: press x, press y, what it does: "" only clicks (the file stays as written), "write N"
// stores code N, "main" switches to rm_start, "reset" opens the confirmation. The stored code is
// 232, so every row button writes a code of its own except Normal and Level 2.
struct BandCase {
    double x, y;
    std::string effect;
};

class SettingsBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(SettingsBands, PressActsOnlyInsideItsBand) {
    const BandCase c = GetParam();
    SettingsFixture f(codeFile("232"));
    // Pressed in the first frame the screen can take a press: there is no arming delay.
    const Lines events = f.pressEvents(c.x, c.y);
    std::string effect;
    if (const auto code = f.written()) effect = "write " + numberText(*code);
    for (const auto& e : events) {
        if (e == "room rm_start") effect = "main";
        if (e == "create obj_reset_control") effect = "reset";
    }
    EXPECT_EQ(effect, c.effect) << "press at " << c.x << "," << c.y;
    EXPECT_EQ(std::count(events.begin(), events.end(), "click"), 1);
    if (c.effect != "main") {
        EXPECT_EQ(events.back(), "click") << "the click follows the handling";
    }
}

INSTANTIATE_TEST_SUITE_P(DifficultyRow, SettingsBands,
                         ::testing::Values(BandCase{60, 430, ""}, BandCase{61, 430, "write 231"},
                                           BandCase{219, 430, "write 231"}, BandCase{220, 430, ""},
                                           BandCase{230, 430, ""}, BandCase{240, 430, ""},
                                           BandCase{241, 430, "write 232"},
                                           BandCase{399, 430, "write 232"}, BandCase{400, 430, ""},
                                           BandCase{420, 430, ""}, BandCase{421, 430, "write 233"},
                                           BandCase{579, 430, "write 233"}, BandCase{580, 430, ""},
                                           BandCase{140, 400, ""}, BandCase{140, 401, "write 231"},
                                           BandCase{140, 459, "write 231"}, BandCase{140, 460, ""}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("at", p.x, p.y);
                         });

INSTANTIATE_TEST_SUITE_P(
    LevelRow, SettingsBands,
    ::testing::Values(
        BandCase{60, 600, ""}, BandCase{61, 600, "write 132"}, BandCase{119, 600, "write 132"},
        BandCase{120, 600, ""}, BandCase{124, 600, ""}, BandCase{127, 600, ""},
        BandCase{128, 600, "write 232"}, BandCase{186, 600, "write 232"}, BandCase{187, 600, ""},
        BandCase{194, 600, ""}, BandCase{195, 600, "write 332"}, BandCase{254, 600, ""},
        BandCase{261, 600, ""}, BandCase{262, 600, "write 432"}, BandCase{321, 600, ""},
        BandCase{328, 600, ""}, BandCase{329, 600, "write 532"}, BandCase{388, 600, ""},
        BandCase{394, 600, ""}, BandCase{395, 600, "write 632"}, BandCase{453, 600, "write 632"},
        BandCase{454, 600, ""}, BandCase{460, 600, ""}, BandCase{461, 600, "write 732"},
        BandCase{520, 600, ""}, BandCase{526, 600, ""}, BandCase{527, 600, "write 832"},
        BandCase{585, 600, "write 832"}, BandCase{586, 600, ""}, BandCase{90, 570, ""},
        BandCase{90, 571, "write 132"}, BandCase{90, 629, "write 132"}, BandCase{90, 630, ""}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("at", p.x, p.y);
    });

INSTANTIATE_TEST_SUITE_P(FullWidth, SettingsBands,
                         ::testing::Values(BandCase{320, 700, ""}, BandCase{320, 701, "reset"},
                                           BandCase{0, 799, "reset"}, BandCase{320, 800, ""},
                                           BandCase{320, 801, "main"}, BandCase{639, 899, "main"},
                                           BandCase{320, 900, ""}, BandCase{320, 330, ""},
                                           BandCase{320, 500, ""}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("at", p.x, p.y);
                         });

// A code outside the valid ones (only a hand-edited file holds one): no rows, no writes, and
// the way out still works.
TEST(SettingsScreen, CodeOutsideTheValidOnesHidesTheRows) {
    SettingsFixture f(codeFile("114"));
    EXPECT_EQ(f.progress(), 114);
    f.sim.press(140, 430);
    f.sim.press(224, 600);
    EXPECT_EQ(f.written(), std::nullopt);
    EXPECT_EQ(f.progress(), 114);
    for (const char* name : {"easy", "normal", "hard", "level_1", "level_4", "level_8"})
        EXPECT_EQ(f.imageFrame(name), -1) << name;
    EXPECT_EQ(f.imageFrame("main_menu"), 0);
    EXPECT_EQ(f.imageFrame("reset_everything"), 0);
    const std::string shown = f.sim.show();
    EXPECT_NE(shown.find("\"Adjust Difficulty\""), std::string::npos);
    EXPECT_NE(shown.find("\"Adjust Level\""), std::string::npos);

    const Lines toMenu = f.pressEvents(320, 850);
    EXPECT_NE(std::find(toMenu.begin(), toMenu.end(), "room rm_start"), toMenu.end());

    SettingsFixture g(codeFile("114"));
    const Lines toReset = g.pressEvents(320, 750);
    EXPECT_NE(std::find(toReset.begin(), toReset.end(), "create obj_reset_control"), toReset.end());
}

// A simulator standing on the reset confirmation in the frame that opened it.
struct ResetFixture : SettingsFixture {
    explicit ResetFixture(const std::string& save) : SettingsFixture(save) {
        opening = pressEvents(320, 750);
    }
    Lines opening;
};

TEST(ResetConfirmation, DrawsTheQuestionAndTheTwoButtons) {
    ResetFixture f(codeFile("232"));
    EXPECT_EQ(f.opening,
              (Lines{"create obj_reset_control", "destroy obj_setting_control", "click"}));
    EXPECT_EQ(sortedShow(f.sim),
              sorted({"end", "image main_menu 0 320 850", "image reset_everything 0 320 750",
                      "text 1 320 230 center black \"Vantor Chest Workout\"",
                      "text 2 320 380 center black \"Are You Sure \\r\\nYou Want To Reset "
                      "Everything?\""}));
}

// The press that opened the confirmation does not confirm it, nor does any in the next 15
// frames; the same spot afterwards deletes the file and restarts. The file deleted is kept
// aside as a copy before the reset, whole.
TEST(ResetConfirmation, ConfirmsOnlyOnceArmed) {
    ResetFixture f(codeFile("232"));
    const std::filesystem::path folder = f.sim.saveFile().parent_path();
    f.sim.frames(14);
    EXPECT_EQ(f.pressEvents(320, 750), Lines{"click"});
    EXPECT_TRUE(std::filesystem::exists(f.sim.saveFile()));
    const Lines events = f.pressEvents(320, 750);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ((Lines{events.begin(), events.begin() + 4}),
              (Lines{"click", "destroy obj_reset_control", "restart", "room rm_start"}));
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));
    const std::vector<save::KeptCopy> kept = save::listKeptCopies(folder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].kind, save::KeptKind::BeforeReset);
    // Named by the app's clock, so a scripted run names it alike every time.
    EXPECT_EQ(kept[0].stamp, "20260305T073001");
    EXPECT_EQ(test::readFile(folder / kept[0].name), codeFile("232"));
}

// Columns: press x, press y, what it does: "" only clicks, "delete" deletes the file and
// restarts, "restart" restarts and keeps the file.
class ResetBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(ResetBands, PressActsOnlyInsideItsBand) {
    const BandCase c = GetParam();
    ResetFixture f(codeFile("232"));
    f.sim.frames(15);
    const Lines events = f.pressEvents(c.x, c.y);
    std::string effect;
    if (std::find(events.begin(), events.end(), "restart") != events.end())
        effect = std::filesystem::exists(f.sim.saveFile()) ? "restart" : "delete";
    EXPECT_EQ(effect, c.effect) << "press at " << c.x << "," << c.y;
    EXPECT_EQ(std::count(events.begin(), events.end(), "click"), 1);
    // Both buttons restart the app; neither merely switches room.
    if (!effect.empty()) {
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[1], "destroy obj_reset_control");
        EXPECT_EQ(events[2], "restart");
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, ResetBands,
                         ::testing::Values(BandCase{320, 700, ""}, BandCase{320, 701, "delete"},
                                           BandCase{0, 799, "delete"}, BandCase{320, 800, ""},
                                           BandCase{320, 801, "restart"},
                                           BandCase{639, 899, "restart"}, BandCase{320, 900, ""},
                                           BandCase{320, 380, ""}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("at", p.x, p.y);
                         });

TEST(ResetConfirmation, WithNoSaveFileStillRestarts) {
    ResetFixture f("");
    f.sim.frames(15);
    const Lines events = f.pressEvents(320, 750);
    EXPECT_NE(std::find(events.begin(), events.end(), "restart"), events.end());
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));
}

// After the reset every reader sees its default: the record is empty with today as the next
// training day, the code is 111, and the next write makes a fresh file holding only itself.
TEST(ResetConfirmation, ResetReturnsEveryReaderToItsDefault) {
    const std::string old = codeFile("532") + "[save1]\nNextworkout=46100.5\n";
    ResetFixture f(old);
    f.sim.frames(15);
    f.sim.press(320, 750);
    EXPECT_EQ(program::dateText(f.sim.app().state().nextworkout), "5/3/2026");

    f.sim.frames(15);
    f.sim.press(320, 780);  // Record
    f.sim.frames(1);
    const std::string record = f.sim.show();
    EXPECT_NE(record.find("text 3 510 330 center black \"0\""), std::string::npos);
    EXPECT_NE(record.find("text 3 510 360 center black \"0\""), std::string::npos);
    EXPECT_NE(record.find("text 3 510 390 center black \"5/3/2026\""), std::string::npos);
    EXPECT_EQ(record.find("130"), std::string::npos);
    EXPECT_EQ(record.find("4/3/2026"), std::string::npos);

    f.sim.frames(15);
    f.sim.press(320, 850);  // Continue
    f.sim.frames(15);
    f.sim.press(320, 850);  // Settings
    EXPECT_EQ(f.progress(), 111);
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));
    f.sim.press(500, 430);  // Hard
    EXPECT_EQ(f.saveText(), "[save1]\nProgress=113\n");
}

TEST(ResetConfirmation, NextTrainingVisitAsksTheFitnessTestAgain) {
    ResetFixture f(codeFile("532"));
    f.sim.frames(15);
    f.sim.press(320, 750);
    f.sim.frames(15);
    const Lines events = f.pressEvents(320, 637);  // Training
    EXPECT_NE(std::find_if(events.begin(), events.end(),
                           [](const std::string& e) { return e.rfind("dialog 10 ", 0) == 0; }),
              events.end());
}

// The main menu button of the confirmation restarts without deleting anything.
TEST(ResetConfirmation, MainMenuKeepsTheFile) {
    const std::string save = codeFile("532");
    ResetFixture f(save);
    f.sim.frames(15);
    f.sim.press(320, 850);
    EXPECT_EQ(f.saveText(), save);
    f.sim.frames(15);
    f.sim.press(320, 850);  // Settings again: the code is still there
    EXPECT_EQ(f.progress(), 532);
}

}  // namespace
}  // namespace vantor
