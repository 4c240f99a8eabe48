// The set and rest cycle of a training day: the set screen obj_training_control_2 shows the set
// under way and marks it done; the rest screen obj_training_control_3 counts the rest down and
// brings the set screen back for the next set. Both work from `set` and `display` in the app
// state record, as the screen before them left those.
#pragma once

#include "app/screen.hpp"

namespace vantor {

// The three exercises of a training day, in set order, in words for people who do not see their
// pictures.
struct ExerciseWords {
    const char* name;  // "push-ups with the feet on a bench"
    const char* kind;  // "with the feet on a bench", after a count: "6 with the feet on a bench"
};
// The exercise of set `set` (1 to 3).
const ExerciseWords& exerciseOfSet(double set);

class SetScreen : public Screen {
  public:
    static constexpr const char* kName = "obj_training_control_2";
    explicit SetScreen(std::string name = kName);

    void onCreate() override;
    std::string title() const override { return "Set"; }
    // "Set 2 of 3: push-ups with the feet on a bench. Please Complete 6".
    std::vector<Spoken> spoken() const override;
    void onDraw(Renderer& r) override;

  private:
    void finishSet();
    void openTutorial();
    // Reads "Total" into `total` and stores it increased by `repetitions`, in one access.
    void addToTotal(double repetitions);

    Button done_;
    Button tutorial_;
    // 1 once a Done press has moved on, so one press finishes exactly one set.
    double checked = 0;
};

class RestScreen : public Screen {
  public:
    static constexpr const char* kName = "obj_training_control_3";
    explicit RestScreen(std::string name = kName);

    void onCreate() override;
    std::string title() const override { return "Rest"; }
    void onDraw(Renderer& r) override;

  protected:
    void onScreenTimer(int timer) override;

  private:
    void endRest();

    Button continue_;
    // Seconds of rest left; the screen is replaced at the tick that brings it to 0.
    double timer = 0;
};

}  // namespace vantor
