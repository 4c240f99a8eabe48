// The window's clock and random draw are the ones every backend uses: the local clock of
// app/local_clock.hpp, and choices a seed fixes the same way in the window as in the simulator.
#include <gtest/gtest.h>

#include <ctime>

#include "app/local_clock.hpp"
#include "platform/headless/recorders.hpp"
#include "platform/sdl/sdl_services.hpp"

namespace vantor::sdl {
namespace {

TEST(WallClock, ReadsTheLocalClock) {
    const std::time_t before = std::time(nullptr);
    const double now = WallClock().now();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(now, localDateTime(before, 0));
    EXPECT_LE(now, localDateTime(after, 999'999'999));
}

TEST(UniformRandom, ChoosesWhatTheSimulatorChoosesForTheSameSeed) {
    for (std::uint64_t seed : {0u, 7u, 123456789u}) {
        UniformRandom window(seed);
        headless::SeededRandom simulator(seed);
        for (std::size_t count : {1u, 2u, 3u, 10u, 1000u}) {
            for (int i = 0; i < 50; ++i) {
                ASSERT_EQ(window.choose(count), simulator.choose(count))
                    << "seed " << seed << " count " << count << " draw " << i;
            }
        }
    }
}

}  // namespace
}  // namespace vantor::sdl
