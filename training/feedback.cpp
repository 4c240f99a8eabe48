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

constexpr std::array<OutcomeKind, 3> kOutcomes{{
    {program::Outcome::DoneForToday, "obj_training_control_5",
     "You're done for today!\r\n"
     "Your feedback has been stored to adapt the program\r\n"
     "to your preferences. Remember to take a day of rest\r\n"
     "before your next training day.\r\n"
     "\r\n"
     "To SPEED UP your progress, download our FULL version.",
     false, "", false},
    {program::Outcome::LevelComplete, "obj_training_control_6",
     "Congratulations! \r\n"
     "You've already completed Level ",
     true,
     " !\r\n"
     "To SPEED UP your progress, download our FULL version.",
     true},
    {program::Outcome::ProgramComplete, "obj_training_control_7",
     "Congratulations! \r\n"
     "You have justed completed our 8 level program.\r\n"
     "To continue training, download our FULL version.",
     false, "", true},
}};

constexpr double kTextY = 330;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Feedback screen

// Too Hard is open at both ends; Just Right and Too Easy include their lower edge.
FeedbackScreen::FeedbackScreen(std::string name) : Screen(std::move(name)) {
    auto verdict = [this](program::Answer a) { return [this, a] { answer(a); }; };
    setBands({
        {Span::open(600, 700), Span::any(), true, verdict(program::Answer::TooHard)},
        {Span::lowClosed(700, 800), Span::any(), true, verdict(program::Answer::JustRight)},
        {Span::lowClosed(800, 900), Span::any(), true, verdict(program::Answer::TooEasy)},
    });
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

void FeedbackScreen::onDraw(Renderer& r) {
    drawTitleLine(r);
    text(r, Font::Text, 320, kTextY, kFeedbackText);
    r.image("too_hard", 0, 320, 650);
    r.image("just_right", 0, 320, 750);
    r.image("too_easy", 0, 320, 850);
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

// Every band is open at both ends and waits for the arming delay.
OutcomeScreen::OutcomeScreen(const OutcomeKind& kind) : Screen(kind.name), kind_(kind) {
    auto openStore = [this] { platform().urls.open(UrlKind::Store, build::kStoreUrl); };
    auto share = [this] { engine().create(kShareName); };
    auto proceed = [this] {
        engine().switchRoom(Room::Record);
        // Share controllers outlive room switches; a post not yet made is not made.
        if (kind_.completion) engine().destroyAll(kShareName);
    };
    if (kind.completion) {
        setBands({
            {Span::open(600, 700), Span::any(), true, openStore},
            {Span::open(700, 800), Span::any(), true, share},
            {Span::open(800, 900), Span::any(), true, proceed},
        });
    } else {
        setBands({
            {Span::open(700, 800), Span::any(), true, openStore},
            {Span::open(800, 900), Span::any(), true, proceed},
        });
    }
}

void OutcomeScreen::onCreate() {
    startArming();
}

void OutcomeScreen::onDraw(Renderer& r) {
    drawTitleLine(r);
    std::string lines(kind_.text);
    if (kind_.namesLevel) lines += numberText(state().level) + std::string(kind_.afterLevel);
    text(r, Font::Text, 320, kTextY, lines);
    if (kind_.completion) {
        r.image("full_version", 0, 320, 650);
        r.image("share_facebook", 0, 320, 750);
    } else {
        r.image("full_version", 0, 320, 750);
    }
    r.image("continue", 0, 320, 850);
}

}  // namespace vantor
