// The end of a training day: the feedback screen obj_training_control_4, which logs the day and
// schedules the reminder as it is created, then takes the user's verdict; and the three outcome
// screens it leads to (done for today, level complete, program complete), which share one
// design with their differences as data.
#pragma once

#include <span>
#include <string_view>

#include "app/screen.hpp"
#include "program/workout.hpp"

namespace vantor {

class FeedbackScreen : public Screen {
  public:
    static constexpr const char* kName = "obj_training_control_4";
    static constexpr const char* kReminderTitle = "Time to Workout!";
    static constexpr const char* kReminderData = "daily_reward";
    static constexpr int kNextWorkoutDays = 1;
    static constexpr int kReminderDays = 2;

    explicit FeedbackScreen(std::string name = kName);

    void onCreate() override;
    void onDraw(Renderer& r) override;

  private:
    void logTrainingDay(double now);
    void answer(program::Answer verdict);
};

struct OutcomeKind {
    program::Outcome outcome;
    const char* name;  // controller name
    // The screen's lines. When namesLevel is set, `level` goes between text and afterLevel.
    std::string_view text;
    bool namesLevel;
    std::string_view afterLevel;
    // The completion screens: Full Version at 600-700, the share button at 700-800, and
    // Continue ends the share controllers they started. Otherwise Full Version is at 700-800.
    bool completion;
};

std::span<const OutcomeKind> outcomeKinds();
const OutcomeKind& outcomeKind(program::Outcome outcome);

class OutcomeScreen : public Screen {
  public:
    explicit OutcomeScreen(const OutcomeKind& kind);

    void onCreate() override;
    void onDraw(Renderer& r) override;

  private:
    const OutcomeKind& kind_;
};

}  // namespace vantor
