#include "training/overview.hpp"

#include <array>
#include <string>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "program/workout.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"
#include "training/set_cycle.hpp"

namespace vantor {

namespace {

// The exercise row: each column holds the count ("12x") with the small picture just right of it.
struct ExerciseColumn {
    double x;           // centre of the column
    const char* image;  // the exercise's small picture
};
constexpr std::array<ExerciseColumn, 3> kColumns{{
    {107, "pushup_small"},
    {320, "benchpushup_small"},
    {533, "innerchest_small"},
}};
constexpr double kCountOffset = -45;  // count text centre, from the column centre
constexpr double kImageOffset = 35;   // picture centre, from the column centre
constexpr double kRowY = 520;

}  // namespace

// Neither button waits for an arming delay: both act from the overview's first frame.
TrainingOverview::TrainingOverview(std::string name)
    : Screen(std::move(name)),
      startToday_{.band = Band::across(Span::open(700, 800)),
                  .picture = Picture{.name = "start_today"},
                  .acts = Acts::AtOnce,
                  .action = [this] { startToday(); }},
      mainMenu_{.band = Band::across(Span::open(800, 900)),
                .picture = Picture{.name = "main_menu"},
                .acts = Acts::AtOnce,
                .action = [this] { engine().switchRoom(Room::Start); }} {
    setButtons({&startToday_, &mainMenu_});
}

void TrainingOverview::startToday() {
    state().display = state().set1;
    state().set = 1;
    // A backend that needs the person's leave to notify at the end of a rest asks for it now,
    // at the press, never at launch.
    platform().cues.dayStarted();
    destroySelf();
    engine().create<SetScreen>();
}

void TrainingOverview::onCreate() {
    AppState& s = state();
    IniStore& file = store();
    file.open(save::kFileName);
    s.firsttime = file.readReal(save::kSave1, save::kFirsttime, save::kFirsttimeDefault);
    s.progress = file.readReal(save::kSave1, save::kProgress, save::kProgressDefault);
    file.close();
    // What the screen shows for a code the workout table does not hold.
    s.set1 = s.set2 = s.set3 = 2;
    s.level = 1;
    if (s.firsttime == 1) msg = platform().dialogs.askInteger(kFitnessPrompt, kFitnessProposed);
}

// Runs before the draw, so a code placed by the fitness test shows in the same frame's draw.
void TrainingOverview::onUpdate() {
    if (const auto row = program::workoutFor(state().progress)) {
        state().set1 = row->set1;
        state().set2 = row->set2;
        state().set3 = row->set3;
        state().level = row->level;
    }
}

// The heading and the row of counts and pictures under it, in one sentence.
std::vector<Spoken> TrainingOverview::spoken() const {
    const AppState& s = state();
    const std::array<double, 3> counts{s.set1, s.set2, s.set3};
    std::string words = "Set of push-ups for today:";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        words += i == 0 ? " " : ", ";
        words += numberText(counts[i]) + " " + exerciseOfSet(static_cast<double>(i + 1)).kind;
    }
    return {{Band::across(Span::open(400, 560)), std::move(words)}};
}

void TrainingOverview::onDraw(Renderer& r) {
    const AppState& s = state();
    drawTitleLine(r);
    text(r, Font::Heading, 320, 300, "Progress of Level " + numberText(s.level));
    if (const auto shown = program::progressDisplay(s.progress)) {
        r.image("progress_bar_" + std::to_string(shown->bar), 0, 320, 350);
        text(r, Font::Heading, 320, 350, std::string(shown->percent), Align::Center, Color::White);
    }
    text(r, Font::Heading, 320, 430, "Set Of Push Ups For Today");
    const std::array<double, 3> counts{s.set1, s.set2, s.set3};
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        text(r, Font::Heading, kColumns[i].x + kCountOffset, kRowY, numberText(counts[i]) + "x");
        r.image(kColumns[i].image, 0, kColumns[i].x + kImageOffset, kRowY);
    }
    drawButton(r, startToday_);
    drawButton(r, mainMenu_);
}

void TrainingOverview::onDialogAnswer(const DialogAnswer& answer) {
    // Answers of other dialogs, and a cancelled test, leave everything as it was; "Firsttime"
    // stays unwritten, so the next overview asks again.
    if (!msg || answer.id != *msg || !answer.confirmed) return;
    AppState& s = state();
    s.beginningset = answer.value;
    IniStore& file = store();
    file.open(save::kFileName);
    file.writeReal(save::kSave1, save::kFirsttime, 0);
    s.progress = program::placement(s.beginningset);
    file.writeReal(save::kSave1, save::kProgress, s.progress);
    file.close();
}

}  // namespace vantor
