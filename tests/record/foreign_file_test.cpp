// A save file written by another INI writer, through the whole app: the form that quotes every
// value and prints reals with six decimals opens with its progress, its totals and its log, and
// a save leaves the values it does not set as that writer wrote them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "program/workout.hpp"
#include "sim_support.hpp"

namespace vantor {
namespace {

// Three training days, the next on 9 March 2026 (46090.3125), at progress code 221.
const std::string kQuotedEverything =
    "[save1]\n"
    "Firsttime=\"0.000000\"\n"
    "Progress=\"221.000000\"\n"
    "Total=\"4321.000000\"\n"
    "Day=\"3.000000\"\n"
    "Nextworkout=\"46090.312500\"\n"
    "[Date]\n"
    "0=\"2/3/2026\"\n"
    "1=\"3/3/2026\"\n"
    "2=\"4/3/2026\"\n"
    "[Dailytotal]\n"
    "0=\"40.000000\"\n"
    "1=\"42.000000\"\n"
    "2=\"45.000000\"\n";

struct ForeignFile : test::SimFixture {
    ForeignFile()
        : SimFixture("foreign", test::defaultClock(),
                     test::folderWith("foreign", kQuotedEverything)) {
        sim.frames(20);
    }
    // Presses and waits past the next screen's arming delay.
    void tap(double x, double y) {
        sim.press(x, y);
        sim.frames(16);
    }
    std::optional<std::string> textAt(Font font, double x, double y) {
        for (const auto& d : sim.platform().lastDraws())
            if (d.kind == DrawCommand::Kind::Text && d.font == font && d.x == x && d.y == y)
                return d.text;
        return std::nullopt;
    }
};

TEST(ForeignFile, QuotedEverythingOpensWithItsProgressTotalsAndLog) {
    ForeignFile f;
    f.tap(320, 780);  // the main menu's Record button
    EXPECT_EQ(f.textAt(Font::Text, 510, 330), "4321");
    EXPECT_EQ(f.textAt(Font::Text, 510, 360), "3");
    EXPECT_EQ(f.textAt(Font::Text, 510, 390), "9/3/2026");
    // Newest first: key 2, 1, 0, then nothing for key -1.
    EXPECT_EQ(f.textAt(Font::Text, 230, 480), "4/3/2026");
    EXPECT_EQ(f.textAt(Font::Text, 510, 480), "45");
    EXPECT_EQ(f.textAt(Font::Text, 230, 510), "3/3/2026");
    EXPECT_EQ(f.textAt(Font::Text, 510, 510), "42");
    EXPECT_EQ(f.textAt(Font::Text, 230, 540), "2/3/2026");
    EXPECT_EQ(f.textAt(Font::Text, 510, 540), "40");
    EXPECT_EQ(f.textAt(Font::Text, 230, 570), std::nullopt);

    // The fitness test was answered, and the overview stands at code 221.
    f.tap(320, 850);  // Continue: back to the main menu
    f.tap(320, 637);  // Training
    EXPECT_FALSE(f.sim.platform().dialogs().dialogOpen());
    EXPECT_EQ(f.textAt(Font::Heading, 320, 300), "Progress of Level 2");
    const program::Workout w = *program::workoutFor(221);
    EXPECT_EQ(f.textAt(Font::Heading, 62, 520), std::to_string(w.set1) + "x");
}

// Done on set 1 writes "Total" alone: it is stored in the app's own form and every other line
// keeps the bytes the other writer gave it.
TEST(ForeignFile, ASaveRewritesOnlyWhatItSets) {
    ForeignFile f;
    f.tap(320, 637);  // Training
    f.tap(320, 750);  // Start Today
    f.tap(320, 850);  // Done on set 1
    const program::Workout w = *program::workoutFor(221);
    std::string expected = kQuotedEverything;
    const std::string total = "Total=\"4321.000000\"\n";
    expected.replace(expected.find(total), total.size(),
                     "Total=" + std::to_string(4321 + w.set1) + "\n");
    EXPECT_EQ(f.saveText(), expected);
}

}  // namespace
}  // namespace vantor
