// The progress view in the window, run headless: opened by its key and by its button beside the
// screen (in the strip below the banner, or in the margin of a wide window), what it says as
// parts (the core's figures word for word, every week and bar), its pages by keys and buttons,
// its scrolling, and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/local_clock.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_progress.hpp"
#include "program/datetime.hpp"
#include "progress/progress_source.hpp"
#include "progress/progress_words.hpp"
#include "save/save_file.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

using Kind = OverlayPart::Kind;

// A training day every other day for the 300 days up to today, and one day without a date.
std::string history() {
    const double today = std::floor(localNow()) + 8.0 / 24;
    std::string dates = "[Date]\n0=\"None\"\n", counts = "[Dailytotal]\n0=40\n";
    double total = 40;
    for (int i = 0; i <= 150; ++i) {
        const std::string key = std::to_string(i + 1);
        dates += key + "=\"" + program::dateText(today - 300 + 2 * i) + "\"\n";
        counts += key + "=" + std::to_string(20 + (i % 40) * 3) + "\n";
        total += 20 + (i % 40) * 3;
    }
    return "[save1]\nFirsttime=0\nProgress=322\nTotal=" + numberText(total) +
           "\nDay=152\nNextworkout=" + numberText(today + 1) + "\n" + dates + counts;
}

class ProgressOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::freshDir("sdl-progress");
        std::filesystem::create_directories(dir_ / "data");
        test::writeFile(dir_ / "data" / "savedata.ini", history());
        SdlOptions options;
        options.dataDir = dir_ / "data";
        backend_.emplace(std::move(options));
        ASSERT_TRUE(backend_->start());
        store_.emplace(dir_ / "data");
        // As the window wires it (desktop/window.cpp).
        backend_->sideButtons().add(
            {std::string(progress::kTitle), ProgressOverlay::kKey, [this] {
                 ++opened_;
                 backend_->overlays().open(
                     std::make_unique<ProgressOverlay>([this]() -> const progress::ProgressView& {
                         return source_.view(*store_, localNow());
                     }));
             }});
    }
    void TearDown() override { backend_.reset(); }

    void pump() {
        InputEvents events;
        backend_->pollInputs(events);
        backend_->beginFrame();
        backend_->endFrame(true);
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(backend_->window());
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        pump();
    }
    void mouse(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(backend_->window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        pump();
    }
    ProgressOverlay* overlay() {
        return dynamic_cast<ProgressOverlay*>(backend_->overlays().front());
    }
    std::vector<std::string> named(Kind kind) {
        std::vector<std::string> out;
        for (const OverlayPart& p : overlay()->parts())
            if (p.kind == kind) out.push_back(p.name);
        return out;
    }
    const OverlayPart* part(std::string_view key) {
        parts_ = overlay()->parts();
        for (const OverlayPart& p : parts_)
            if (p.key() == key) return &p;
        return nullptr;
    }

    std::filesystem::path dir_;
    std::optional<SdlBackend> backend_;
    std::optional<IniStore> store_;
    progress::ProgressSource source_;
    std::vector<OverlayPart> parts_;
    int opened_ = 0;
};

TEST_F(ProgressOverlayTest, SaysTheCoresWordsAndTurnsItsPagesByKeys) {
    key(SDLK_F3);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->title(), "Your progress");

    // Every figure as the core words it, and each line of where the person stands.
    const progress::ProgressView& view = source_.view(*store_, localNow());
    const std::vector<std::string> texts = named(Kind::Text);
    for (const progress::Figure& f : progress::figureWords(view))
        EXPECT_EQ(std::count(texts.begin(), texts.end(), f.label + ": " + f.value), 1) << f.label;
    for (const std::string& line : progress::standingWords(view.standing))
        EXPECT_EQ(std::count(texts.begin(), texts.end(), line), 1) << line;
    // A week of the calendar per column, a text per bar of the chart, the day without a date.
    const auto starting = [&](std::string_view start) {
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(starting("Week of "),
              progress::kCalendarWeeks + static_cast<std::ptrdiff_t>(view.chart.bars.size()));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Training day 1: 40 push-ups, no date"), 1);
    EXPECT_EQ(named(Kind::Heading),
              (std::vector<std::string>{"Figures", "Where you stand", "Calendar",
                                        "Push-ups over time", "Training days without a date"}));
    EXPECT_EQ(named(Kind::Button),
              (std::vector<std::string>{"Close", "Earlier weeks", "Later weeks"}));

    // Page Up goes back a page, Page Down forward; the first and last pages stop them.
    ASSERT_EQ(view.calendarPages, 3);
    EXPECT_FALSE(part(ProgressOverlay::kLater)->acts);
    for (int i = 0; i < 4; ++i) key(SDLK_PAGEUP);
    EXPECT_EQ(overlay()->calendarPage(), 2);
    EXPECT_FALSE(part(ProgressOverlay::kEarlier)->acts);
    key(SDLK_PAGEDOWN);
    EXPECT_EQ(overlay()->calendarPage(), 1);

    // Tab from Close to Earlier weeks, which Enter presses; the card scrolls to what it focuses.
    EXPECT_EQ(overlay()->focused(), ProgressOverlay::kClose);
    key(SDLK_TAB);
    EXPECT_EQ(overlay()->focused(), ProgressOverlay::kEarlier);
    key(SDLK_RETURN);
    EXPECT_EQ(overlay()->calendarPage(), 2);
    const OverlayPart* earlier = part(ProgressOverlay::kEarlier);
    EXPECT_GE(earlier->box.y, 100);
    EXPECT_LE(earlier->box.y + earlier->box.h, 1104);

    // The card scrolls to its end and back; what it shows moves, what it holds stays.
    const std::vector<std::string> held = named(Kind::Text);
    key(SDLK_END);
    ASSERT_GT(overlay()->mostScroll(), 0);
    EXPECT_EQ(overlay()->scrolled(), overlay()->mostScroll());
    EXPECT_EQ(named(Kind::Text), held);
    key(SDLK_HOME);
    EXPECT_EQ(overlay()->scrolled(), 0);

    // Escape closes it, F3 opens it again and closes it too; the model was made once.
    key(SDLK_ESCAPE);
    EXPECT_FALSE(backend_->overlays().isOpen());
    key(SDLK_F3);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->calendarPage(), 0);  // a new view starts at today's weeks
    key(SDLK_F3);
    EXPECT_FALSE(backend_->overlays().isOpen());
    EXPECT_EQ(opened_, 2);
    EXPECT_EQ(source_.computed(), 1u);
}

TEST_F(ProgressOverlayTest, ItsButtonStandsBelowTheBannerOrInTheMarginOfAWideWindow) {
    // The usual portrait window: across the screen, below the banner's band, and a press there
    // opens the view (a finger, in screen units).
    SDL_SetWindowSize(backend_->window(), 450, 800);
    pump();
    SideButtons& side = backend_->sideButtons();
    ASSERT_FALSE(side.inMargin());
    const Box strip = side.boxes().at(0);
    EXPECT_GE(strip.y, 1030);  // the banner ends at 1030
    EXPECT_LE(strip.y + strip.h, kScreenHeight);
    EXPECT_GE(strip.x, 0);
    EXPECT_LE(strip.x + strip.w, kScreenWidth);
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = SDL_GetWindowID(backend_->window());
    e.tfinger.x = static_cast<float>(strip.cx() / kScreenWidth);
    e.tfinger.y = static_cast<float>(strip.cy() / kScreenHeight);
    SDL_PushEvent(&e);
    pump();
    ASSERT_NE(overlay(), nullptr);
    // While the view shows, a press on the button is the view's (it opens nothing more).
    SDL_PushEvent(&e);
    pump();
    EXPECT_EQ(backend_->overlays().size(), 1u);
    key(SDLK_ESCAPE);

    // A wide window: the margin at the screen's right holds it; a click there opens the view.
    SDL_SetWindowSize(backend_->window(), 1200, 800);
    pump();
    ASSERT_TRUE(side.inMargin());
    const Box inMargin = side.boxes().at(0);
    EXPECT_GT(inMargin.x, kScreenWidth);
    float scale = 1, scaleY = 1;
    SDL_RenderGetScale(backend_->sdlRenderer(), &scale, &scaleY);
    // From screen units to the window's pixels, as the letterbox places the screen.
    const double left = (1200 / scale - kScreenWidth) / 2;
    mouse(static_cast<int>((left + inMargin.cx()) * scale),
          static_cast<int>(inMargin.cy() * scale));
    EXPECT_NE(overlay(), nullptr);
    EXPECT_EQ(opened_, 2);
}

}  // namespace
}  // namespace vantor::sdl
