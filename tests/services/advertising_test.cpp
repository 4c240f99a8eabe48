// The advertising controller through the simulator: what it asks of the ads service at launch,
// the one interstitial, and that it stays single across a restart.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "services/services.hpp"
#include "sim_support.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

using test::SimFixture;
using Lines = std::vector<std::string>;

Lines adsLines(const Lines& lines) {
    Lines out;
    for (const auto& l : lines)
        if (l.find(" ads ") != std::string::npos) out.push_back(l);
    return out;
}

int adControllers(SimFixture& f) {
    return f.sim.app().engine().count(kAdvertisingName);
}

TEST(Advertising, StartsWithTheAppAndSetsUpBannerAndInterstitial) {
    SimFixture f("ads");
    const Lines launch = f.sim.output();
    const auto created = std::find(launch.begin(), launch.end(), "@0 create oControl");
    ASSERT_NE(created, launch.end());
    const Lines after(created + 1, launch.end());
    const Lines expected = {
        "@0 ads init \"" + std::string(build::kAdBannerUnit) + "\" \"" +
            std::string(build::kAdInterstitialUnit) + "\"",
        "@0 ads banner",
        "@0 ads load",
    };
    EXPECT_EQ(adsLines(after), expected);
    EXPECT_EQ(adControllers(f), 1);
    EXPECT_EQ(f.sim.app().state().inter, 0);
}

TEST(Advertising, ShowsTheInterstitialInTheFirstReadyFrameAndNeverAgain) {
    SimFixture f("ads");
    f.sim.frames(40);
    f.sim.takeOutput();
    f.sim.script("interstitial Ready\n");
    f.sim.frames(1);
    EXPECT_EQ(adsLines(f.sim.takeOutput()), Lines{"@41 ads show"});
    EXPECT_EQ(f.sim.app().state().inter, 1);
    f.sim.frames(200);
    f.sim.script("interstitial Loading\nframes 5\ninterstitial Ready\nframes 5\n");
    EXPECT_TRUE(adsLines(f.sim.takeOutput()).empty());
}

// Columns: the interstitial status the ads service reports. None of them is "Ready".
class NotReady : public ::testing::TestWithParam<std::string> {};

TEST_P(NotReady, ShowsNothingAndKeepsAsking) {
    SimFixture f("ads");
    f.sim.takeOutput();
    f.sim.platform().ads().setInterstitialStatus(interstitialStatusFrom(GetParam()));
    f.sim.frames(90);
    EXPECT_TRUE(adsLines(f.sim.takeOutput()).empty());
    EXPECT_EQ(f.sim.app().state().inter, 0);
    // Still asking: the frame after the status turns "Ready" shows it.
    f.sim.platform().ads().setInterstitialStatus(InterstitialStatus::Ready);
    f.sim.frames(1);
    EXPECT_EQ(adsLines(f.sim.takeOutput()), Lines{"@91 ads show"});
}

INSTANTIATE_TEST_SUITE_P(Statuses, NotReady,
                         ::testing::Values("ready", "READY", "Ready ", " Ready", "Ready\n",
                                           "Loading", "Failed", ""),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::textCaseName(p);
                         });

// Without an interstitial (no network, say) the screens go on as usual: a walk through every
// room and back to the main menu, each screen armed before it is pressed.
TEST(Advertising, AnInterstitialThatNeverLoadsLeavesTheScreensWorking) {
    SimFixture f("ads");
    test::writeFile(f.sim.saveFile(), "[save1]\nFirsttime=0\n");  // no fitness test in the way
    f.sim.script(
        "frames 300\n"
        "press 320 640\nframes 16\npress 320 850\nframes 16\n"  // Training, then Main Menu
        "press 320 780\nframes 16\npress 320 850\nframes 16\n"  // Record, then Continue
        "press 320 850\nframes 16\npress 320 850\nframes 16\n"  // Settings, then Main Menu
    );
    Lines rooms;
    for (const auto& l : SimFixture::withoutStamps(f.sim.takeOutput()))
        if (l.rfind("room ", 0) == 0) rooms.push_back(l);
    EXPECT_EQ(rooms, (Lines{"room rm_start", "room rm_training", "room rm_start", "room rm_record",
                            "room rm_start", "room rm_setting", "room rm_start"}));
    EXPECT_EQ(adControllers(f), 1);
    EXPECT_EQ(f.sim.app().state().inter, 0);
}

// Reset Everything on the reset confirmation restarts the app; the advertising controller is not
// a screen and goes on, so the restart brings neither a second controller nor a second
// interstitial.
TEST(Advertising, AResetsRestartKeepsTheOneController) {
    SimFixture f("ads");
    f.sim.script("interstitial Ready\nframes 20\n");
    ASSERT_EQ(f.sim.app().state().inter, 1);
    f.sim.takeOutput();
    // Main menu Settings, then Reset Everything twice: once to open the confirmation, once,
    // after its arming delay, to confirm.
    f.sim.script("press 320 850\npress 320 750\nframes 16\npress 320 750\nframes 100\n");
    const Lines out = f.sim.takeOutput();
    EXPECT_EQ(std::count(out.begin(), out.end(), test::stamped(f.sim.frame() - 100, "restart")), 1);
    EXPECT_TRUE(adsLines(out).empty());
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](const std::string& l) {
                                return l.find(" create oControl") != std::string::npos ||
                                       l.find(" destroy oControl") != std::string::npos;
                            }),
              0);
    EXPECT_EQ(adControllers(f), 1);
    EXPECT_EQ(f.sim.app().state().inter, 1);
}

}  // namespace
}  // namespace vantor
