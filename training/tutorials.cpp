/*
 * Holds the captions, picture names and spoken descriptions of the three exercise tutorials, and
 * runs the screen that pages through them. The set screen turns its set into an index,
 * tutorialForSet() picks the matching entry, and one Tutorial class serves all three exercises,
 * differing only in that entry's data. A page counter starting at 1 selects what is drawn and
 * spoken, both through shownPage(). Going past the last page, or pressing Done on any page,
 * destroys the tutorial and creates a new set screen.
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
    {"Starting Position:", "pushup_tutorial_1",
     "Seen from the side, the body rests on the hands and toes, straight from head to heels, "
     "with the arms straight and the hands right under the shoulders."},
    {"Muscle Contraction:", "pushup_tutorial_2",
     "Seen from the side, the elbows bend and the straight body is lowered until the chest is "
     "just above the floor, with the starting position drawn faintly behind it."},
    {"Arm Positions & Muscle Involved:", "pushup_tutorial_3",
     "Seen from above, the hands are on the floor a little wider than the shoulders and in line "
     "with them, and the chest and the fronts of the shoulders are marked as the muscles that "
     "work."},
    {"Arm Positions & Muscle Involved:", "pushup_tutorial_4",
     "Seen from the side in the starting position, the chest, the fronts of the shoulders and "
     "the backs of the upper arms are marked as the muscles that work."},
}};
// The order here is the order Continue turns the pages in. The third string of an entry is never
// drawn: spoken() returns it as the words for the picture, so it has to change along with the
// image.
constexpr std::array<TutorialPage, 4> kBenchPushupPages{{
    {"Starting Position:", "benchpushup_tutorial_1",
     "Seen from the side, the feet rest up on a bench and the hands on the floor right under "
     "the shoulders, with the arms and the body straight from head to heels."},
    {"Muscle Contraction:", "benchpushup_tutorial_2",
     "Seen from the side, the feet stay on the bench while the elbows bend and the chest is "
     "lowered towards the floor, with the starting position drawn faintly behind it."},
    {"Arm Positions & Muscle Involved:", "benchpushup_tutorial_3",
     "Seen from above, the feet are on the bench and the hands a little wider than the "
     "shoulders, and the upper chest is marked as the muscle that works the most."},
    {"Arm Positions & Muscle Involved:", "benchpushup_tutorial_4",
     "Seen from the side with the feet on the bench, the chest, the fronts of the shoulders and "
     "the backs of the upper arms are marked as the muscles that work."},
}};
// Six pages where the other exercises have four. The page count is taken from the table, so pages
// can be added or removed here without touching turnPage().
constexpr std::array<TutorialPage, 6> kInnerChestPages{{
    {"Starting Position:", "innerchest_tutorial_1",
     "Seen from the side, the body is straight from head to heels and the hands are together "
     "under the middle of the chest, with a close-up of the hands forming a diamond."},
    {"Arm Positions:", "innerchest_tutorial_2",
     "Seen from in front, the straight arms come together so that the hands touch under the "
     "middle of the chest, thumbs and forefingers forming a diamond."},
    {"Muscle Contraction:", "innerchest_tutorial_3",
     "Seen from the side, the elbows bend and the chest is lowered down to the hands, which "
     "still form the diamond."},
    {"Arm Positions:", "innerchest_tutorial_4",
     "Seen from in front, the chest is lowered to the hands together on the floor while the "
     "elbows bend out to the sides."},
    {"Muscle Involved:", "innerchest_tutorial_5",
     "The upper body from the front, with the chest marked strongest at its middle and arrows "
     "pressing in towards it, and the shoulders and upper arms marked lighter."},
    {"Muscle Involved:", "innerchest_tutorial_6",
     "The chest and arm from the side, the arm bent as at the bottom of the push-up and pushing "
     "forward, with the chest, the front of the shoulder and the back of the upper arm "
     "marked."},
}};

// In set order.
constexpr std::array<TutorialKind, 3> kKinds{{
    {"obj_pushup_tutorial_control", "Regular Push Up", kPushupPages},
    {"obj_benchpushup_tutorial_control", "Feet On Bench Push Up", kBenchPushupPages},
    {"obj_innerchest_tutorial_control", "Inner Chest Push Up", kInnerChestPages},
}};

}  // namespace

// The index counts from 0, so set 1 is index 0.
const TutorialKind& tutorialForSet(std::size_t index) {
    // An index past the end gives the last exercise: 3 becomes 2, the inner-chest entry.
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
    // The two bands meet at y 800 but are open there, so a press at exactly 800 belongs to neither
    // button.
    setButtons({&turn_, &leave_});
}

void Tutorial::onCreate() {
    page = 1;
    startArming();
}

void Tutorial::turnPage() {
    // Arming starts over on each turn, so a quick second press cannot skip a page unread.
    startArming();
    ++page;
    // With four pages, the fourth press makes the counter 5 and ends the tutorial; the inner-chest
    // one ends on the sixth press.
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

const TutorialPage& Tutorial::shownPage() const {
    const auto last = static_cast<int>(kind_.pages.size());
    // The counter stands one past the end after the last turn, so it is clamped before it becomes
    // an index: 5 of 4 pages gives 4, index 3.
    return kind_.pages[static_cast<std::size_t>(std::clamp(page, 1, last) - 1)];
}

// The picture lies centred on y 500, 330 units high, under the caption.
std::vector<Spoken> Tutorial::spoken() const {
    // The band is the picture's extent: 500 - 165 = 335 to 500 + 165 = 665. It has to move with
    // the position onDraw() gives the image.
    return {{Band::across(Span::open(335, 665)), shownPage().shows}};
}

void Tutorial::onDraw(Renderer& r) {
    const TutorialPage& shown = shownPage();
    // The title names the exercise and stays the same on every page; only the caption and the
    // picture change.
    text(r, Font::Title, kTitleX, kTitleY, kind_.title);
    text(r, Font::Text, 320, 300, shown.caption);
    r.image(shown.image, 0, 320, 500);
    drawButton(r, turn_);
    drawButton(r, leave_);
}

}  // namespace vantor
