// The browser backend: the 640 x 1136 portrait screen on a 2D canvas of the page, every platform
// service the app needs (platform/web/web_services.hpp), and the frame beat. The page drives it
// through web/main.cpp:
//
//   WebBackend backend("/data");  App app(backend.platform());  app.launch();
//   on each beat of the page's frame loop:
//       backend.runDue(nowMs, [&](const InputEvents& in) { app.frame(in); });
//   when the page is hidden or closed:
//       backend.hidden([&] { app.quit(); });
//
// Frames follow wall-clock time at 30 a second from the start, so a rest countdown keeps going
// while the tab is hidden (the browser stops the page's frame loop then): the frames missed are run
// on return, at most kMaxCatchUp of them. Only the last frame of a batch is painted, and only
// when its draws differ from what the canvas shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/describe.hpp"
#include "app/draw_list.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"
#include "files/files.hpp"
#include "platform/web/web_services.hpp"

namespace vantor::web {

// How many frames are due at `nowMs` for a beat that started at `startMs` with `done` frames
// run, never more than `cap`. The beat never runs ahead of the clock.
std::int64_t framesDue(double startMs, double nowMs, std::int64_t done, std::int64_t cap);

class WebBackend {
  public:
    static constexpr int kFramesPerSecond = 30;
    // Ten minutes of frames: longer than any rest, arming delay or advert load the app waits
    // out, so catching up further would change nothing on screen.
    static constexpr std::int64_t kMaxCatchUp = 10 * 60 * kFramesPerSecond;

    explicit WebBackend(std::filesystem::path dataDir);
    Platform& platform() { return *platform_; }

    // Runs the frames due at `nowMs` (the first gets the queued inputs), then paints.
    // `frame` runs one frame and says whether the app drew (App::frame).
    using FrameFn = std::function<bool(const InputEvents&)>;
    void runDue(double nowMs, const FrameFn& frame);
    // Paints the last frame again on the next run (the canvas was resized, an image loaded).
    void invalidate() { dirty_ = true; }
    // The page is being hidden or closed: `lastSave` gives a save still waiting its last try
    // (App::quit), then the data folder is written back to IndexedDB, changed or not. The page
    // may come back; the frames go on then.
    void hidden(const std::function<void()>& lastSave);

    // What the page hands in.
    void press(double x, double y);
    void dialogDone(int id, bool confirmed, int value) { dialogs_.answer(id, confirmed, value); }
    void consentDone(bool allowed) { social_->consentAnswered(allowed); }
    void shareDone(bool sent) { social_->shareFinished(sent); }
    void bannerPressed() { ads_->bannerPressed(); }
    // Hands the page what the screen says, when it says something new.
    void describe(const Description& screen);

    // Frames run so far, and frames painted.
    std::int64_t framesRun() const { return framesRun_; }
    std::uint64_t framesPainted() const { return framesPainted_; }

  private:
    std::string described_;  // the description the page has, as sent
    void paint();
    // Syncs the data folder to IndexedDB when a file in it changed since the last look.
    void watchData();
    // Takes the files' marks; true when any changed.
    bool markData();

    std::filesystem::path dataDir_;
    files::FolderLock folderLock_;
    ConsoleLog log_;
    BrowserClock clock_;
    shared::SystemRandom random_;
    WakeLock power_;
    BrowserCues cues_;
    WebAudioClick sound_;
    NewTabOpener urls_;
    InputEvents queued_;
    HtmlDialogs dialogs_;
    std::unique_ptr<shared::ReminderBook> reminders_;
    std::unique_ptr<BrowserNotifier> notifier_;
    std::unique_ptr<PageAds> ads_;
    std::unique_ptr<BrowserSocial> social_;
    std::optional<Platform> platform_;

    DrawList recorder_;  // the frame's draws
    DrawList drawn_;     // the draws of the last frame that drew
    DrawList shown_;
    bool dirty_ = true;
    std::optional<double> startMs_;
    std::int64_t framesRun_ = 0;
    std::uint64_t framesPainted_ = 0;
    std::int64_t nextReminderCheck_ = 0;

    // What the data folder's files looked like at the last sync.
    struct FileMark {
        bool exists = false;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtime = 0;
        bool operator==(const FileMark&) const = default;
    };
    FileMark marks_[shared::kDataFiles.size()];
};

}  // namespace vantor::web
