// Long random walks through the whole app (walk.hpp), several seeds, each checked after every
// frame. A failure names its seed and leaves the script of the walk next to the data folder,
// for replay with vantor-sim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>

#include "walk.hpp"

namespace vantor {
namespace {

using test::Walk;
using test::WalkResult;

// Each seed walks from its own launch clock: mornings, and nights that cross a day, a month,
// a leap day and a year while the walk runs.
const char* const kClocks[] = {"2026-03-05T07:30:00", "2026-12-31T23:50:00", "2028-02-28T23:45:00",
                               "2026-06-30T23:55:00", "2027-01-15T12:00:00"};

TEST(RandomWalk, InvariantsHoldAfterEveryFrame) {
    // VANTOR_WALK_SEED replays one walk; VANTOR_WALK_FRAMES changes each walk's length.
    const bool single = std::getenv("VANTOR_WALK_SEED") != nullptr;
    const std::uint64_t first = test::seedFrom("VANTOR_WALK_SEED", 20260305);
    const char* framesText = std::getenv("VANTOR_WALK_FRAMES");
    const long perSeed = framesText ? std::atol(framesText) : 100'000;
    const int seeds = single ? 1 : 6;

    std::set<std::string> reached;
    long frames = 0;
    for (int i = 0; i < seeds; ++i) {
        const std::uint64_t seed = first + static_cast<std::uint64_t>(i);
        const std::string clock = kClocks[seed % std::size(kClocks)];
        WalkResult r = Walk(seed, clock).run(perSeed);
        std::cout << "[ walk     ] seed " << seed << " clock " << clock << ": " << r.frames
                  << " frames, " << r.reached.size() << " controllers reached, up to "
                  << r.daysLogged << " days logged, " << r.resets << " restarts" << std::endl;
        ASSERT_TRUE(r.failure.empty()) << r.failure;
        frames += r.frames;
        reached.insert(r.reached.begin(), r.reached.end());
    }
    // A walk that never gets past the menus proves little: together the walks must reach the
    // deep screens.
    if (!single) {
        for (const char* name :
             {"obj_training_control_3", "obj_training_control_4", "obj_training_control_5",
              "obj_record_control4", "obj_reset_control", "obj_pushup_tutorial_control",
              "obj_innerchest_tutorial_control", "obj_Facebook_Init_record"})
            EXPECT_EQ(reached.count(name), 1u) << name << " never reached";
    }
    std::string names;
    for (const std::string& n : reached) names += " " + n;
    std::cout << "[ walk     ] " << frames << " frames in total; reached" << names << std::endl;
}

}  // namespace
}  // namespace vantor
