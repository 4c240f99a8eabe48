/*
 * Shows the exercise tutorials from constant tables: a kind joins a controller name, a title and a
 * span of pages, and one screen class steps through them. A tutorial opens at page 1 and Continue
 * moves it one page on. Continue on the last page and Done both end the same way, with a new set
 * screen in place of the tutorial.
 */
#include "training/tutorials.hpp"

#include <algorithm>
#include <array>

#include "app/engine.hpp"
#include "training/set_cycle.hpp"

namespace vantor {

namespace {

// Regular and feet-on-bench push-ups share their captions; each has its own pictures.
constexpr std::array<TutorialPage, 4> kPushupPages{{
    {"Starting Position:", "pushup_tutorial_1"},
    {"Muscle Contraction:", "pushup_tutorial_2"},
    {"Arm Positions & Muscle Involved:", "pushup_tutorial_3"},
    {"Arm Positions & Muscle Involved:", "pushup_tutorial_4"},
}};
constexpr std::array<TutorialPage, 4> kBenchPushupPages{{
    {"Starting Position:", "benchpushup_tutorial_1"},
    {"Muscle Contraction:", "benchpushup_tutorial_2"},
    {"Arm Positions & Muscle Involved:", "benchpushup_tutorial_3"},
    {"Arm Positions & Muscle Involved:", "benchpushup_tutorial_4"},
}};
// Six pages where the others have four: the screen takes its page count from the span, so the
// array size must match the rows. A larger size would add pages with null captions and images.
constexpr std::array<TutorialPage, 6> kInnerChestPages{{
    {"Starting Position:", "innerchest_tutorial_1"},
    {"Arm Positions:", "innerchest_tutorial_2"},
    {"Muscle Contraction:", "innerchest_tutorial_3"},
    {"Arm Positions:", "innerchest_tutorial_4"},
    {"Muscle Involved:", "innerchest_tutorial_5"},
    {"Muscle Involved:", "innerchest_tutorial_6"},
}};

// In set order.
constexpr std::array<TutorialKind, 3> kKinds{{
    {"obj_pushup_tutorial_control", "Regular Push Up", kPushupPages},
    {"obj_benchpushup_tutorial_control", "Feet On Bench Push Up", kBenchPushupPages},
    {"obj_innerchest_tutorial_control", "Inner Chest Push Up", kInnerChestPages},
}};

}  // namespace

const TutorialKind& tutorialForSet(std::size_t index) {
    // An index past the table falls back to the last kind, so 5 gives entry 2. The reference is
    // into a static table, which lets a Tutorial keep it.
    return kKinds[std::min(index, kKinds.size() - 1)];
}

std::span<const TutorialKind> tutorialKinds() {
    return kKinds;
}

// Continue waits for the arming delay, again after every page turn; Done acts at once.
Tutorial::Tutorial(const TutorialKind& kind)
    : Screen(kind.name),
      kind_(kind),
      turn_{.band = Band::across(Span::open(700, 800)),
            .picture = Picture{.name = "continue"},
            .action = [this] { turnPage(); }},
      leave_{.band = Band::across(Span::open(800, 900)),
             .picture = Picture{.name = "done"},
             .acts = Acts::AtOnce,
             .action = [this] { leave(); }} {
    setButtons({&turn_, &leave_});
}

void Tutorial::onCreate() {
    page = 1;
    startArming();
}

void Tutorial::turnPage() {
    startArming();
    ++page;
    // Tested after the step: with four pages, Continue on page 4 makes page 5 and ends the
    // tutorial, while page 3 just becomes 4.
    if (page > static_cast<int>(kind_.pages.size())) {
        destroySelf();
        engine().create<SetScreen>();
    }
}

// The set screen that follows shows the same set again: `set` and `display` are untouched.
void Tutorial::leave() {
    engine().create<SetScreen>();
    destroySelf();
}

void Tutorial::onDraw(Renderer& r) {
    const auto last = static_cast<int>(kind_.pages.size());
    // Pages count from 1, the span from 0. The clamp keeps the index in range even when turnPage
    // has stepped past the end: with six pages, 7 is drawn as page 6, index 5. A kind needs at
    // least one page for the clamp's bounds to be valid.
    const TutorialPage& shown =
        kind_.pages[static_cast<std::size_t>(std::clamp(page, 1, last) - 1)];
    text(r, Font::Title, kTitleX, kTitleY, kind_.title);
    text(r, Font::Text, 320, 300, shown.caption);
    r.image(shown.image, 0, 320, 500);
    drawButton(r, turn_);
    drawButton(r, leave_);
}

}  // namespace vantor
