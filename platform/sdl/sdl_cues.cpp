/*
 * A cue of kind Ending gets only the tick; any other kind counts as the rest being over, with the
 * chime first and then the check for a notification.
 */
#include "platform/sdl/sdl_cues.hpp"

#include "platform/shared/services.hpp"

namespace vantor::sdl {

void WindowCues::rest(const RestCue& cue) {
    if (cue.kind == RestCue::Kind::Ending) {
        sound_.play(Tone::Tick);
        return;
    }
    sound_.play(Tone::Chime);
    if (!inFront_()) notices_.notice(shared::restOverText(cue.nextSet), "Vantor Chest Workout");
}

bool inFront(Uint32 windowFlags) {
    return (windowFlags & SDL_WINDOW_INPUT_FOCUS) != 0 &&
           (windowFlags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

}  // namespace vantor::sdl
