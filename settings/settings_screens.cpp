#include "settings/settings_screens.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/screen.hpp"
#include "app/state.hpp"
#include "program/workout.hpp"
#include "save/history_state.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace vantor {

namespace {

// A row of digit buttons; the difficulty row and the level row share this design. Button k
// (from 1) sets the row's digit of the code to k. Its image is centred on its band: frame 0, the
// selected look, when the code's digit is k, frame 1 otherwise.
struct DigitRow {
    Span y;
    std::span<const Span> x;  // one per button, digit 1 first
    std::span<const std::string_view> images;
    // What a screen reader calls each button: its row's group and its value ("Level 3"); the
    // picture's label alone ("3") says too little.
    std::span<const std::string_view> names;
    int program::CodeDigits::*digit;
};

constexpr std::array<Span, 3> kDifficultyX{
    {Span::open(60, 220), Span::open(240, 400), Span::open(420, 580)}};
constexpr std::array<std::string_view, 3> kDifficultyImages{"easy", "normal", "hard"};
constexpr std::array<std::string_view, 3> kDifficultyNames{"Difficulty: Easy", "Difficulty: Normal",
                                                           "Difficulty: Hard"};
constexpr std::array<Span, 8> kLevelX{
    {Span::open(60, 120), Span::open(127, 187), Span::open(194, 254), Span::open(261, 321),
     Span::open(328, 388), Span::open(394, 454), Span::open(460, 520), Span::open(526, 586)}};
constexpr std::array<std::string_view, 8> kLevelImages{"level_1", "level_2", "level_3", "level_4",
                                                       "level_5", "level_6", "level_7", "level_8"};
constexpr std::array<std::string_view, 8> kLevelNames{"Level 1", "Level 2", "Level 3", "Level 4",
                                                      "Level 5", "Level 6", "Level 7", "Level 8"};

// Difficulty first, then level: the order they are tested and drawn in.
constexpr std::array<DigitRow, 2> kDigitRows{{
    {Span::open(400, 460), kDifficultyX, kDifficultyImages, kDifficultyNames,
     &program::CodeDigits::difficulty},
    {Span::open(570, 630), kLevelX, kLevelImages, kLevelNames, &program::CodeDigits::level},
}};

int lookOf(bool selected) {
    return selected ? 0 : 1;
}

// The two buttons the settings screen and the reset confirmation share: the same images in the
// same places, Main Menu drawn first. What they do, whether they wait for the arming delay and
// the order presses test them in differ.
struct Footer {
    Button mainMenu;
    Button reset;  // Reset Everything

    void draw(Renderer& r) const {
        drawButton(r, mainMenu);
        drawButton(r, reset);
    }
};

struct FooterActions {
    Acts acts;
    std::function<void()> mainMenu;
    std::function<void()> reset;
};

Footer footer(FooterActions a) {
    return {.mainMenu = {.band = Band::across(Span::open(800, 900)),
                         .picture = Picture{.name = "main_menu"},
                         .acts = a.acts,
                         .action = std::move(a.mainMenu)},
            .reset = {.band = Band::across(Span::open(700, 800)),
                      .picture = Picture{.name = "reset_everything"},
                      .acts = a.acts,
                      .action = std::move(a.reset)}};
}

// The reset confirmation, obj_reset_control. Both buttons restart the app rather than switch
// room, so every screen after it starts from launch and reads the save file afresh. The file
// Reset Everything deletes is kept aside first as a copy (save/kept_copies.hpp), for the person
// to restore or delete for good from the data dialog. The press
// that opened the confirmation, and any within its arming delay, only clicks.
class ResetConfirmation : public Screen {
  public:
    explicit ResetConfirmation(std::string name = kResetName)
        : Screen(std::move(name)),
          footer_(footer({.acts = Acts::OnceArmed,
                          .mainMenu = [this] { engine().restart(); },
                          .reset =
                              [this] {
                                  const double now = platform().clock.now();
                                  store().deleteKeepingCopy(save::kFileName,
                                                            save::KeptKind::BeforeReset,
                                                            save::keptStampAt(now));
                                  // A history started over: the sync takes it to every
                                  // device rather than merging the old one back in.
                                  save::beginGeneration(store().folder(), now, {});
                                  state().nextworkout = now;
                                  engine().restart();
                              }})) {
        setButtons({&footer_.reset, &footer_.mainMenu});
    }

    std::string title() const override { return "Reset Everything"; }
    void onCreate() override { startArming(); }

    void onDraw(Renderer& r) override {
        drawTitleLine(r);
        footer_.draw(r);
        text(r, Font::Heading, 320, 380, "Are You Sure \r\nYou Want To Reset Everything?");
    }

  private:
    Footer footer_;
};

// The settings screen, obj_setting_control. It has no arming delay: its buttons act from the
// first press. The digit rows exist only while `progress` is one of the valid codes, and a
// press on the selected button still writes the code.
class SettingsScreen : public Screen {
  public:
    explicit SettingsScreen(std::string name = kSettingsName)
        : Screen(std::move(name)),
          footer_(footer({.acts = Acts::AtOnce,
                          .mainMenu = [this] { engine().switchRoom(Room::Start); },
                          .reset =
                              [this] {
                                  engine().create<ResetConfirmation>();
                                  destroySelf();
                              }})) {}

    std::string title() const override { return "Settings"; }

    void onCreate() override {
        IniStore& s = store();
        s.open(save::kFileName);
        state().progress = s.readReal(save::kSave1, save::kProgress, save::kProgressDefault);
        s.close();
        showCode();
    }

    void onDraw(Renderer& r) override {
        drawTitleLine(r);
        footer_.draw(r);
        text(r, Font::Heading, 230, 330, "Adjust Difficulty", Align::Left);
        text(r, Font::Heading, 230, 500, "Adjust Level", Align::Left);
        drawButtons(r, digitButtons_);
    }

  private:
    // Builds the digit rows for the code in `progress`, its digits selected; each button holds
    // the code it writes. A code outside the valid ones is not split into digits: then neither
    // row is drawn nor acts.
    void showCode() {
        digitButtons_.clear();
        if (const auto digits = program::digitsOf(state().progress)) {
            for (const DigitRow& row : kDigitRows) {
                for (std::size_t i = 0; i < row.x.size(); ++i) {
                    const int k = static_cast<int>(i) + 1;
                    // The day digit is never touched.
                    program::CodeDigits changed = *digits;
                    changed.*row.digit = k;
                    digitButtons_.push_back(
                        {.band = {.y = row.y, .x = row.x[i]},
                         .picture = Picture{.name = row.images[i],
                                            .frame = lookOf((*digits).*row.digit == k)},
                         .acts = Acts::AtOnce,
                         .action = [this, code = program::codeOf(changed)] { choose(code); },
                         .name = row.names[i]});
                }
            }
        }
        // Main Menu, the difficulty row, the level row, Reset Everything.
        std::vector<const Button*> buttons{&footer_.mainMenu};
        for (const Button& b : digitButtons_) buttons.push_back(&b);
        buttons.push_back(&footer_.reset);
        setButtons(std::move(buttons));
    }

    // Stores the code, in `progress` and in the file, also when it is the code already held.
    void choose(double code) {
        state().progress = code;
        IniStore& s = store();
        s.open(save::kFileName);
        s.writeReal(save::kSave1, save::kProgress, code);
        s.close();
        showCode();
    }

    Footer footer_;
    std::vector<Button> digitButtons_;
};

}  // namespace

void addSettingsScreens(Registry& registry) {
    registry.add<SettingsScreen>(kSettingsName);
    registry.add<ResetConfirmation>(kResetName);
}

}  // namespace vantor
