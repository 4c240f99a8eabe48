// What a backend hands the app at the start of a frame: the inputs that arrived since the last
// one, in the order they happened.
#pragma once

#include <variant>
#include <vector>

namespace vantor {

// A finger press (or mouse click) in screen units. Presses under an open platform overlay
// never become events.
struct Press {
    double x = 0;
    double y = 0;
};

// The answer of an integer dialog: `confirmed` is false when the user cancelled.
struct DialogAnswer {
    int id = 0;
    bool confirmed = false;
    int value = 0;
};

// How one social-network request ended, reported in a later frame.
enum class RequestOutcome { Sent, Failed };
struct SocialOutcome {
    RequestOutcome outcome = RequestOutcome::Failed;
};

using InputEvent = std::variant<Press, DialogAnswer, SocialOutcome>;
using InputEvents = std::vector<InputEvent>;

}  // namespace vantor
