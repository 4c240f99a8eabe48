// The end of a training day: the feedback screen obj_training_control_4, which logs the day and
// schedules the reminder as it is created, then takes the user's verdict; and the three outcome
// screens it leads to (done for today, level complete, program complete), which share one
// design with their differences as data. All four are one kind of screen: a message under the
// title line and a column of full-width buttons.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/screen.hpp"
#include "program/workout.hpp"

namespace vantor {

// The design the feedback screen and the outcome screens share: the title line, a message in the
// text font below it, and a column of full-width buttons, each image centred on its band,
// tested and drawn top to bottom.
class MessageScreen : public Screen {
  public:
    using Screen::Screen;
    void onDraw(Renderer& r) final;

  protected:
    // Adds a button under the ones added before; it waits for the arming delay.
    void addButton(Span y, std::string_view image, std::function<void()> action);
    virtual std::string message() const = 0;

  private:
    std::vector<Button> buttons_;
};

class FeedbackScreen : public MessageScreen {
  public:
    static constexpr const char* kName = "obj_training_control_4";
    static constexpr const char* kReminderTitle = "Time to Workout!";
    static constexpr const char* kReminderData = "daily_reward";
    static constexpr int kNextWorkoutDays = 1;
    static constexpr int kReminderDays = 2;

    explicit FeedbackScreen(std::string name = kName);

    void onCreate() override;
    std::string title() const override { return "Feedback"; }

  protected:
    std::string message() const override;

  private:
    void logTrainingDay(double now);
    void answer(program::Answer verdict);
};

// What a button of an outcome screen does.
enum class OutcomeAction {
    OpenStore,  // open the store page of the paid edition; the screen stays
    Share,      // start one more share controller
    ToRecord,   // switch to rm_record, ending the share controllers under way
};

// A full-width button of an outcome screen, its image centred on the band.
struct OutcomeButton {
    Span y;
    std::string_view image;
    OutcomeAction action;
};

struct OutcomeKind {
    program::Outcome outcome;
    const char* name;  // controller name
    // The screen's lines. When namesLevel is set, `level` goes between text and afterLevel.
    std::string_view text;
    bool namesLevel = false;
    std::string_view afterLevel{};
    // In the order presses test them, which is also the order they are drawn in.
    std::span<const OutcomeButton> buttons;
};

std::span<const OutcomeKind> outcomeKinds();
const OutcomeKind& outcomeKind(program::Outcome outcome);

class OutcomeScreen : public MessageScreen {
  public:
    explicit OutcomeScreen(const OutcomeKind& kind);

    void onCreate() override;
    std::string title() const override;

  protected:
    std::string message() const override;

  private:
    void act(OutcomeAction action);

    const OutcomeKind& kind_;
};

}  // namespace vantor
