// The renderer drawn into a surface through SDL's software renderer, as screenshots are: every
// asset loads, every font renders, texts are rasterised once, and images land where asked at
// any output scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {
namespace {

const std::filesystem::path kAssets =
    std::filesystem::path(VANTOR_TEST_DATA) / ".." / ".." / "assets";

class SurfaceTest : public ::testing::Test {
  protected:
    // A surface `factor` times the screen's size, drawn in screen units.
    void open(int factor) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth * factor, kScreenHeight * factor,
                                                  32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        target_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(target_, nullptr);
        if (factor != 1) SDL_RenderSetLogicalSize(target_, kScreenWidth, kScreenHeight);
        renderer_ = std::make_unique<SdlRenderer>(
            target_, kAssets, [this](std::string_view l) { logged_.emplace_back(l); });
        renderer_->beginFrame();
    }
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        open(1);
    }
    void TearDown() override {
        renderer_.reset();
        if (target_ != nullptr) SDL_DestroyRenderer(target_);
        if (surface_ != nullptr) SDL_FreeSurface(surface_);
        SDL_Quit();
    }
    void reopen(int factor) {
        renderer_.reset();
        SDL_DestroyRenderer(target_);
        SDL_FreeSurface(surface_);
        open(factor);
    }
    // The colour at a point given in surface pixels.
    SDL_Color pixel(int x, int y) {
        SDL_RenderFlush(target_);
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
        SDL_Color c{};
        SDL_GetRGBA(value, surface_->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    static bool isBackground(SDL_Color c) { return c.r > 0xd8 && c.g > 0xe0 && c.b > 0xe8; }
    static bool isOrange(SDL_Color c) { return c.r > 0xd0 && c.g < 0xa0 && c.b < 0x70; }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::vector<std::string> logged_;
};

TEST_F(SurfaceTest, EveryLabelledAndEveryDrawnImageLoads) {
    std::ifstream labels(kAssets / "labels.tsv");
    std::string line;
    std::size_t labelLines = 0;
    while (std::getline(labels, line)) {
        if (!line.empty() && line[0] != '#') ++labelLines;
    }
    EXPECT_EQ(renderer_->labels().size(), labelLines) << "a line of labels.tsv was not understood";
    for (const auto& [key, label] : renderer_->labels()) {
        EXPECT_TRUE(renderer_->hasImage(key.first, key.second))
            << key.first << " frame " << key.second;
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kAssets / "images")) {
        if (entry.path().extension() != ".svg") continue;
        ++files;
        std::string name = entry.path().stem().string();
        int frame = 0;
        if (name.size() > 3 && name[name.size() - 3] == '_' && name[name.size() - 2] == 'f') {
            frame = name.back() - '0';
            name.resize(name.size() - 3);
        }
        EXPECT_TRUE(renderer_->hasImage(name, frame)) << entry.path();
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(SurfaceTest, EveryFontRendersOnceAndThenComesFromTheCache) {
    ASSERT_TRUE(renderer_->fontsReady());
    for (Font font : {Font::Count, Font::Title, Font::Heading, Font::Text}) {
        const auto before = renderer_->textRasterisations();
        renderer_->text(font, 320, 500, Align::Center, Color::Black, "Vantor 42");
        EXPECT_EQ(renderer_->textRasterisations(), before + 1);
        renderer_->text(font, 320, 500, Align::Center, Color::Black, "Vantor 42");
        renderer_->text(font, 100, 700, Align::Left, Color::Black, "Vantor 42");
        EXPECT_EQ(renderer_->textRasterisations(), before + 1);
        renderer_->text(font, 320, 500, Align::Center, Color::White, "Vantor 42");
        EXPECT_EQ(renderer_->textRasterisations(), before + 2);
    }
    const auto before = renderer_->textRasterisations();
    renderer_->text(Font::Text, 320, 500, Align::Center, Color::Black, "one\r\ntwo");
    EXPECT_EQ(renderer_->textRasterisations(), before + 2);
}

TEST_F(SurfaceTest, TextIsCentredOnItsPointAndLinesGoDown) {
    drawBackground(target_);
    renderer_->text(Font::Heading, 320, 300, Align::Center, Color::Black, "HHHH\r\nHHHH");
    const double skip = renderer_->lineSkip(appTextStyle(Font::Heading, Color::Black));
    const double half = renderer_->textWidth(appTextStyle(Font::Heading, Color::Black), "HHHH") / 2;
    auto inkInRow = [&](int y, int from, int to) {
        for (int x = from; x < to; ++x) {
            if (pixel(x, y).r < 0x60) return true;
        }
        return false;
    };
    EXPECT_TRUE(inkInRow(300, 300, 340));
    EXPECT_TRUE(inkInRow(static_cast<int>(300 + skip), 300, 340));
    EXPECT_FALSE(inkInRow(300, 0, static_cast<int>(320 - half - 2)));
    EXPECT_FALSE(inkInRow(300, static_cast<int>(320 + half + 2), kScreenWidth));
    EXPECT_FALSE(inkInRow(static_cast<int>(300 - skip * 0.7), 0, kScreenWidth));
}

TEST_F(SurfaceTest, TheLongestTextLineFitsTheScreen) {
    // 53 characters, the longest line the screens draw in the text font, capitals included.
    EXPECT_LT(renderer_->textWidth(appTextStyle(Font::Text, Color::Black),
                                   "To SPEED UP your progress, download our FULL version."),
              620);
}

TEST_F(SurfaceTest, ImagesAreCentredAtAnyScale) {
    // training is 520 x 64: from x 60 to 580 and y 605 to 669 when centred on (320, 637).
    for (int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        if (factor != 1) reopen(factor);
        drawBackground(target_);
        renderer_->image("training", 0, 320, 637);
        EXPECT_TRUE(isOrange(pixel(70 * factor, 630 * factor)));
        EXPECT_TRUE(isOrange(pixel(570 * factor, 630 * factor)));
        EXPECT_TRUE(isBackground(pixel(55 * factor, 630 * factor)));
        EXPECT_TRUE(isBackground(pixel(585 * factor, 630 * factor)));
        EXPECT_TRUE(isBackground(pixel(320 * factor, 600 * factor)));
        EXPECT_TRUE(isBackground(pixel(320 * factor, 674 * factor)));
    }
}

TEST_F(SurfaceTest, ResizingRasterisesAgainAtTheNewScale) {
    renderer_->image("training", 0, 320, 637);
    const auto once = renderer_->svgRasterisations();
    renderer_->image("training", 0, 320, 637);
    EXPECT_EQ(renderer_->svgRasterisations(), once);
    const double width = renderer_->textWidth(appTextStyle(Font::Title, Color::Black), "Record");
    SDL_RenderSetLogicalSize(target_, kScreenWidth / 2, kScreenHeight / 2);  // output scale 2
    renderer_->beginFrame();
    EXPECT_FLOAT_EQ(renderer_->scale(), 2.0f);
    renderer_->image("training", 0, 160, 300);
    EXPECT_EQ(renderer_->svgRasterisations(), once + 1);
    EXPECT_NEAR(renderer_->textWidth(appTextStyle(Font::Title, Color::Black), "Record"), width,
                width * 0.03);
}

TEST_F(SurfaceTest, UnknownImagesDrawAPlaceholderLoggedOnce) {
    drawBackground(target_);
    renderer_->image("no_such_image", 0, 320, 500);
    renderer_->image("no_such_image", 0, 320, 500);
    renderer_->image("../labels", 0, 320, 800);
    EXPECT_FALSE(renderer_->hasImage("../labels", 0));
    EXPECT_FALSE(isBackground(pixel(320 - 90, 500)));
    EXPECT_FALSE(isBackground(pixel(320 - 90, 800)));
    EXPECT_EQ(logged_.size(), 2u);
}

}  // namespace
}  // namespace vantor::sdl
