// The same script, clock and seed give the same run: every event, every draw and the save file
// agree to the byte. This is what lets a recorded session be replayed headless.
#include <gtest/gtest.h>

#include "sim_support.hpp"

namespace vantor {
namespace {

// A first training day from launch to the record page, with a share and a tutorial detour:
// the fitness test, three sets with their rests, feedback (which draws a random saying), the
// outcome screen and a post.
const char* const kSession =
    "frames 20\npress 320 640\nanswer 15\nframes 3\npress 320 750\nframes 20\n"
    "press 320 750\nframes 5\npress 320 850\nframes 20\npress 320 850\nframes 3000\n"
    "press 320 850\nframes 20\npress 320 850\nframes 20\npress 320 850\nframes 20\n"
    "press 320 750\nframes 20\npress 320 850\nframes 20\nsocial AUTHORISED\npress 320 750\n"
    "frames 3\ndismiss\nframes 2\nshow\nstate\n";

struct Recording {
    std::vector<std::string> output;
    std::string save;
};

Recording record() {
    test::SimFixture f("replay");
    Recording run{f.run(kSession), f.saveText()};
    return run;
}

TEST(Determinism, SameScriptClockAndSeedGiveTheSameRun) {
    const Recording first = record();
    const Recording second = record();
    ASSERT_FALSE(first.output.empty());
    EXPECT_EQ(first.output, second.output);
    EXPECT_EQ(first.save, second.save);
    // The run went where the script meant it to: the day is logged and the post was made.
    EXPECT_NE(first.save.find("Day=1\n"), std::string::npos) << first.save;
    bool posted = false;
    for (const auto& line : first.output) posted |= line.find(" graph POST ") != std::string::npos;
    EXPECT_TRUE(posted);
}

}  // namespace
}  // namespace vantor
