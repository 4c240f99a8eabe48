#include "settings/settings_screens.hpp"

#include <array>
#include <string>
#include <vector>

#include "app/screen.hpp"
#include "app/state.hpp"
#include "program/workout.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// The buttons of the two rows, as x bounds of their bands; every image is centred on its band.
struct Bounds {
    double lo;
    double hi;
    double centre() const { return (lo + hi) / 2; }
};
constexpr std::array<Bounds, 3> kDifficultyX = {{{60, 220}, {240, 400}, {420, 580}}};
constexpr Bounds kDifficultyY = {400, 460};
constexpr std::array<const char*, 3> kDifficultyImages = {"easy", "normal", "hard"};
constexpr std::array<Bounds, 8> kLevelX = {{{60, 120},
                                            {127, 187},
                                            {194, 254},
                                            {261, 321},
                                            {328, 388},
                                            {394, 454},
                                            {460, 520},
                                            {526, 586}}};
constexpr Bounds kLevelY = {570, 630};

// Frame 0 is the selected look, frame 1 the unselected one.
int lookOf(bool selected) {
    return selected ? 0 : 1;
}

void drawFooterButtons(Renderer& r) {
    r.image("main_menu", 0, 320, 850);
    r.image("reset_everything", 0, 320, 750);
}

// The reset confirmation, obj_reset_control. Both buttons restart the app rather than switch
// room, so every screen after it starts from launch and reads the save file afresh.
class ResetConfirmation : public Screen {
  public:
    explicit ResetConfirmation(std::string name = kResetName) : Screen(std::move(name)) {
        setBands({
            {Span::open(700, 800), Span::any(), true,
             [this] {
                 store().deleteFile(save::kFileName);
                 state().nextworkout = platform().clock.now();
                 engine().restart();
             }},
            {Span::open(800, 900), Span::any(), true, [this] { engine().restart(); }},
        });
    }

    // The press that opened the confirmation, and any within its arming delay, only clicks.
    void onCreate() override { startArming(); }

    void onDraw(Renderer& r) override {
        drawTitleLine(r);
        drawFooterButtons(r);
        text(r, Font::Heading, 320, 380, "Are You Sure \r\nYou Want To Reset Everything?");
    }
};

// The settings screen, obj_setting_control. It has no arming delay: its buttons act from the
// first press. The rows act only while `progress` is one of the valid codes, and a press on the
// selected button still writes the code.
class SettingsScreen : public Screen {
  public:
    explicit SettingsScreen(std::string name = kSettingsName) : Screen(std::move(name)) {
        std::vector<TapBand> bands;
        bands.push_back({Span::open(800, 900), Span::any(), false,
                         [this] { engine().switchRoom(Room::Start); }});
        for (std::size_t i = 0; i < kDifficultyX.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            bands.push_back({Span::open(kDifficultyY.lo, kDifficultyY.hi),
                             Span::open(kDifficultyX[i].lo, kDifficultyX[i].hi), false, [this, k] {
                                 setDigit([k](program::CodeDigits& d) { d.difficulty = k; });
                             }});
        }
        for (std::size_t i = 0; i < kLevelX.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            bands.push_back(
                {Span::open(kLevelY.lo, kLevelY.hi), Span::open(kLevelX[i].lo, kLevelX[i].hi),
                 false, [this, k] { setDigit([k](program::CodeDigits& d) { d.level = k; }); }});
        }
        bands.push_back({Span::open(700, 800), Span::any(), false, [this] {
                             engine().create<ResetConfirmation>();
                             destroySelf();
                         }});
        setBands(std::move(bands));
    }

    void onCreate() override {
        IniStore& s = store();
        s.open(save::kFileName);
        state().progress = s.readReal(save::kSave1, save::kProgress, save::kProgressDefault);
        s.close();
    }

    void onDraw(Renderer& r) override {
        drawTitleLine(r);
        drawFooterButtons(r);
        text(r, Font::Heading, 230, 330, "Adjust Difficulty", Align::Left);
        text(r, Font::Heading, 230, 500, "Adjust Level", Align::Left);
        const auto digits = program::digitsOf(state().progress);
        if (!digits) return;
        for (std::size_t i = 0; i < kDifficultyX.size(); ++i)
            r.image(kDifficultyImages[i], lookOf(digits->difficulty == static_cast<int>(i) + 1),
                    kDifficultyX[i].centre(), kDifficultyY.centre());
        for (std::size_t i = 0; i < kLevelX.size(); ++i)
            r.image("level_" + std::to_string(i + 1),
                    lookOf(digits->level == static_cast<int>(i) + 1), kLevelX[i].centre(),
                    kLevelY.centre());
    }

  private:
    // Replaces one digit of the code and writes the result; the day digit is never touched. A
    // value outside the valid codes is not split into digits, so it stays and nothing is written.
    template <class Change>
    void setDigit(Change change) {
        auto digits = program::digitsOf(state().progress);
        if (!digits) return;
        change(*digits);
        state().progress = program::codeOf(*digits);
        IniStore& s = store();
        s.open(save::kFileName);
        s.writeReal(save::kSave1, save::kProgress, state().progress);
        s.close();
    }
};

}  // namespace

void addSettingsScreens(Registry& registry) {
    registry.add<SettingsScreen>(kSettingsName);
    registry.add<ResetConfirmation>(kResetName);
}

}  // namespace vantor
