// Every button label against its own button as the art is rasterised, held to the contrast a
// reader with weak eyes needs: 4.5:1, or 3:1 for large text (18.66 px bold or more on a 390 px
// wide phone, where one screen unit is 390/640 px). The keyboard's focus ring is held to 3:1
// against the background and against every button it may sit on.
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {
namespace {

const std::filesystem::path kAssets =
    std::filesystem::path(VANTOR_TEST_DATA) / ".." / ".." / "assets";

// The screen's background at its lightest and darkest (drawBackground's gradient).
constexpr SDL_Color kBackgroundTop{0xf4, 0xf7, 0xfb, 255};
constexpr SDL_Color kBackgroundBottom{0xe3, 0xe9, 0xf2, 255};

double luminance(SDL_Color c) {
    auto channel = [](Uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(SDL_Color a, SDL_Color b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where a half-transparent pixel of the art lies over the background.
SDL_Color over(SDL_Color c, SDL_Color under) {
    auto mix = [&](Uint8 a, Uint8 b) {
        return static_cast<Uint8>(std::lround((a * c.a + b * (255 - c.a)) / 255.0));
    };
    return {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b), 255};
}

struct TableLabel {
    std::string name;
    int frame = 0;
    std::string text;
    int size = 0;
    SDL_Color color{};
};

// The button table: name, frame, label, pixel size, #rrggbb, tab-separated; '#' comments.
std::vector<TableLabel> readLabels() {
    std::ifstream in(kAssets / "labels.tsv");
    std::vector<TableLabel> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        TableLabel l;
        std::string frame, size, colour;
        std::getline(fields, l.name, '\t');
        std::getline(fields, frame, '\t');
        std::getline(fields, l.text, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, colour, '\t');
        l.frame = std::stoi(frame);
        l.size = std::stoi(size);
        const unsigned long rgb = std::stoul(colour.substr(1), nullptr, 16);
        l.color = {static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                   static_cast<Uint8>(rgb), 255};
        out.push_back(l);
    }
    return out;
}

class Contrast : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(0), 0);
        ASSERT_EQ(TTF_Init(), 0);
        bold_ = fontFile(true);
        ASSERT_FALSE(bold_.empty());
    }
    void TearDown() override {
        TTF_Quit();
        SDL_Quit();
    }

    // The art of an image frame at one pixel per screen unit, as 32-bit RGBA.
    static SDL_Surface* art(const std::string& name, int frame) {
        std::filesystem::path file =
            kAssets / "images" / (name + "_f" + std::to_string(frame) + ".svg");
        if (!std::filesystem::exists(file)) file = kAssets / "images" / (name + ".svg");
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (loaded == nullptr) return nullptr;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return rgba;
    }
    static SDL_Color at(SDL_Surface* s, int x, int y) {
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return over(SDL_Color{p[0], p[1], p[2], p[3]}, kBackgroundBottom);
    }

    std::string bold_;
};

TEST_F(Contrast, EveryLabelReadsAgainstItsButtonAndTheFocusRingAgainstBoth) {
    const std::vector<TableLabel> labels = readLabels();
    ASSERT_FALSE(labels.empty());
    const double pxPerUnit = 390.0 / 640.0;
    for (const TableLabel& label : labels) {
        const std::string& name = label.name;
        const int frame = label.frame;
        SCOPED_TRACE(name + " frame " + std::to_string(frame) + " \"" + label.text + "\"");
        SDL_Surface* s = art(name, frame);
        ASSERT_NE(s, nullptr);
        TTF_Font* font = TTF_OpenFont(bold_.c_str(), label.size);
        ASSERT_NE(font, nullptr);
        int w = 0;
        int h = 0;
        TTF_SizeUTF8(font, label.text.c_str(), &w, &h);
        TTF_CloseFont(font);
        // The box the label's letters cover, centred on the image: its width, and the height of
        // a capital letter (about 0.73 of the size in DejaVu Sans Bold).
        const int boxH = static_cast<int>(std::lround(label.size * 0.73));
        const int x0 = std::max(0, (s->w - w) / 2);
        const int y0 = std::max(0, (s->h - boxH) / 2);
        const int x1 = std::min(s->w, x0 + w);
        const int y1 = std::min(s->h, y0 + boxH);
        const bool large = label.size * pxPerUnit >= 18.66;
        const double needed = large ? 3.0 : 4.5;
        double worstLabel = 100;
        double worstRing = 100;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const SDL_Color under = at(s, x, y);
                worstLabel = std::min(worstLabel, contrast(label.color, under));
                worstRing = std::min(worstRing, std::max(contrast(kFocusOuter, under),
                                                         contrast(kFocusInner, under)));
            }
        }
        SDL_FreeSurface(s);
        EXPECT_GE(worstLabel, needed) << (large ? "large text" : "text");
        EXPECT_GE(worstRing, 3.0);
    }
    for (SDL_Color background : {kBackgroundTop, kBackgroundBottom})
        EXPECT_GE(contrast(kFocusOuter, background), 3.0);
}

}  // namespace
}  // namespace vantor::sdl
