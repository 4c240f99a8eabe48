#include "training/feedback.hpp"

#include <array>
#include <string>

#include "app/engine.hpp"
#include "app/service_names.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "program/datetime.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"
#include "training/sayings.hpp"

namespace vantor {

namespace {

constexpr const char* kFeedbackText =
    "Just like a real personal trainer,\r\n"
    "the app adjusts the exercise regimen based on \r\n"
    "how taxing you think the number of pushs ups were, \r\n"
    "which you just completed";

// The answers, top to bottom. Too Hard is open at both ends; Just Right and Too Easy include
// their lower edge.
struct Verdict {
    Span y;
    std::string_view image;
    program::Answer answer;
};
constexpr std::array<Verdict, 3> kVerdicts{{
    {Span::open(600, 700), "too_hard", program::Answer::TooHard},
    {Span::lowClosed(700, 800), "just_right", program::Answer::JustRight},
    {Span::lowClosed(800, 900), "too_easy", program::Answer::TooEasy},
}};

// Every outcome button is open at both ends. Done for today has Full Version at 700 to 800 and
// nothing above it; the completion screens move Full Version up to 600 to 700 and put the share
// button in its place.
constexpr std::array<OutcomeButton, 2> kDoneForTodayButtons{{
    {Span::open(700, 800), "full_version", OutcomeAction::OpenStore},
    {Span::open(800, 900), "continue", OutcomeAction::ToRecord},
}};
constexpr std::array<OutcomeButton, 3> kCompletionButtons{{
    {Span::open(600, 700), "full_version", OutcomeAction::OpenStore},
    {Span::open(700, 800), "share_facebook", OutcomeAction::Share},
    {Span::open(800, 900), "continue", OutcomeAction::ToRecord},
}};

constexpr std::array<OutcomeKind, 3> kOutcomes{{
    {.outcome = program::Outcome::DoneForToday,
     .name = "obj_training_control_5",
     .text = "You're done for today!\r\n"
             "Your feedback has been stored to adapt the program\r\n"
             "to your preferences. Remember to take a day of rest\r\n"
             "before your next training day.\r\n"
             "\r\n"
             "To SPEED UP your progress, download our FULL version.",
     .buttons = kDoneForTodayButtons},
    {.outcome = program::Outcome::LevelComplete,
     .name = "obj_training_control_6",
     .text = "Congratulations! \r\n"
             "You've already completed Level ",
     .namesLevel = true,
     .afterLevel = " !\r\n"
                   "To SPEED UP your progress, download our FULL version.",
     .buttons = kCompletionButtons},
    {.outcome = program::Outcome::ProgramComplete,
     .name = "obj_training_control_7",
     .text = "Congratulations! \r\n"
             "You have justed completed our 8 level program.\r\n"
             "To continue training, download our FULL version.",
     .buttons = kCompletionButtons},
}};

constexpr double kTextY = 330;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Message screens

void MessageScreen::addButton(Span y, std::string_view image, std::function<void()> action) {
    buttons_.push_back(
        {.band = Band::across(y), .picture = Picture{.name = image}, .action = std::move(action)});
    setButtonRows(buttons_);
}

void MessageScreen::onDraw(Renderer& r) {
    drawTitleLine(r);
    text(r, Font::Text, 320, kTextY, message());
    drawButtons(r, buttons_);
}

// ---------------------------------------------------------------------------------------------
// Feedback screen

FeedbackScreen::FeedbackScreen(std::string name) : MessageScreen(std::move(name)) {
    for (const Verdict& v : kVerdicts) addButton(v.y, v.image, [this, a = v.answer] { answer(a); });
}

void FeedbackScreen::onCreate() {
    startArming();
    const double now = platform().clock.now();
    logTrainingDay(now);
    // Reminders of earlier training days stay scheduled; each day adds its own.
    const auto lines = sayings();
    const std::string_view saying = lines[platform().random.choose(lines.size())];
    platform().notifier.schedule(program::plusDays(now, kReminderDays), kReminderTitle, saying,
                                 kReminderData);
}

// One access: the day's ordinal N is the count logged so far, so the log keys stay 0 to Day-1.
void FeedbackScreen::logTrainingDay(double now) {
    AppState& s = state();
    IniStore& file = store();
    file.open(save::kFileName);
    const double n = file.readReal(save::kSave1, save::kDay, save::kDayDefault);
    s.daysfollowed = n;
    s.nextworkout = program::plusDays(now, kNextWorkoutDays);
    file.writeReal(save::kSave1, save::kDay, n + 1);
    file.writeReal(save::kSave1, save::kNextworkout, s.nextworkout);
    const std::string key = save::logKey(n);
    file.writeString(save::kDate, key, program::dateText(now));
    file.writeReal(save::kDailytotal, key, s.dailytotal);
    file.close();
}

// The new code goes to the file only: `progress` and `level` keep the day just trained, which
// the level-complete screen names.
void FeedbackScreen::answer(program::Answer verdict) {
    const program::Adaptation next = program::adapt(state().progress, verdict);
    IniStore& file = store();
    file.open(save::kFileName);
    file.writeReal(save::kSave1, save::kProgress, next.code);
    file.close();
    engine().create<OutcomeScreen>(outcomeKind(next.outcome));
    destroySelf();
}

std::string FeedbackScreen::message() const {
    return kFeedbackText;
}

// ---------------------------------------------------------------------------------------------
// Outcome screens

std::span<const OutcomeKind> outcomeKinds() {
    return kOutcomes;
}

const OutcomeKind& outcomeKind(program::Outcome outcome) {
    for (const OutcomeKind& kind : kOutcomes)
        if (kind.outcome == outcome) return kind;
    return kOutcomes[0];
}

OutcomeScreen::OutcomeScreen(const OutcomeKind& kind) : MessageScreen(kind.name), kind_(kind) {
    for (const OutcomeButton& b : kind.buttons)
        addButton(b.y, b.image, [this, a = b.action] { act(a); });
}

void OutcomeScreen::act(OutcomeAction action) {
    switch (action) {
        case OutcomeAction::OpenStore:
            platform().urls.open(UrlKind::Store, build::kStoreUrl);
            break;
        case OutcomeAction::Share:
            engine().create(kShareName);
            break;
        case OutcomeAction::ToRecord:
            engine().switchRoom(Room::Record);
            // Share controllers outlive room switches; a post not yet made is not made. Only
            // the completion screens start any.
            engine().destroyAll(kShareName);
            break;
    }
}

std::string OutcomeScreen::title() const {
    switch (kind_.outcome) {
        case program::Outcome::LevelComplete:
            return "Level Complete";
        case program::Outcome::ProgramComplete:
            return "Program Complete";
        case program::Outcome::DoneForToday:
            break;
    }
    return "Done for Today";
}

void OutcomeScreen::onCreate() {
    startArming();
}

std::string OutcomeScreen::message() const {
    std::string lines(kind_.text);
    if (kind_.namesLevel) lines += numberText(state().level) + std::string(kind_.afterLevel);
    return lines;
}

}  // namespace vantor
