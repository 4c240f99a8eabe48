// The browser backend: the 640 x 1136 portrait screen on a 2D canvas of the page, every platform
// service the app needs (platform/web/web_services.hpp), and the frame beat. The page drives it
// through web/main.cpp, one task at a time:
//
//   WebBackend backend("/data");  App app(backend.platform());  app.launch();
//   each task of the page's beat (a timer it set, a press, the page shown again):
//       wait = tickByTheClock(backend, app, nowMs, WebBackend::kSliceMs);  // shell/frame_beat.hpp
//       the next task in `wait` ms (0: the catch-up goes on; -1: nothing is due, no timer)
//   when the page is hidden or closed:
//       backend.hidden([&] { app.quit(); });
//
// Frames follow wall-clock time at 30 a second from the start, counted, and only those in which
// something is due are run; so a rest countdown keeps going while the tab is hidden (the page's
// timer still fires there, at least once a second or so), and the frames missed are counted on
// return, at most kMaxCatchUp of them. Only the last frame of a batch is painted, and only when
// its draws differ from what the canvas shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/describe.hpp"
#include "app/draw_list.hpp"
#include "app/events.hpp"
#include "app/frame_clock.hpp"
#include "app/platform.hpp"
#include "files/files.hpp"
#include "platform/web/web_bridge.hpp"
#include "platform/web/web_services.hpp"

namespace vantor::web {

// The app's draws are recorded for the batch's paint; an image it names as upcoming goes to the
// page at once, the first time it is named.
class PageRenderer final : public Renderer {
  public:
    explicit PageRenderer(DrawList& draws) : draws_(draws) {}
    void text(Font font, double x, double y, Align align, Color color,
              std::string_view text) override {
        draws_.text(font, x, y, align, color, text);
    }
    void image(std::string_view name, int frame, double x, double y) override {
        draws_.image(name, frame, x, y);
    }
    void upcoming(std::string_view name, int frame) override;

  private:
    DrawList& draws_;
    std::set<std::pair<std::string, int>> named_;
};

class WebBackend {
  public:
    static constexpr int kFramesPerSecond = 30;
    // Ten minutes of frames: longer than any rest, arming delay or advert load the app waits
    // out, so catching up further would change nothing on screen.
    static constexpr std::int64_t kMaxCatchUp = 10 * 60 * kFramesPerSecond;

    explicit WebBackend(std::filesystem::path dataDir);
    Platform& platform() { return *platform_; }

    // A catch-up runs in tasks of about this long, so that the page stays responsive.
    static constexpr double kSliceMs = 8;

    // What tickByTheClock (shell/frame_beat.hpp) needs of a backend.
    // The frame the clock has made at `nowMs` (frame 1 at the first call), never more than
    // kMaxCatchUp past the one made at the last call: long hidden, the frames beyond are not
    // counted and the beat goes on from there.
    long frameAt(double nowMs);
    // Milliseconds from `nowMs` until frame `frame` is made.
    double msUntilFrame(long frame, double nowMs) const;
    // Now, for slicing a catch-up.
    double msNow() const;
    // The inputs queued since they were last taken, and whether a service's answer that the
    // app polls may have changed since (the interstitial turned ready).
    InputEvents& queued() { return queued_; }
    bool& woke() { return woke_; }
    // Where a catch-up in slices stands, from one task to the next.
    CatchUp& catchUp() { return catchUp_; }
    // True when files changed outside the app's frames since the last batch (a sync installed a
    // save file): a page that reads the file is drawn again.
    bool outsideChanged();
    // A batch ended: `drew` says whether its last frame drew. Paints when the canvas needs it,
    // writes the data folder back when the app changed a file, shows the reminders due.
    void finishBatch(bool drew, double nowMs);
    // Milliseconds from `nowMs` until something of the backend's own is due (a reminder); -1
    // when nothing is.
    double ownDueMs(double nowMs);

    // Paints the last frame again at the next task (the canvas was resized, an image loaded),
    // and asks the page for that task at once.
    void invalidate();
    // The page is being hidden or closed: `lastSave` gives a save still waiting its last try
    // (App::quit), then the data folder is written back to IndexedDB, changed or not. The page
    // may come back; the frames go on then.
    void hidden(const std::function<void()>& lastSave);

    // What the page hands in.
    void press(double x, double y);
    // Each answer that reaches the app as an input asks the page for a task at once.
    void dialogDone(int id, bool confirmed, int value) {
        dialogs_.answer(id, confirmed, value);
        vantor_js_wake();
    }
    void consentDone(bool allowed) {
        social_->consentAnswered(allowed);
        vantor_js_wake();
    }
    void shareDone(bool sent) {
        social_->shareFinished(sent);
        vantor_js_wake();
    }
    void sharePageDone(bool opened, bool copied) {
        social_->sharePageFinished(opened, copied);
        vantor_js_wake();
    }
    void bannerPressed() { ads_->bannerPressed(); }
    // The page starts the app again within one visit: no interstitial (HouseAds).
    void continuesVisit() { ads_->interstitialShownAtLaunch(); }
    // The interstitial's picture has loaded (or failed to): the app, which polls its status, is
    // woken for it.
    void interstitialPictureChanged() {
        woke_ = true;
        vantor_js_wake();
    }
    // Hands the page what the screen says, when it says something new.
    void describe(const Description& screen);

    // The last frame the clock was found to have made, and frames painted.
    long framesCounted() const { return counted_; }
    std::uint64_t framesPainted() const { return framesPainted_; }

  private:
    std::string described_;  // the description the page has, as sent (without what it said)
    std::optional<Description> told_;  // the screen last described, for what changed
    void paint();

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

    DrawList recorder_;  // the draws of the frame that drew last, until finishBatch
    PageRenderer renderer_{recorder_};
    DrawList drawn_;  // the draws of the last frame that drew
    DrawList shown_;
    bool dirty_ = true;
    std::optional<double> startMs_;
    long counted_ = 0;
    std::uint64_t framesPainted_ = 0;
    bool woke_ = false;
    CatchUp catchUp_ = CatchUp::None;
    std::uint64_t changesSynced_ = 0;  // files::changesMade() at the last write-back
    std::uint64_t changesSeen_ = 0;    // files::changesMade() at the end of the last batch
};

}  // namespace vantor::web
