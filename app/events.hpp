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

// How one social-network request ended, reported in a later frame: what really happened, so
// that the app never says a post was made when none was.
enum class RequestOutcome {
    Sent,             // the network took the post (a network client of its own)
    Failed,           // the network refused it or could not be reached
    Shared,           // the system's share sheet shared it, to wherever the person chose
    NotShared,        // the share sheet was closed without sharing, or refused
    SharePageOpened,  // the network's own share page was opened with the app's link
    SharePageFailed,  // that page could not be opened: nothing was shared
};
struct SocialOutcome {
    RequestOutcome outcome = RequestOutcome::Failed;
    // SharePageOpened: whether the post's message was copied for the person to paste.
    bool copied = false;
};

using InputEvent = std::variant<Press, DialogAnswer, SocialOutcome>;
using InputEvents = std::vector<InputEvent>;

}  // namespace vantor
