// Where the window opens: within the display's usable area, title bar included, in the
// screen's portrait shape, at its usual size wherever that fits.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sdl/sdl_window_size.hpp"

namespace vantor::sdl {
namespace {

struct SizeCase {
    const char* display;
    std::optional<SDL_Rect> usable;
    SDL_Rect expected;
};

TEST(WindowSizeTest, FitsTheUsableAreaInThePortraitShape) {
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED);
    const SizeCase cases[] = {
        // A laptop's 1366 x 768 less a 27-pixel panel at the top: 800 would not fit.
        {"laptop_with_top_panel", SDL_Rect{0, 27, 1366, 741}, SDL_Rect{488, 67, 389, 693}},
        {"laptop_whole", SDL_Rect{0, 0, 1366, 768}, SDL_Rect{480, 40, 405, 720}},
        {"full_hd", SDL_Rect{0, 0, 1920, 1080}, SDL_Rect{735, 156, 450, 800}},
        {"second_display_right_of_the_first", SDL_Rect{1920, 0, 2560, 1440},
         SDL_Rect{2975, 336, 450, 800}},
        // Rotated, narrower than the shape: the width sets the size.
        {"narrow_portrait", SDL_Rect{0, 0, 360, 1600}, SDL_Rect{0, 496, 360, 640}},
        {"too_small_for_the_minimum", SDL_Rect{0, 0, 120, 200}, SDL_Rect{-20, 40, 160, 284}},
        {"unknown", std::nullopt, SDL_Rect{centred, centred, 450, 800}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.display);
        const SDL_Rect got = initialWindowRect(c.usable);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.w, c.expected.w);
        EXPECT_EQ(got.h, c.expected.h);
        if (!c.usable || c.usable->w < kMinWindowW) continue;
        // Inside the area with the title bar above it, and 9:16 to the pixel.
        EXPECT_GE(got.y - kTitleAllowance, c.usable->y);
        EXPECT_LE(got.y + got.h, c.usable->y + c.usable->h);
        EXPECT_GE(got.x, c.usable->x);
        EXPECT_LE(got.x + got.w, c.usable->x + c.usable->w);
        EXPECT_EQ(got.w, got.h * kWindowW / kWindowH);
    }
}

}  // namespace
}  // namespace vantor::sdl
