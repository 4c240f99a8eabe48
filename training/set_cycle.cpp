#include "training/set_cycle.hpp"

#include <array>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "program/workout.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"
#include "training/feedback.hpp"
#include "training/tutorials.hpp"

namespace vantor {

namespace {

// The large picture of each set's exercise, by `set` (1 to 3).
constexpr std::array<const char*, 3> kLargeImages{"pushup_large", "benchpushup_large",
                                                  "innerchest_large"};

// `set` as an index into the per-set tables; `set` only ever holds 1 to 3.
std::size_t setIndex(double set) {
    return set >= 3 ? 2 : set >= 2 ? 1 : 0;
}

constexpr std::array<ExerciseWords, 3> kExercises{{
    {"regular push-ups", "regular"},
    {"push-ups with the feet on a bench", "with the feet on a bench"},
    {"inner-chest push-ups", "inner-chest"},
}};

constexpr int kTickTimer = 0;
constexpr int kTickFrames = 30;
constexpr int kRestArmingTimer = 1;  // timer 0 drives the countdown
// The last seconds of a rest that each get a tick cue.
constexpr double kEndingSeconds = 3;

}  // namespace

const ExerciseWords& exerciseOfSet(double set) {
    return kExercises[setIndex(set)];
}

// ---------------------------------------------------------------------------------------------
// Set screen

// Both buttons wait for the arming delay. This screen's arming flag goes by the name `Done`; the
// Screen base holds it as `con`.
SetScreen::SetScreen(std::string name)
    : Screen(std::move(name)),
      done_{.band = Band::across(Span::open(800, 900)),
            .picture = Picture{.name = "done"},
            .action = [this] { finishSet(); }},
      tutorial_{.band = Band::across(Span::open(700, 800)),
                .picture = Picture{.name = "tutorial"},
                .action = [this] { openTutorial(); }} {
    setButtons({&done_, &tutorial_});
}

void SetScreen::onCreate() {
    startArming();
    checked = 0;
    AppState& s = state();
    s.dailytotal = s.set1 + s.set2 + s.set3;
}

void SetScreen::finishSet() {
    AppState& s = state();
    if (s.set == 1 && checked == 0) {
        s.display = s.set2;
        s.set = 2;
        checked = 1;
        engine().create<RestScreen>();
        addToTotal(s.set1);
    }
    if (s.set == 2 && checked == 0) {
        s.display = s.set3;
        s.set = 3;
        checked = 1;
        engine().create<RestScreen>();
        addToTotal(s.set2);
    }
    if (s.set == 3 && checked == 0) {
        // The feedback screen logs the training day as it is created, so the log is stored
        // before the third set reaches "Total".
        engine().create<FeedbackScreen>();
        addToTotal(s.set3);
    }
    destroySelf();
}

void SetScreen::openTutorial() {
    engine().create<Tutorial>(tutorialForSet(setIndex(state().set)));
    destroySelf();
}

void SetScreen::addToTotal(double repetitions) {
    IniStore& file = store();
    file.open(save::kFileName);
    state().total = file.readReal(save::kSave1, save::kTotal, save::kTotalDefault);
    file.writeReal(save::kSave1, save::kTotal, state().total + repetitions);
    file.close();
}

// The words, the count and the picture, from the title line down to the Tutorial button.
std::vector<Spoken> SetScreen::spoken() const {
    const AppState& s = state();
    std::string words = "Set " + numberText(static_cast<double>(setIndex(s.set) + 1)) +
                        " of 3: " + exerciseOfSet(s.set).name + ". Please Complete " +
                        numberText(s.display);
    return {{Band::across(Span::open(kTitleY - 60, 700)), std::move(words)}};
}

void SetScreen::onDraw(Renderer& r) {
    text(r, Font::Title, kTitleX, kTitleY, "Please Complete");
    text(r, Font::Count, 320, 330, numberText(state().display));
    r.image(kLargeImages[setIndex(state().set)], 0, 320, 530);
    drawButton(r, tutorial_);
    drawButton(r, done_);
}

// ---------------------------------------------------------------------------------------------
// Rest screen

RestScreen::RestScreen(std::string name)
    : Screen(std::move(name)),
      continue_{.band = Band::across(Span::open(800, 900)),
                .picture = Picture{.name = "continue"},
                .action = [this] { endRest(); }} {
    setButtons({&continue_});
}

void RestScreen::endRest() {
    destroySelf();
    engine().create<SetScreen>();
}

void RestScreen::onCreate() {
    timer = program::restSecondsOrFallback(state().progress);
    setTimer(kTickTimer, kTickFrames);
    startArming(kRestArmingTimer);
}

// A Continue press that ends the rest in the frame of the last tick comes first (presses are
// dispatched before timers) and destroys this screen, so the tick never runs: one set screen,
// and no chime. The cues come from the ticks alone, so Continue silences the rest's end.
void RestScreen::onScreenTimer(int t) {
    if (t != kTickTimer) return;
    timer -= 1;
    const int nextSet = static_cast<int>(state().set);
    if (timer <= 0) {
        platform().cues.rest({.kind = RestCue::Kind::Over, .secondsLeft = 0, .nextSet = nextSet});
        endRest();
    } else if (timer <= kEndingSeconds) {
        platform().cues.rest({.kind = RestCue::Kind::Ending,
                              .secondsLeft = static_cast<int>(timer),
                              .nextSet = nextSet});
    }
    setTimer(kTickTimer, kTickFrames);  // no effect once destroyed
}

void RestScreen::onDraw(Renderer& r) {
    text(r, Font::Heading, 320, 300, "Now Rest For");
    text(r, Font::Count, 320, 430, numberText(timer));
    text(r, Font::Heading, 320, 560, "Seconds");
    drawButton(r, continue_);
    r.upcoming(kLargeImages[setIndex(state().set)], 0);  // the set that follows
}

}  // namespace vantor
