// The training overview, obj_training_control: the first screen of rm_training. It shows the
// level, how far through the level the user is and today's three sets, asks the fitness test on
// first use and starts the training day.
#pragma once

#include <optional>

#include "app/screen.hpp"

namespace vantor {

class TrainingOverview : public Screen {
  public:
    static constexpr const char* kName = "obj_training_control";
    // The fitness test's question; the user answers with the push-ups done.
    static constexpr const char* kFitnessPrompt =
        "To determine how fit you are before you start the exercises, please do as many push "
        "ups as you can until you feel exhausted. \r\n\r\nTotal push ups completed:";
    static constexpr int kFitnessProposed = 10;

    explicit TrainingOverview(std::string name = kName);

    void onCreate() override;
    std::string title() const override { return "Training"; }
    // "Set of push-ups for today: 5 regular, 6 with the feet on a bench, 3 inner-chest".
    std::vector<Spoken> spoken() const override;
    void onUpdate() override;
    void onDraw(Renderer& r) override;
    void onDialogAnswer(const DialogAnswer& answer) override;

  private:
    void startToday();

    Button startToday_;
    Button mainMenu_;
    // The identifier of the fitness-test dialog this overview asked; empty when it asked none.
    std::optional<int> msg;
};

}  // namespace vantor
