// The desktop window backend: one resizable SDL window showing the 640 x 1136 portrait screen,
// letterboxed, with every platform service the app needs. The loop that drives it:
//
//   SdlBackend backend;  backend.start();  App app(backend.platform());  app.launch();
//   while (backend.wait(nextFrameDue(app, waiting), app.engine().watchesOutside(), inputs, wake)) {
//       backend.beginFrame();
//       Batch batch = runDueFrames(app, backend.framesMade(), inputs, woke, Engine::kNever);
//       backend.endFrame(batch.drew);
//   }
//
// Between the frames due the window sleeps in one poll(2) on the display's connection and on the
// wait sources added (the accessibility bridge's GLib context): an idle screen wakes for the
// window's events, for what those sources bring and once a second for the reminders, no more
// (shell/frame_beat.hpp).
// A frame's draws are recorded and painted at endFrame(), with the ads banner, the keyboard's
// focus ring and the overlay showing on top. A frame that would paint exactly what the window
// already shows is skipped, so an idle screen costs almost nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/describe.hpp"
#include "app/draw_list.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"
#include "files/files.hpp"
#include "platform/linux/wake.hpp"
#include "platform/sdl/sdl_ads.hpp"
#include "platform/sdl/sdl_atspi_tree.hpp"
#include "platform/sdl/sdl_cues.hpp"
#include "platform/sdl/sdl_dialogs.hpp"
#include "platform/sdl/sdl_display.hpp"
#include "platform/sdl/sdl_front_door.hpp"
#include "platform/sdl/sdl_notify.hpp"
#include "platform/sdl/sdl_overlays.hpp"
#include "platform/sdl/sdl_renderer.hpp"
#include "platform/sdl/sdl_services.hpp"
#include "platform/sdl/sdl_side_buttons.hpp"
#include "platform/sdl/sdl_social.hpp"
#include "platform/sdl/sdl_wait.hpp"

namespace vantor::sdl {

// The app's private folder, where SDL's preference path for Vantor / ChestWorkout lies: the
// folder files::dataFolder() names when no --data-dir is given, the one the command line's
// export reads. Missing folders on the way are created 0700; start() makes the folder itself
// private once it holds the folder's lock. Empty, with `error` set, when it cannot be had.
std::filesystem::path userDataDir(std::string& error);

// What the backend is started with; every field has a working default. Tests fill them in.
struct SdlOptions {
    std::filesystem::path dataDir;             // empty: userDataDir()
    std::filesystem::path assetDir;            // empty: assetDir(), beside the program
    DesktopNotifier::ShowFn showNotification;  // empty: the desktop notification service
    ClickSound::TicksFn ticks;                 // empty: SDL_GetTicks64 (the sound)
    ReminderWaiters* waiters = nullptr;        // empty: StartedWaiters for the data folder
    // A start on a data folder whose window is open brings that window to the front (start()
    // then fails with broughtOpenWindowToFront()); off, it says that the app is already running.
    bool toFrontWhenOpen = true;
};

// Records a frame's draws against the list the window shows. While they match it, only a
// position in that list moves, nothing is copied; from the first draw that differs on, the
// frame is recorded whole. An idle screen thus costs its draw calls and no more.
class FrameRecorder final : public Renderer {
  public:
    // Starts a frame compared with `shown`, which must stay alive and unchanged until finish().
    void begin(const DrawList& shown);
    void text(Font font, double x, double y, Align align, Color color,
              std::string_view text) override;
    void image(std::string_view name, int frame, double x, double y) override;
    // The app drew nothing this frame (nothing drawn changed): the frame is the shown list.
    void keepShown();
    // Whether the frame so far drew exactly the shown list.
    bool same() const;
    // The frame's whole list of draws.
    DrawList& finish();

  private:
    void diverge();

    const DrawList* shown_ = nullptr;
    std::size_t matched_ = 0;  // draws that equalled the shown list's first ones
    bool diverged_ = false;
    DrawList fresh_;  // the frame's draws once it differs
};

class SdlBackend {
  public:
    static constexpr int kFramesPerSecond = 30;
    // Screen units a notch of the mouse wheel scrolls an overlay.
    static constexpr double kWheelStep = 60;

    explicit SdlBackend(SdlOptions options = {});
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Takes the data folder (files::FolderLock), opens the window and the services; false (with
    // a log line) when that is impossible. A data folder another running copy holds ends it
    // before anything is touched: where that copy is a window whose front door answers (and
    // toFrontWhenOpen), that window comes to the front and this one says nothing; else with the
    // one line that says the app is already running. A data folder that cannot be written
    // (read-only) does not end it: the app runs on what it can read. Reminders that fell due
    // while the app was closed are shown at the first pollInputs() or wait().
    bool start();
    // start() failed because the window open on the folder took this start's ring.
    bool broughtOpenWindowToFront() const { return broughtToFront_; }
    Platform& platform() { return *platform_; }

    // Appends the inputs that arrived since the last call, in order; false once the user has
    // closed the window.
    bool pollInputs(InputEvents& out);
    void beginFrame();
    // `drawn`: whether the app drew this frame (App::frame); when it did not, the window shows
    // what it showed, repainted only when the window or what the backend draws over it asks.
    void endFrame(bool drawn);
    // Sleeps until the next frame of the fixed 30 Hz beat; a late frame starts a new beat
    // instead of rushing to catch up. For loops that run every frame (tests, benches).
    void waitNextFrame();

    // What woke wait() besides the window's events.
    struct Wake {
        bool serviceAnswered = false;  // the interstitial turned ready (Engine::wake)
        bool outsideChanged = false;   // the save file changed while watched (Engine::invalidate)
    };
    // Sleeps until an event arrives (from the display or a wait source), frame `due` is made
    // (Engine::kNever: none), or something of the backend's own is due: the once-a-second look
    // at the reminders and, while `watchOutside`, at the save file; the interstitial turning
    // ready. Then takes the events (pollInputs). False once the user has closed the window.
    bool wait(long due, bool watchOutside, InputEvents& out, Wake& wake);
    // Frames the clock has made since start(), 30 a second, the first at once.
    long framesMade() const;
    // How many times wait() returned (for tests and the bench).
    std::uint64_t wakes() const { return wakes_; }

    // For tests and tools.
    // The keyboard over the app's screen: Tab and the Down and Right keys move the focus on,
    // Shift+Tab, Up and Left back, Enter and Space press the focused button. `keys` moves the
    // app's focus and gives the press activating stands for, which then comes in exactly as a
    // tap there does. The overlay showing takes every key before the app.
    using FocusKeys = std::function<std::optional<Press>(FocusKey)>;
    // A press at (x, y) in screen units, as a tap there: what a screen reader's action on a
    // button stands for.
    void tap(double x, double y) { press(x, y); }
    // Events from outside SDL that wait() sleeps on besides the display's (a screen reader's
    // questions over AT-SPI): `source` is asked and told at every wait until it is removed.
    void addWaitSource(WaitSource& source);
    void removeWaitSource(WaitSource& source);
    // Ends the sleep from any thread (a worker whose result the window is to take): the next
    // wait() returns at once. Thread-safe.
    void wakeUp();
    void setFocusKeys(FocusKeys keys) { focusKeys_ = std::move(keys); }
    // Hears every key pressed and let go before the overlays and the app do; a key it takes
    // (true: a screen reader's command) goes no further.
    using KeyWatcher = std::function<bool(const SDL_KeyboardEvent&)>;
    void setKeyWatcher(KeyWatcher watcher) { keyWatcher_ = std::move(watcher); }
    // The focused button's rectangle, ringed over this frame's draws (which do not hold it).
    void showFocus(std::optional<Rect> ring) { focus_ = ring; }
    const std::optional<Rect>& shownFocus() const { return shownFocus_; }
    // Names the window after the app's screen (`screenTitle`, "Rest": "Rest - Vantor Chest
    // Workout"), or after the overlay while one shows ("Question - Vantor Chest Workout"); the
    // same title again costs nothing.
    void setTitle(const std::string& screenTitle);
    // The window's title now.
    const std::string& title() const { return title_; }
    // What the window shows a screen reader: `screen`, the app's screen, with `focused` (its
    // ringed button), under the overlay showing, if any; the frame named as the window.
    AccessView accessView(Description screen, std::optional<std::size_t> focused) const;
    // Where the screen lies on the desktop now.
    ScreenPlace screenPlace() const;
    // Whether the window has the desktop's keyboard focus.
    bool hasFocus() const;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* sdlRenderer() const { return sdlRenderer_; }
    SdlRenderer& renderer() { return *renderer_; }
    OverlayQueue& overlays() { return overlays_; }
    // The window's own buttons beside the screen (each a row: name, key, what it opens).
    SideButtons& sideButtons() { return side_; }
    DesktopSocial& social() { return *social_; }
    WindowAds& ads() { return *ads_; }
    shared::ReminderBook& reminders() { return *reminders_; }
    DesktopNotifier& notifier() { return *notifier_; }
    ClickSound& sound() { return *sound_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The rings of later starts on the folder that this window came to the front for.
    int ringsAnswered() const { return frontDoor_.rings(); }
    // Frames painted so far (skipped frames not counted), those of them painted only in the
    // part that changed, and the draws the window shows.
    std::uint64_t framesPainted() const { return framesPainted_; }
    std::uint64_t framesPaintedInPart() const { return framesPaintedInPart_; }
    const DrawList& shown() const { return shown_; }

  private:
    void handle(const SDL_Event& event);
    // Appends the inputs queued (pollInputs without reading SDL or the wake sources).
    bool takeInputs(InputEvents& out);
    void paint();
    void press(double x, double y);
    void appKey(SDL_Keycode key, Uint16 modifiers);
    void drawFocusRing(const Rect& ring);
    // Lays the buttons beside the screen out for a frame that draws `frame`.
    void layoutSideButtons(const DrawList& frame);
    void drawSideButtons();
    // A frame painted in part: the part, in screen units as the clip takes it, and which of the
    // frame's draws and of what the window draws over them reach into it.
    struct Part {
        SDL_Rect clip{};
        std::vector<bool> draws;
        bool banner = false;
        bool focus = false;
        bool side = false;
    };
    // Draws the frame and what the window draws over it (banner, focus ring, buttons beside
    // the screen, overlay); with `part`, what reaches into it (the target clipped to it).
    void drawFrame(const DrawList& frame, const Part* part);
    // The part of the screen to paint again over the picture shown, for a frame whose draws
    // differ from the shown ones only in some of their places (nothing else the window draws
    // changed): the pixels of the draws that differ, before and now, grown over every texture
    // it reaches into. None: the frame is painted whole.
    std::optional<Part> changedPart(const DrawList& frame);
    void setWindowIcon();
    // Shows the window, restored if minimised, and raises it above the others.
    void comeToFront();
    // Sleeps at most `ms` milliseconds (rounded up; negative: until something comes) on the
    // display, the kernel's watches and the wait sources.
    void sleep(double ms);
    // The kernel's watches of the data folder and the deadline of the next reminder
    // (platform/linux/wake.hpp): set up once, the deadline set again after every look.
    void watchFolder();
    void armReminders();
    // Takes what the watches and the deadline said: the reminders looked at when their file,
    // the switch or the time of one changed, the save file marked as touched.
    void lookOutside();

    SdlOptions options_;
    bool sdlInit_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::filesystem::path dataDir_;
    files::FolderLock lock_;
    FrontDoor frontDoor_;  // after the lock: closed while the folder is still held
    bool broughtToFront_ = false;
    std::filesystem::path assetDir_;

    StderrLog log_;
    WallClock clock_;
    shared::SystemRandom random_;
    ScreenSaverControl power_;
    OverlayQueue overlays_;
    SideButtons side_;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<ClickSound> sound_;
    std::unique_ptr<WindowCues> cues_;
    std::unique_ptr<SystemUrlOpener> urls_;
    std::unique_ptr<DesktopDialogs> dialogs_;
    std::unique_ptr<shared::ReminderBook> reminders_;
    std::unique_ptr<ReminderWaiters> waiters_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<WindowAds> ads_;
    std::unique_ptr<DesktopSocial> social_;
    std::optional<Platform> platform_;

    FrameRecorder recorder_;  // this frame's draws
    DrawList shown_;          // what the window shows now
    unsigned long shownOverlayChanges_ = ~0ul;
    bool shownBanner_ = false;
    bool dirty_ = true;
    bool interstitialChanged_ = false;  // its picture was made: the next wait() says so
    std::uint64_t framesPainted_ = 0;
    std::uint64_t framesPaintedInPart_ = 0;
    // The target keeps its picture from one frame to the next (SDL's software renderer on the
    // window's surface), so a frame may paint only what changed over it.
    bool keepsPicture_ = false;
    std::vector<Box> shownSide_;  // where the buttons beside the screen were painted
    bool shownSideInMargin_ = false;
    int shownOutW_ = 0;  // the output's size in pixels when the shown frame was painted
    int shownOutH_ = 0;

    InputEvents queued_;
    FocusKeys focusKeys_;
    KeyWatcher keyWatcher_;
    DisplayConnection display_;
    wake::Watches watches_;
    wake::Deadline reminderDue_;
    int wakeUp_ = -1;          // an eventfd other threads write to end the sleep
    bool eventLooks_ = false;  // the watches and the deadline work: no once-a-second looks
    bool lookAtReminders_ = false;
    bool saveTouched_ = false;
    // What the last sleep's poll said of the kernel's wake sources: the watches and the
    // reminders' deadline are read when it said something came (or when no sleep came first).
    bool sleptOnOutside_ = false;
    bool outsideCame_ = false;
    std::vector<std::string> watchedNames_;  // the reminders' files in the data folder
    std::vector<std::string> saveNames_;     // the save file's names (its link's target too)
    std::vector<WaitSource*> waitSources_;
    std::vector<pollfd> pollFds_;         // the last sleep's descriptors, the display's first
    std::vector<std::size_t> sourceFds_;  // where each source's descriptors begin in pollFds_
    std::optional<Rect> focus_;
    std::optional<Rect> shownFocus_;
    std::string title_ = "Vantor Chest Workout";
    std::string shownScreenTitle_ = "Main Menu";
    bool quit_ = false;
    std::uint64_t lastReminderCheck_ = 0;
    std::uint64_t nextFrame_ = 0;  // performance-counter deadline of the next frame
    std::uint64_t beatStart_ = 0;  // performance counter at start(): frame 1's beat
    std::uint64_t wakes_ = 0;
    struct FileStamp {
        bool exists = false;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp saveStamp() const;
    FileStamp watchedStamp_;
    bool watching_ = false;
    std::uint64_t lastLookOutside_ = 0;
};

}  // namespace vantor::sdl
