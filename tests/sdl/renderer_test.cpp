// The renderer drawn into a surface through SDL's software renderer, as screenshots are: every
// asset loads, every font renders, texts are rasterised once and kept within a byte budget,
// images land where asked at any output scale, and no file in an asset's place can stall it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>

#include "app/text_limit.hpp"
#include "platform/sdl/sdl_render_common.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "test_support.hpp"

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
    // A renderer over the same surface with its own assets, fonts or cache budget.
    std::unique_ptr<SdlRenderer> another(const std::filesystem::path& assets, FontFiles fonts,
                                         std::size_t cacheBytes = SdlRenderer::kTextCacheBytes) {
        auto r = std::make_unique<SdlRenderer>(
            target_, assets, [this](std::string_view l) { logged_.emplace_back(l); },
            std::move(fonts), cacheBytes);
        r->beginFrame();
        return r;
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
    // The Training button's burnt orange (red well above green, little blue).
    static bool isOrange(SDL_Color c) { return c.r > 0x90 && c.r > c.g + 0x50 && c.b < 0x50; }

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

// A face has one font, set to each size as it is used: a text drawn after others of another
// size, one by one or rasterised ahead, shows exactly as from a font opened at its size.
TEST_F(SurfaceTest, ATextDrawsAsFromAFontOfItsOwnSizeWhateverSizeCameBefore) {
    const std::vector<Font> fonts = {Font::Count, Font::Title, Font::Heading, Font::Text};
    auto drawn = [&](SdlRenderer& r, Font font) {
        drawBackground(target_);
        r.text(font, 320, 500, Align::Center, Color::Black, "Vantor 42 gy");
        SDL_RenderFlush(target_);
        const auto* pixels = static_cast<const Uint8*>(surface_->pixels);
        return std::vector<Uint8>(pixels, pixels + surface_->pitch * surface_->h);
    };
    std::vector<std::vector<Uint8>> own;
    for (Font font : fonts) {
        auto fresh = another(kAssets, {});
        own.push_back(drawn(*fresh, font));
    }
    auto oneByOne = another(kAssets, {});
    auto ahead = another(kAssets, {});
    DrawList draws;
    for (Font font : fonts) draws.text(font, 320, 500, Align::Center, Color::Black, "Vantor 42 gy");
    ahead->prepare(draws.commands());
    for (std::size_t i = fonts.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(drawn(*oneByOne, fonts[i]) == own[i]) << "drawn one by one";
        EXPECT_TRUE(drawn(*ahead, fonts[i]) == own[i]) << "rasterised ahead";
    }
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

// A card's wrapped text stays within its width: words go whole to the next line, and a word
// wider than the line (a long path in a message) is broken, after a '/' where one fits, never
// inside a character; nothing is lost or added but the spaces the lines were split at.
TEST_F(SurfaceTest, WrappedLinesFitTheirWidthAndALongWordIsBroken) {
    const TextStyle style = appTextStyle(Font::Text, Color::Black);
    const std::string path =
        "/home/someone/a-folder-with-a-rather-long-name/and-another-one-below-it/"
        "vantor-chest-workout-2027-01-04.ini";
    const std::string text = "The backup could not be saved (cannot write " + path +
                             ": there is no folder here). \u00c9t\u00e9 \u00e9t\u00e9";
    const double width = 240;
    const std::vector<std::string> lines = renderer_->wrap(style, text, width);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LE(renderer_->textWidth(style, l), width) << l;
        EXPECT_FALSE(l.empty());
        EXPECT_NE(static_cast<unsigned char>(l[0]) & 0xC0, 0x80) << "a character cut: " << l;
        joined += l;
    }
    std::string unspaced = text;
    std::erase(unspaced, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, unspaced);
    // The path is broken after a '/' where one fits in the line.
    const auto piece = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("/home/someone/") != std::string::npos;
    });
    ASSERT_NE(piece, lines.end());
    EXPECT_EQ(piece->back(), '/') << *piece;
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
    EXPECT_EQ(once, 1u) << "sized from its header, rasterised once at the scale in use";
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

// Images and texts rasterised ahead on several threads draw exactly as those rasterised one by
// one when drawn, each rasterised once; a missing image is still only a placeholder.
TEST_F(SurfaceTest, ImagesRasterisedAheadDrawAsTheyWouldOneByOne) {
    const std::vector<std::pair<std::string_view, int>> images = {
        {"icon", 0},      {"training", 0}, {"full_version", 0}, {"record", 0},
        {"more_apps", 0}, {"settings", 0}, {"facebook", 0},     {"house_banner", 0},
        {"training", 0},  {"no_such", 0},  {"easy", 1}};
    auto drawAll = [&](SdlRenderer& r) {
        drawBackground(target_);
        double y = 120;
        for (const auto& [name, frame] : images) {
            r.image(name, frame, 320, y);
            y += 90;
        }
        SDL_RenderFlush(target_);
        const auto* pixels = static_cast<const Uint8*>(surface_->pixels);
        return std::vector<Uint8>(pixels, pixels + surface_->pitch * surface_->h);
    };
    const std::vector<Uint8> oneByOne = drawAll(*renderer_);
    const auto textsOneByOne = renderer_->textRasterisations();
    auto ahead = another(kAssets, {});
    DrawList draws;
    for (const auto& [name, frame] : images) draws.image(name, frame, 0, 0);
    draws.text(Font::Title, 320, 60, Align::Center, Color::Black, "Vantor Chest Workout\r\nTwo");
    ahead->prepare(draws.commands());
    EXPECT_EQ(ahead->svgRasterisations(), 9u);
    // The labels and the two lines; one by one, the labels and the placeholder's name.
    const auto textsAhead = ahead->textRasterisations();
    EXPECT_EQ(textsAhead, textsOneByOne + 1);
    ahead->text(Font::Title, 320, 60, Align::Center, Color::Black, "Vantor Chest Workout\r\nTwo");
    const std::vector<Uint8> prepared = drawAll(*ahead);
    EXPECT_EQ(ahead->svgRasterisations(), 9u) << "an image was rasterised again when drawn";
    EXPECT_EQ(ahead->textRasterisations(), textsAhead + 1) << "only the placeholder's name is new";
    EXPECT_TRUE(prepared == oneByOne) << "images rasterised ahead look different";
}

// The least recently drawn texts give way once the cache's bytes are spent; what was drawn
// lately stays rasterised.
TEST_F(SurfaceTest, TextCacheStaysWithinItsBytesLeastRecentlyDrawnFirst) {
    constexpr std::size_t kBudget = 1u << 20;
    auto r = another(kAssets, {}, kBudget);
    auto draw = [&](int i) {
        r->text(Font::Heading, 320, 500, Align::Center, Color::Black,
                "Row " + std::to_string(i) + " of a long page of texts");
    };
    draw(0);
    const std::size_t one = r->textCacheBytes();
    ASSERT_GT(one, 0u);
    const int fit = static_cast<int>(kBudget / one);
    ASSERT_GT(fit, 4) << "the budget should hold a few texts";
    for (int i = 1; i < fit * 3; ++i) {
        draw(i);
        draw(0);  // kept in use all along
        EXPECT_LE(r->textCacheBytes(), kBudget);
    }
    const auto before = r->textRasterisations();
    draw(0);
    draw(fit * 3 - 1);
    EXPECT_EQ(r->textRasterisations(), before) << "recently drawn texts were dropped";
    draw(1);
    EXPECT_EQ(r->textRasterisations(), before + 1) << "an old text was kept past the budget";
    EXPECT_LT(r->textCacheCount(), static_cast<std::size_t>(fit + 1));
}

// A line no window could show whole is rasterised only as far as two screen widths, whatever
// its font; with the text limit before it, a megabyte text costs what any long line does.
TEST_F(SurfaceTest, AHugeLineIsRasterisedBounded) {
    const std::string huge(1 << 20, 'W');
    for (Font font : {Font::Text, Font::Count}) {
        auto r = another(kAssets, {});
        r->text(font, 320, 500, Align::Left, Color::Black, huge);
        r->styledText(appTextStyle(font, Color::White), 20, 700, Align::Left, huge);
        EXPECT_EQ(r->textRasterisations(), 2u);
        const double lineHeight = r->lineSkip(appTextStyle(font, Color::Black)) * 1.5;
        EXPECT_LT(r->textCacheBytes(),
                  static_cast<std::size_t>(2 * 2 * kScreenWidth * lineHeight * 4 + 2 * 4096));
    }
}

// FIFOs in place of labels.tsv, an image and both fonts: nothing waits for a writer that never
// comes. Each is refused and logged, the image drawn as a placeholder, its texts skipped.
TEST_F(SurfaceTest, AFifoInPlaceOfAnAssetOrFontDoesNotStall) {
    const auto dir = test::freshDir("sdl-fifo");
    std::filesystem::create_directories(dir / "images");
    std::filesystem::copy_file(kAssets / "images" / "done.svg", dir / "images" / "done.svg");
    const std::vector<std::filesystem::path> fifos = {
        dir / "labels.tsv", dir / "images" / "training.svg", dir / "regular.ttf", dir / "bold.ttf"};
    for (const auto& f : fifos) ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0) << f;

    // Should anything open a FIFO and wait, this comes along as a writer after a while and
    // leaves at once, which lets the reader go on; the test then fails instead of hanging.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool rescued = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) {
            rescued = true;
            for (const auto& f : fifos) {
                const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
        }
    });
    {
        auto r = another(dir, FontFiles{dir / "regular.ttf", dir / "bold.ttf"});
        drawBackground(target_);
        r->image("training", 0, 320, 637);
        r->image("done", 0, 320, 850);
        r->text(Font::Title, 320, 80, Align::Center, Color::Black, "Vantor Chest Workout");
        EXPECT_FALSE(r->hasImage("training", 0));
        EXPECT_TRUE(r->hasImage("done", 0));
        EXPECT_FALSE(r->fontsReady());
        EXPECT_EQ(r->textRasterisations(), 0u);
        EXPECT_FALSE(isBackground(pixel(320 - 90, 637)));  // the placeholder
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    EXPECT_FALSE(rescued) << "a FIFO was opened and waited on";
    auto mentions = [&](std::string_view what) {
        return std::count_if(logged_.begin(), logged_.end(), [&](const std::string& l) {
            return l.find(what) != std::string::npos;
        });
    };
    EXPECT_EQ(mentions("labels.tsv"), 1);
    EXPECT_EQ(mentions("image training"), 1);
    EXPECT_EQ(mentions("regular.ttf"), 1);
    EXPECT_EQ(mentions("bold.ttf"), 1);
    std::filesystem::remove_all(dir);
}

// Columns: an SVG's text, the size it gives itself (0 x 0: it does not say, or in a unit
// nanosvg alone knows).
struct SvgSizeCase {
    const char* name;
    const char* svg;
    double w, h;
};

void PrintTo(const SvgSizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SvgHeader : public ::testing::TestWithParam<SvgSizeCase> {};

TEST_P(SvgHeader, GivesTheSizeNanosvgWould) {
    const SvgSizeCase& c = GetParam();
    const std::optional<SvgSize> size = svgSize(c.svg);
    if (c.w == 0) {
        EXPECT_FALSE(size.has_value());
        return;
    }
    ASSERT_TRUE(size.has_value());
    EXPECT_DOUBLE_EQ(size->w, c.w);
    EXPECT_DOUBLE_EQ(size->h, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, SvgHeader,
    ::testing::Values(
        SvgSizeCase{
            "ours",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="64" viewBox="0 0 520 64"><rect/></svg>)",
            520, 64},
        SvgSizeCase{"px_and_quotes",
                    "<?xml version='1.0'?>\n<svg\n  height='30.5px' width = '12px'>", 12, 30.5},
        SvgSizeCase{"viewbox_only", R"(<svg viewBox="10,20 300 150.5">)", 300, 150.5},
        SvgSizeCase{"width_and_viewbox", R"(<svg width="40" viewBox="0 0 300 150">)", 40, 150},
        SvgSizeCase{"stroke_width_is_not_width", R"(<svg stroke-width="3" viewBox="0 0 8 9">)", 8,
                    9},
        SvgSizeCase{"svg_inside_a_comment_name",
                    R"(<svgx width="1" height="1"/><svg width="5" height="6">)", 5, 6},
        SvgSizeCase{"other_unit", R"(<svg width="10mm" height="10mm" viewBox="0 0 5 5">)", 0, 0},
        SvgSizeCase{"percent", R"(<svg width="100%" height="100%">)", 0, 0},
        SvgSizeCase{"nothing_said", R"(<svg xmlns="http://www.w3.org/2000/svg">)", 0, 0},
        SvgSizeCase{"bad_viewbox", R"(<svg viewBox="0 0 -5 5">)", 0, 0},
        SvgSizeCase{"not_svg", "<html><body/></html>", 0, 0},
        SvgSizeCase{"unclosed_tag", R"(<svg width="5" height="6")", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys that differ in one part only land apart, the part being the face, the size, the colour
// or the text. tests/sdl32 runs the same check built for a 32-bit target.
TEST(TextKeyHash, EveryPartOfTheKeyCounts) {
    const std::vector<TextKey> keys = {{false, 20, 0x000000ff, "Record"},
                                       {true, 20, 0x000000ff, "Record"},
                                       {false, 21, 0x000000ff, "Record"},
                                       {false, 20, 0xffffffff, "Record"},
                                       {false, 20, 0x000000ff, "record"},
                                       {false, 1 << 20, 0x000000ff, "Record"},
                                       {false, 20 + (1 << 30), 0x000000ff, "Record"}};
    std::unordered_set<std::size_t> hashes;
    for (const TextKey& k : keys) hashes.insert(TextKeyHash()(k));
    EXPECT_EQ(hashes.size(), keys.size());
    EXPECT_EQ(TextKeyHash()(keys[0]), TextKeyHash()(TextKey{false, 20, 0x000000ff, "Record"}));
}

// A rasteriser that throws (out of memory, say) for one image, on a preparing thread or on the
// drawing one: that image is drawn as the placeholder and logged once; the others come, and
// nothing ends or hangs.
TEST_F(SurfaceTest, AnImageWhoseRasterisingThrowsIsDrawnMissing) {
    const std::string failing = test::readFile(kAssets / "images" / "record.svg");
    ASSERT_FALSE(failing.empty());
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "drawn alone" : "prepared with others");
        logged_.clear();
        auto r = another(kAssets, {});
        r->setRasteriser([&failing](const std::string& source, int w, int h) -> SDL_Surface* {
            if (source == failing) throw std::runtime_error("no memory for record");
            return render::rasteriseSvg(source, w, h);
        });
        DrawList draws;
        draws.image("record", 0, 320, 500);
        if (!alone) {
            for (const char* other : {"training", "settings", "more_apps"}) {
                draws.image(other, 0, 320, 200);
            }
        }
        r->prepare(draws.commands());
        drawBackground(target_);
        r->image("record", 0, 320, 500);
        EXPECT_FALSE(r->hasImage("record", 0));
        if (!alone) {
            EXPECT_TRUE(r->hasImage("training", 0));
        }
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_NE(logged_[0].find("record"), std::string::npos) << logged_[0];
        EXPECT_NE(logged_[0].find("no memory for record"), std::string::npos) << logged_[0];
        // The placeholder's pale pink inside, beside its name.
        const SDL_Color inside = pixel(320 + 85, 500);
        EXPECT_TRUE(inside.r > 0xf0 && inside.g < 0xec) << int(inside.r) << " " << int(inside.g);
    }
}

}  // namespace
}  // namespace vantor::sdl
