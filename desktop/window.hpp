// The window app: the SDL backend wired to the app and run by the clock (shell/frame_beat.hpp),
// asleep between the frames due. Once its first frame is up it starts what that frame did not
// need (desktop/services.hpp): the screen readers' bridge where the session has a bus, its GLib
// context in the window's sleep, and the syncs where syncing is set up.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "desktop/data_dialog.hpp"
#include "desktop/services.hpp"
#include "platform/sdl/sdl_backend.hpp"
#include "platform/sdl/sdl_file_chooser.hpp"
#include "progress/progress_source.hpp"
#include "shell/app.hpp"

namespace vantor::desktop {

class Window {
  public:
    // `services`: the library of late services to load (tests); empty: the app's own.
    explicit Window(sdl::SdlOptions options, std::filesystem::path services = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The person's switches given on the command line, set before the launch.
    struct Switches {
        std::optional<bool> restCues;
        std::optional<bool> reminders;
    };
    // Opens the window and launches the app (with `switches` set first); false when the backend
    // cannot start (it said why).
    bool start(const Switches& switches = {});
    // Runs until the window is closed or `keepOn` (asked before every sleep, and before the
    // late services start after the first present) says no.
    void run(const std::function<bool()>& keepOn = {});
    // Ends the syncs (a request in flight ends; what it had not installed is synced next time)
    // and the app.
    void quit();

    App& app() { return *app_; }
    sdl::SdlBackend& backend() { return backend_; }
    // The late services were asked for (the first frame is up), and whether the bridge is on the
    // bus and the syncs run.
    bool lateStarted() const { return lateStarted_; }
    bool screenReadersUp() const { return readers_ != nullptr; }
    bool syncing() const { return sync_ != nullptr; }

    // Opens the progress view over the screen (its button beside the screen and F3 do), or
    // behind the overlay showing (the data dialog's "Your progress", which then closes).
    void openProgress();
    // Opens "Your data" (the button beside the screen and F2 do): nothing while another overlay
    // shows.
    void openDataDialog();
    sdl::FileChooser& fileChooser() { return chooser_; }
    // For loops that run frame by frame instead of sleeping (tests): what a wake gives the data
    // dialog's keyring work and the syncs (their descriptors looked at without waiting, their
    // schedule after).
    void tickSyncs();

  private:
    void startLate();
    // Tells the screen readers what the window shows, when frames ran, an overlay changed, the
    // ring moved or the window's focus changed since it last told them; what a screen's change
    // announces is said once.
    void tellReaders();
    // The late services, loaded at the first call; null (with `error`) when they cannot be.
    DesktopServices* services(std::string& error);
    // The syncs that start by themselves, once syncing is set up, in the window's sleep; and
    // their end (the data dialog's Stop syncing).
    void startSyncs();
    void stopSyncs();
    // Takes the end of the data dialog's keyring work, at every wake.
    void pollData();

    sdl::SdlBackend backend_;
    std::filesystem::path servicesLibrary_;
    std::optional<App> app_;
    progress::ProgressSource progress_;  // the progress view, made once per change of the file
    bool lateStarted_ = false;
    std::unique_ptr<ScreenReaders> readers_;
    std::chrono::steady_clock::time_point readersFrom_;
    std::unique_ptr<WindowSync> sync_;
    struct Told {
        std::optional<Description> screen;
        long frame = -1;
        unsigned long overlays = ~0ul;
        std::optional<Rect> ring;
        bool focus = false;
    };
    Told told_;
    DesktopServices* services_ = nullptr;
    sdl::FileChooser chooser_;
    std::unique_ptr<WindowDataService> data_;
};

}  // namespace vantor::desktop
