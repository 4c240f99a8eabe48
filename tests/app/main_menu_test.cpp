// The main menu through the simulator: launch events, the arming delay, every band and edge.
#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "sim_support.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

using test::SimFixture;
using Lines = std::vector<std::string>;

TEST(MainMenu, LaunchEntersStartRoomAndDrawsTheMenu) {
    SimFixture f;
    const Lines launch = SimFixture::withoutStamps(f.sim.output());
    ASSERT_GE(launch.size(), 3u);
    EXPECT_EQ(launch[0], "room rm_start");
    EXPECT_EQ(launch[1], "create obj_start_control");
    EXPECT_EQ(launch[2], "powersave off");
    f.sim.frames(1);
    const std::string shown = f.sim.show();
    EXPECT_NE(shown.find("text 1 320 230 center black \"Vantor Chest Workout\""),
              std::string::npos);
    EXPECT_NE(shown.find("image training 0 320 637"), std::string::npos);
    EXPECT_NE(shown.find("image facebook 0 535 857"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(f.sim.saveFile()));  // reading leaves no file behind
}

// A press during the delay still clicks but does nothing else. After 14 idle frames the first
// press falls on frame 15 and yields the click alone; the same press one frame later leaves the
// menu.
TEST(MainMenu, DeafForItsFirstFifteenFrames) {
    SimFixture f;
    f.sim.frames(14);
    EXPECT_EQ(f.pressEvents(320, 637), Lines{"click"});  // frame 15
    const Lines acted = f.pressEvents(320, 637);         // frame 16
    ASSERT_GE(acted.size(), 4u);
    // Compares the first four lines in order: the old controller goes before the new room is
    // entered and its controller created. Lines after these are left unchecked.
    EXPECT_EQ(Lines(acted.begin(), acted.begin() + 4),
              (Lines{"click", "destroy obj_start_control", "room rm_training",
                     "create obj_training_control"}));
}

// Columns: press x, press y, the events it causes after the click-only ones are removed
// (empty: the press only clicks).
struct BandCase {
    double x, y;
    // One whole event line, the first that is not a click. Bands that leave the menu all start
    // with the same destroy line, so this field cannot tell their rooms apart;
    // BandsEnterTheirRooms does that.
    std::string effect;
};

class MainMenuBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(MainMenuBands, PressActsOnlyInsideItsBand) {
    const BandCase c = GetParam();
    SimFixture f;
    // Gets past the 15 deaf frames, so an empty effect means the press missed the bands and not
    // that the menu was still unarmed.
    f.sim.frames(20);
    Lines events = f.pressEvents(c.x, c.y);
    std::string effect;
    for (const auto& e : events) {
        if (e == "click") continue;
        effect = e;  // the first non-click event names the action
        break;
    }
    EXPECT_EQ(effect, c.effect) << "press at " << c.x << "," << c.y;
    // Holds for hits and misses alike: a press clicks exactly once wherever it lands.
    EXPECT_EQ(std::count(events.begin(), events.end(), "click"), 1);
}

const std::string kStore = "url store \"" + std::string(build::kStoreUrl) + "\"";
const std::string kDev = "url developer \"" + std::string(build::kDeveloperUrl) + "\"";
const std::string kFb = "url facebook-page \"" + std::string(build::kFacebookPageUrl) + "\"";
const std::string kLeave = "destroy obj_start_control";

// The cases sit on both sides of each edge, and the edge value itself does nothing. At x 320, y
// 600 and 675 are dead while 601 and 674 leave the menu; at y 850, x 230 to 235 is a dead gap
// between the developer link and the band that starts at 236.
INSTANTIATE_TEST_SUITE_P(
    Edges, MainMenuBands,
    ::testing::Values(BandCase{320, 600, ""}, BandCase{320, 601, kLeave},
                      BandCase{320, 674, kLeave}, BandCase{320, 675, ""},
                      BandCase{320, 676, kStore}, BandCase{320, 744, kStore},
                      BandCase{320, 745, ""}, BandCase{320, 746, kLeave}, BandCase{320, 815, ""},
                      BandCase{320, 900, ""}, BandCase{320, 300, ""}, BandCase{229, 850, kDev},
                      BandCase{230, 850, ""}, BandCase{235, 850, ""}, BandCase{236, 850, kLeave},
                      BandCase{404, 850, kLeave}, BandCase{405, 850, ""}, BandCase{430, 850, ""},
                      BandCase{431, 850, kFb}, BandCase{639, 899, kFb}, BandCase{0, 816, kDev}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName("at", p.x, p.y);
    });

// Which room each leaving band enters.
TEST(MainMenu, BandsEnterTheirRooms) {
    const std::pair<std::pair<double, double>, std::string> cases[] = {
        {{320, 640}, "room rm_training"},
        {{320, 780}, "room rm_record"},
        {{320, 850}, "room rm_setting"},
    };
    // Each press leaves the menu, so every band needs a fresh simulator.
    for (const auto& [at, room] : cases) {
        SimFixture f;
        f.sim.frames(20);
        const Lines events = f.pressEvents(at.first, at.second);
        EXPECT_NE(std::find(events.begin(), events.end(), room), events.end()) << room;
    }
}

TEST(MainMenu, ReadsNextWorkoutOrTheClockAsDefault) {
    const test::TempDir dir("menu");
    {
        // One running copy per data folder: this one ends before the next starts.
        SimFixture f("menu", test::defaultClock(), dir.path());
        f.sim.frames(1);
        // The folder has no save file yet, so the value comes from the clock: a count of days
        // whose fraction .3125 is 7.5 of 24 hours, or 07:30.
        EXPECT_NE(f.sim.stateText().find("nextworkout 46086.3125"), std::string::npos);
    }
    test::writeFile(dir.path() / "savedata.ini", "[save1]\nNextworkout=46090.5\n");
    SimFixture again("menu", test::defaultClock(), dir.path());
    // No frame has been run here, so the stored value must already have been read during launch.
    EXPECT_NE(again.sim.stateText().find("nextworkout 46090.5"), std::string::npos);
}

}  // namespace
}  // namespace vantor
