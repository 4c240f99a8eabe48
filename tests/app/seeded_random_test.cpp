// The random choice every backend uses makes, for one seed, the same choices on every platform
// (the same numbers came out of the browser build's libc++ when these were pinned), so a seeded
// session replays alike in the window, the simulator and the browser.
#include <gtest/gtest.h>

#include <vector>

#include "app/platform.hpp"

namespace vantor {
namespace {

TEST(SeededRandom, MakesThePinnedChoicesForSeed7) {
    SeededRandom random(7);
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> expected = {
        {2, {1, 1, 0, 1, 0, 0, 1, 1}},
        {3, {0, 2, 2, 1, 1, 0, 2, 0}},
        {10, {9, 9, 8, 2, 6, 2, 0, 0}},
        {1000, {123, 168, 367, 330, 666, 642, 500, 17}},
    };
    for (const auto& [count, choices] : expected) {
        std::vector<std::size_t> drawn;
        for (std::size_t i = 0; i < choices.size(); ++i) drawn.push_back(random.choose(count));
        EXPECT_EQ(drawn, choices) << "count " << count;
    }
}

}  // namespace
}  // namespace vantor
