// When a sync starts by itself: at start, a few seconds after each saved training day, at once
// on "Sync now", and, after a try that failed for a reason that may pass (no network, a server
// fault), again when the network is back, or else after a wait that doubles from 30 seconds to
// 10 minutes. A wrong password or a server file that is no save file stops the syncs that start
// by themselves: the person must act (new credentials, "Sync now") first, so a wrong password
// is said once, not at every try. Times are seconds on a steady clock.
#pragma once

#include <optional>

#include "sync/protocol.hpp"

namespace vantor::sync {

class Schedule {
  public:
    static constexpr double kAfterDaySeconds = 5;
    static constexpr double kFirstRetrySeconds = 30;
    static constexpr double kLastRetrySeconds = 600;

    // `paused`: the last sync (of an earlier run) ended where the person must act.
    explicit Schedule(bool paused = false) : paused_(paused) {}

    void started(double now) { dueAt(now); }
    void daySaved(double now) { dueAt(now + kAfterDaySeconds); }
    // The person asked: runs even when paused.
    void syncNow(double now);
    // The network came back (the browser's online event).
    void networkBack(double now);
    // A sync began: nothing more is due until it ends.
    void began();
    void finished(double now, Result result);

    // Whether a sync should begin now (none is running and one is due).
    bool due(double now) const { return !running_ && !paused_ && due_ && now >= dueAt_; }
    bool running() const { return running_; }
    bool paused() const { return paused_; }
    // When the next sync is due, for a caller that sleeps until then; nothing while one runs, while
    // paused or while none is due.
    std::optional<double> nextDue() const {
        if (running_ || paused_ || !due_) return std::nullopt;
        return dueAt_;
    }

  private:
    void dueAt(double at);

    bool running_ = false;
    bool paused_ = false;
    bool due_ = false;
    bool again_ = false;  // something became due while a sync ran
    double againAt_ = 0;
    double dueAt_ = 0;
    bool failed_ = false;  // the last sync failed for a reason that may pass
    double retryWait_ = kFirstRetrySeconds;
};

}  // namespace vantor::sync
