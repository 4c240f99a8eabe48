// The rest cues in the window: the soft tick and the chime through the window's sounds, and,
// when the window is not in front as a rest ends (another window has the focus, or it is
// minimised or hidden), a desktop notification that calls the person back to the next set. The
// notification goes through the reminders' queue, so the frame thread never waits for the
// notification service, and follows the desktop's own settings (do not disturb) there. The
// chime plays either way.
#pragma once

#include <functional>

#include "app/platform.hpp"
#include "platform/sdl/sdl_services.hpp"

namespace vantor::sdl {

class WindowCues final : public Cues {
  public:
    // Whether the person is looking at the window now.
    using InFrontFn = std::function<bool()>;

    WindowCues(ClickSound& sound, Notices& notices, InFrontFn inFront)
        : sound_(sound), notices_(notices), inFront_(std::move(inFront)) {}
    void rest(const RestCue& cue) override;

  private:
    ClickSound& sound_;
    Notices& notices_;
    InFrontFn inFront_;
};

// Whether a window with these SDL_WindowFlags is in front of the person: it has the input focus
// and is neither minimised nor hidden.
bool inFront(Uint32 windowFlags);

}  // namespace vantor::sdl
