// The reminder waiters the window app starts: `vantor-waiter` (waiter/main.cpp), found beside
// the app in the build tree or where the package puts it, started detached with the app's data
// folder whenever the app schedules a reminder and none runs, so that the reminder reaches the
// person after the app is closed. A folder that is not the user's own (--data-dir) is noted in
// the user's own folder (shared::addOtherFolder), so the waiter started at login looks there
// too. VANTOR_NO_WAITER in the environment keeps checks and tests from starting any: the app
// then shows the reminders itself while it runs.
#pragma once

#include <filesystem>

#include "app/platform.hpp"
#include "platform/sdl/sdl_notify.hpp"

namespace vantor::sdl {

// The waiter program for an app in `appFolder`: beside it, else the installed one.
std::filesystem::path waiterProgram(const std::filesystem::path& appFolder);

class StartedWaiters final : public ReminderWaiters {
  public:
    StartedWaiters(std::filesystem::path dataDir, Log& log);
    bool running() override;
    bool start() override;

  private:
    std::filesystem::path dataDir_;
    Log& log_;
    bool failed_ = false;  // said once: the app shows them itself from then on
};

}  // namespace vantor::sdl
