// Share controllers started by the real share buttons: the record pages' Facebook band and the
// completion screens' share button, and how paging and Continue treat the controllers under way.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/engine.hpp"
#include "save/ini_store.hpp"
#include "services/services.hpp"
#include "sim_support.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

using test::SimFixture;
using Lines = std::vector<std::string>;

int count(const Lines& lines, const std::string& event) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), event));
}

int countStarting(const Lines& lines, const std::string& prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Record page 1, armed: the main menu's Record band, then the page's arming delay.
struct RecordRoom : SimFixture {
    RecordRoom() : SimFixture("share-buttons") {
        sim.script("frames 20\npress 320 780\nframes 16\n");
        sim.takeOutput();
    }
    int sharing() { return sim.app().engine().count(kRecordShareName); }
};

TEST(RecordShareButton, PostsOneFrameAfterThePressAndAnnouncesTheFrameAfter) {
    RecordRoom f;
    test::writeFile(f.sim.saveFile(), "[save1]\nTotal=44\nDay=3\n");
    f.sim.script("social AUTHORISED\n");
    const long pressed = f.sim.frame() + 1;
    f.sim.press(320, 750);
    f.sim.frames(2);
    const Lines out = f.sim.takeOutput();
    const std::string p = test::stamped(pressed);
    const std::string p1 = test::stamped(pressed + 1);
    const std::string p2 = test::stamped(pressed + 2);
    EXPECT_EQ(count(out, p + "create obj_Facebook_Init_record"), 1);
    EXPECT_EQ(countStarting(out, p1 + "graph POST \"me/feed\" message=\"I have done a total of 44 "
                                      "push ups in 3 training days.\""),
              1);
    EXPECT_EQ(count(out, p2 + "messagebox \"Your Record Have Been Posted To Facebook!\""), 1);
    EXPECT_EQ(f.sharing(), 0);
    EXPECT_EQ(f.sim.app().engine().count("obj_record_control"), 1);  // the page stays
}

TEST(RecordShareButton, DeafDuringThePagesArmingDelay) {
    SimFixture f("share-buttons");
    f.sim.script("frames 20\npress 320 780\nframes 14\n");
    f.sim.takeOutput();
    const Lines out = f.pressEvents(320, 750);
    EXPECT_EQ(out, Lines{"click"});
    EXPECT_EQ(f.sim.app().engine().count(kRecordShareName), 0);
}

// A post started on page 1 goes on while the user turns to page 2 and completes there.
TEST(RecordShareButton, ThePostGoesOnAcrossPageTurns) {
    RecordRoom f;
    f.sim.press(320, 750);  // status IDLE: asks for a login and waits
    f.sim.press(320, 650);  // Next >>>
    const Lines turned = SimFixture::withoutStamps(f.sim.takeOutput());
    ASSERT_EQ(count(turned, "create obj_record_control2"), 1);
    EXPECT_EQ(count(turned, "destroy obj_Facebook_Init_record"), 0);
    EXPECT_EQ(f.sharing(), 1);
    f.sim.script("social AUTHORISED\nframes 31\n");
    EXPECT_EQ(countStarting(SimFixture::withoutStamps(f.sim.takeOutput()), "graph POST"), 1);
}

// Continue ends every record share controller under way; none of them posts later.
TEST(RecordShareButton, ContinueEndsEveryPostUnderWay) {
    RecordRoom f;
    f.sim.script("press 320 750\npress 320 750\n");
    EXPECT_EQ(f.sharing(), 2);
    const Lines left = f.pressEvents(320, 850);
    EXPECT_EQ(count(left, "destroy obj_Facebook_Init_record"), 2);
    EXPECT_EQ(count(left, "room rm_start"), 1);
    f.sim.script("social AUTHORISED\nframes 100\n");
    const Lines later = SimFixture::withoutStamps(f.sim.takeOutput());
    EXPECT_EQ(countStarting(later, "graph"), 0);
    EXPECT_EQ(countStarting(later, "messagebox"), 0);
    EXPECT_EQ(countStarting(later, "log \"facebook status"), 0);
}

// ---------------------------------------------------------------------------------------------
// The completion screens

// A whole training day at `code`, answered Too Easy, from the main menu to the outcome screen,
// armed. The file starts with 1000 push-ups over 40 days.
struct CompletedDay : SimFixture {
    explicit CompletedDay(int code) : SimFixture("share-completion") {
        test::writeFile(sim.saveFile(), "[save1]\nFirsttime=0\nProgress=" + std::to_string(code) +
                                            "\nTotal=1000\nDay=40\n");
        // Training, Start Today, then Done and Continue through three sets and two rests, each
        // screen armed first, and Too Easy on the feedback screen.
        sim.script("frames 20\npress 320 640\npress 320 750\n");
        for (int step = 0; step < 6; ++step) sim.script("frames 16\npress 320 850\n");
        sim.script("frames 16\n");
        sim.takeOutput();
    }
    double saved(const char* key) {
        const IniDocument doc = IniDocument::parse(saveText());
        const double* value = doc.findReal("save1", key);
        return value ? *value : -1;
    }
};

// Columns: the progress code of the day trained, the outcome screen it leads to, the level the
// post names.
struct CompletionCase {
    int code;
    const char* screen;
    int level;
    friend void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.code; }
};

class CompletionShare : public ::testing::TestWithParam<CompletionCase> {};

// The post counts the day just trained: all three sets in the total and the day in the count.
TEST_P(CompletionShare, PostsTheLevelJustFinishedWithTheDayCounted) {
    const CompletionCase c = GetParam();
    CompletedDay f(c.code);
    ASSERT_EQ(f.sim.app().engine().count(c.screen), 1);
    const double total = f.saved("Total");
    ASSERT_GT(total, 1000);
    ASSERT_EQ(f.saved("Day"), 41);
    f.sim.script("social AUTHORISED\npress 320 750\nframes 2\n");
    const Lines out = SimFixture::withoutStamps(f.sim.takeOutput());
    EXPECT_EQ(count(out, "create obj_Facebook_Init"), 1);
    EXPECT_EQ(countStarting(out, "graph POST \"me/feed\" message=\"I have finished level " +
                                     std::to_string(c.level) + ". I have done a total of " +
                                     std::to_string(static_cast<long>(total)) +
                                     " push ups in 41 training days.\" picture="),
              1);
    EXPECT_EQ(count(out, "messagebox \"Your Record Have Been Posted To Facebook!\""), 1);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CompletionShare,
                         ::testing::Values(CompletionCase{233, "obj_training_control_6", 2},
                                           CompletionCase{833, "obj_training_control_7", 8}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("code", p.code);
                         });

TEST(CompletionShare, ContinueEndsThePostUnderWay) {
    CompletedDay f(233);
    f.sim.press(320, 750);  // status IDLE: asks for a login and waits
    EXPECT_EQ(f.sim.app().engine().count(kShareName), 1);
    const Lines left = f.pressEvents(320, 850);
    EXPECT_EQ(count(left, "destroy obj_Facebook_Init"), 1);
    EXPECT_EQ(count(left, "room rm_record"), 1);
    f.sim.script("social AUTHORISED\nframes 100\n");
    EXPECT_EQ(countStarting(SimFixture::withoutStamps(f.sim.takeOutput()), "graph"), 0);
}

}  // namespace
}  // namespace vantor
