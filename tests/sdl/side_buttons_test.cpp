// The window's own buttons beside the screen never cover a text the frame draws: in the strip
// below the banner they are there only while no text is, and then take no press either.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_side_buttons.hpp"

namespace vantor::sdl {
namespace {

TEST(SideButtons, LeaveTheStripToAFramesText) {
    int opened = 0;
    SideButtons side;
    side.add({"Your data", SDLK_F2, [&] { ++opened; }});
    const double y = (SideButtons::kStripTop + SideButtons::kStripBottom) / 2;
    EXPECT_TRUE(SideButtons::stripFreeOf({{320, 640}, {320, 980}}));
    EXPECT_FALSE(SideButtons::stripFreeOf({{320, 640}, {100, SideButtons::kStripTop + 10}}));

    side.layout(0, false);
    EXPECT_FALSE(side.press(320, y));
    EXPECT_TRUE(side.key(SDLK_F2)) << "the key still opens it";
    side.layout(0, true);
    EXPECT_TRUE(side.press(320, y));
    // In the margin nothing of the frame is under them.
    side.layout(400, false);
    EXPECT_TRUE(side.inMargin());
    EXPECT_TRUE(side.press(side.boxes()[0].cx(), side.boxes()[0].cy()));
    EXPECT_EQ(opened, 3);
}

}  // namespace
}  // namespace vantor::sdl
