// The whole app on one platform: the engine with every screen registered, the app state record
// and the save store. A backend builds one App over its Platform, calls launch() once, then
// frame() once per frame with the inputs that arrived since the last one, and quit() once when
// its loop ends.
#pragma once

#include <memory>
#include <optional>

#include "app/describe.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"

namespace vantor {

class Engine;
class EngineTrace;
class IniStore;
struct AppState;

class App {
  public:
    // `trace`, if given, hears every create, destroy, room entry and restart.
    explicit App(Platform& platform, EngineTrace* trace = nullptr);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Enters rm_start with the main menu and starts the advertising controller (frame 0).
    void launch();
    // Runs one frame: inputs, frame timers, updates, draws (see app/engine.hpp). While a failed
    // save waits, the store tries it again every kSaveRetryFrames frames. True when it drew
    // into the platform's renderer; false when nothing drawn can have changed, and the backend
    // shows what it showed.
    bool frame(const InputEvents& inputs);
    // The same frame without the draws, for a batch of frames whose last one draws (draw()).
    void stepFrame(const InputEvents& inputs);
    // Draws, if anything drawn can have changed since the last draws (then true).
    bool draw();

    // Counted frames (app/engine.hpp): the first frame after the current one that must run,
    // by the engine's account or the store's retry; Engine::kNever when none. A backend runs
    // that frame (or an earlier one an input arrives in) and counts the ones before it.
    long nextDue() const;
    // Counts the frames up to `frame` without running them (frame < nextDue()).
    void skipTo(long frame);
    // The loop has ended: a save still waiting gets one last try.
    void quit();

    // What the screen on show says: its title, texts and buttons (app/describe.hpp).
    Description describe();
    // The keyboard over the screen's buttons: moves the focus, or gives the press that
    // activating the focused button stands for, which the backend delivers as a tap.
    std::optional<Press> key(FocusKey key);
    // The focused button's rectangle, for the backend to ring; nothing while none is focused.
    std::optional<Rect> focusRing();
    // Which of the screen's buttons (in reading order) is focused; nothing while none is.
    std::optional<std::size_t> focusedButton();

    // The newest screen's short title ("Rest"), looked up again only when another screen has
    // come; windowTitle() makes the window's or page's title of it.
    const std::string& screenTitle();

    // Five seconds at 30 frames a second.
    static constexpr int kSaveRetryFrames = 150;

    // The preference "Rest sounds and vibration" (save/preferences.hpp), read at construction:
    // while it is off, no rest cue reaches the platform.
    bool restCues() const;
    // Sets it for this run and stores it in the preferences file; false (with a log line) when
    // it could not be stored.
    bool setRestCues(bool on);
    // The preference "Reminders" (save/preferences.hpp), as the preferences file has it now.
    // Off, reminders are still scheduled but none is shown; turned on again, the ones that fell
    // due while it was off stay unshown. Stored at once; false (with a log line) when it could
    // not be.
    bool reminders() const;
    bool setReminders(bool on);

    Engine& engine();
    AppState& state();
    IniStore& store();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor
