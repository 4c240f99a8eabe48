// The recording backend behind tests and vantor-sim: one recorder per service
// (platform/headless/recorders.hpp), all writing into one EventLog stamped with the frame now
// running, and the draws of each frame kept as a DrawList. The driver brackets every frame:
//
//   setFrame(f); inputs = takeInputs(); beginFrame(); endFrame(app.frame(inputs));
//
// A frame that draws nothing (nothing drawn can have changed) leaves the last frame's draws
// standing, as the window shows what it showed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/draw_list.hpp"
#include "app/engine.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"
#include "platform/headless/recorders.hpp"

namespace vantor::headless {

// One draw call, as `show` prints it.
using DrawCommand = vantor::DrawCommand;

class HeadlessPlatform {
  public:
    using Sink = EventLog::Sink;

    // `startTime` is the date-time at launch; each frame advances the clock by 1/30 s. Events go
    // to `events` (none are written without it).
    HeadlessPlatform(std::filesystem::path dataDir, double startTime, std::uint64_t seed,
                     Sink events);
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    Platform& platform() { return platform_; }
    // Hears the engine's creates, destroys, room entries and restarts.
    EngineTrace& trace() { return trace_; }

    // The frame now running (0 = launch); stamps events and drives the clock.
    void setFrame(long frame) { log_.setFrame(frame); }
    // The inputs for the frame set last: presses and dialog answers queued since the last call,
    // in order, then the outcomes of social requests made in earlier frames.
    InputEvents takeInputs();
    // Brackets one frame's draws; `drawn` is whether the app drew (App::frame), and the list of
    // the last frame that drew is lastDraws().
    void beginFrame() { draws_.clear(); }
    void endFrame(bool drawn) {
        if (drawn) lastDraws_.swap(draws_);
    }
    // Whether frames in which nothing drawn can have changed keep the last frame's draws, as in
    // the window (the default); off, the driver has every frame drawn (Engine::invalidate).
    void keepFrames(bool on) { keep_ = on; }
    bool keepsFrames() const { return keep_; }

    // The first frame in which the platform has something for the app by itself (a social
    // outcome), or anything queued for the next frame; Engine::kNever when neither.
    long nextDue() const {
        return pending_.empty() ? social_.nextDue() : std::min(social_.nextDue(), log_.frame() + 1);
    }

    // A finger press, queued for the next frame; false when an open dialog or message box took
    // it instead.
    bool press(double x, double y);

    const DrawList& lastDrawList() const { return lastDraws_; }
    const std::vector<DrawCommand>& lastDraws() const { return lastDraws_.commands(); }
    // The notices the app gave (title, message), in order.
    const std::vector<std::pair<std::string, std::string>>& notices() const {
        return notices_.kept();
    }

    // The recorders a script or a test steers.
    SteppedClock& clock() { return clock_; }
    ScriptedDialogs& dialogs() { return dialogs_; }
    ScriptedAds& ads() { return ads_; }
    ScriptedSocial& social() { return social_; }

  private:
    EventLog log_;
    InputEvents pending_;
    DrawList draws_;
    DrawList lastDraws_;
    bool keep_ = true;
    RecordedSound sound_{log_};
    RecordedCues cues_{log_};
    SteppedClock clock_;
    ScriptedDialogs dialogs_{log_, pending_};
    RecordedUrls urls_{log_};
    RecordedNotifier notifier_{log_};
    KeptNotices notices_;
    SeededRandom random_;
    RecordedPowerSaving power_{log_};
    RecordedLog debugLog_{log_};
    ScriptedAds ads_{log_};
    ScriptedSocial social_{log_};
    RecordedTrace trace_{log_};
    Platform platform_;
};

}  // namespace vantor::headless
