// The background covers the whole screen at any window size: drawn through SDL's software
// renderer into a surface of the window's size with the screen letterboxed in it, as the window
// draws it, no pixel of the screen is left in the clear colour of the letterbox bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_background.hpp"

namespace vantor::sdl {
namespace {

struct Size {
    int w;
    int h;
};

class BackgroundTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0); }
    void TearDown() override { SDL_Quit(); }

    // The rows of the screen (as "y=99") and columns (as "x=0") at window size `size` where
    // some pixel is still the clear colour once the background is drawn.
    static std::vector<std::string> seams(Size size) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
        SDL_RenderSetLogicalSize(r, kScreenWidth, kScreenHeight);
        // Where the screen lies in the window: a fill far larger than the screen, which SDL
        // clips to it.
        SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
        const SDL_Rect all{-100000, -100000, 200000, 200000};
        SDL_RenderFillRect(r, &all);
        SDL_RenderFlush(r);
        const Uint32 marker = SDL_MapRGB(surface->format, 255, 0, 255);
        const Uint32 clear = SDL_MapRGB(surface->format, 0x1b, 0x24, 0x38);
        auto at = [surface](int x, int y) {
            return static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
        };
        std::vector<bool> screenRow(size.h), screenColumn(size.w);
        for (int y = 0; y < size.h; ++y) {
            for (int x = 0; x < size.w; ++x) {
                if (at(x, y) == marker) screenRow[y] = screenColumn[x] = true;
            }
        }
        drawBackground(r);
        SDL_RenderFlush(r);
        std::vector<std::string> out;
        std::vector<bool> seamColumn(size.w);
        for (int y = 0; y < size.h; ++y) {
            if (!screenRow[y]) continue;
            int clearInRow = 0;
            std::vector<int> clearAt;
            for (int x = 0; x < size.w; ++x) {
                if (screenColumn[x] && at(x, y) == clear) clearAt.push_back(x);
            }
            if (clearAt.empty()) continue;
            // A row that is clear across the screen is one seam; else its clear pixels are
            // columns'.
            clearInRow = static_cast<int>(clearAt.size());
            if (clearInRow > size.w / 2) {
                out.push_back("y=" + std::to_string(y));
            } else {
                for (int x : clearAt) seamColumn[x] = true;
            }
        }
        for (int x = 0; x < size.w; ++x) {
            if (seamColumn[x]) out.push_back("x=" + std::to_string(x));
        }
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(surface);
        return out;
    }
};

TEST_F(BackgroundTest, LeavesNoLineOfTheClearColourAtAnyWindowSize) {
    std::vector<Size> sizes{{1000, 600}, {450, 800}, {640, 1136}, {300, 400}, {2000, 1400}};
    // Every scale the window can have between 300 x 400 and 2000 x 1400: every height when the
    // height sets the scale (the window wider than the screen's shape), every width when the
    // width does; and a coarse grid over the whole range for the letterbox's offsets.
    for (int h = 400; h <= 1400; ++h) sizes.push_back({h * kScreenWidth / kScreenHeight + 3, h});
    for (int w = 300; w <= 1400 * kScreenWidth / kScreenHeight; ++w) sizes.push_back({w, 1400});
    for (int w = 300; w <= 2000; w += 97) {
        for (int h = 400; h <= 1400; h += 89) sizes.push_back({w, h});
    }
    for (const Size& size : sizes) {
        const std::vector<std::string> found = seams(size);
        if (found.empty()) continue;
        std::string shown;
        for (std::size_t i = 0; i < found.size() && i < 8; ++i) shown += " " + found[i];
        ADD_FAILURE() << size.w << "x" << size.h << ": clear colour at" << shown;
    }
}

}  // namespace
}  // namespace vantor::sdl
