// The window's clock is the local clock every backend uses (app/local_clock.hpp).
#include <gtest/gtest.h>

#include <ctime>

#include "app/local_clock.hpp"
#include "platform/sdl/sdl_services.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

TEST(WallClock, ReadsTheLocalClock) {
    const std::time_t before = test::systemSecondsNow();
    const double now = WallClock().now();
    const std::time_t after = test::systemSecondsNow();
    EXPECT_GE(now, localDateTime(before, 0));
    EXPECT_LE(now, localDateTime(after, 999'999'999));
}

}  // namespace
}  // namespace vantor::sdl
