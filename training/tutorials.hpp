// The exercise tutorials: one illustrated page sequence per exercise, stepped through with
// Continue and left with Done. The three share this one screen; what differs is data.
#pragma once

#include <cstddef>
#include <span>

#include "app/screen.hpp"

namespace vantor {

struct TutorialPage {
    const char* caption;
    const char* image;
    // What the picture shows, in one sentence, for people who do not see it.
    const char* shows;
};

struct TutorialKind {
    const char* name;   // controller name
    const char* title;  // the exercise name drawn at the top
    std::span<const TutorialPage> pages;
};

// The tutorial of each set's exercise: index 0, 1, 2 for sets 1, 2, 3.
const TutorialKind& tutorialForSet(std::size_t index);
std::span<const TutorialKind> tutorialKinds();

class Tutorial : public Screen {
  public:
    explicit Tutorial(const TutorialKind& kind);

    void onCreate() override;
    std::string title() const override { return kind_.title; }
    // The picture of the page, in its one sentence.
    std::vector<Spoken> spoken() const override;
    void onDraw(Renderer& r) override;

  private:
    const TutorialPage& shownPage() const;
    void turnPage();
    void leave();

    const TutorialKind& kind_;
    Button turn_;   // Continue
    Button leave_;  // Done
    // The page shown, from 1.
    int page = 1;
};

}  // namespace vantor
