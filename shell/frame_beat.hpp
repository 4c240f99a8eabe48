// Counted frames by the clock, for the backends that run the app in real time (the window and
// the browser). Frames stay the unit of time, 30 a second from the start; the clock makes them,
// and only those in which something is due are run (App::nextDue): a press in the frame in which
// it arrived, a timer's frame, a frame a service's answer woke. The frames between are counted,
// so every timer falls on the frame it falls on when every frame runs. A batch draws once, for
// its last frame.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/engine.hpp"
#include "app/events.hpp"
#include "app/frame_clock.hpp"
#include "shell/app.hpp"

namespace vantor {

struct Batch {
    long ran = 0;       // frames run
    bool drew = false;  // the last drew into the platform's renderer (runByTheClock)
    bool more = false;  // frames due up to `made` are left (the budget ran out)
};

// Runs the frames due up to frame `made` that the clock has made: `inputs` (taken) and a wake
// (`woke`: a service's answer that an update polls may have changed; cleared once run) belong
// to frame `made`, or wait for the next frame when the app has already run `made`. At most
// `budget` frames run; the caller draws once the batch is whole (App::draw).
Batch runDueFrames(App& app, long made, InputEvents& inputs, bool& woke, long budget);

// The next frame the app must run after what it ran: App::nextDue, or the next frame when
// inputs or a wake wait. Engine::kNever when nothing is due.
long nextFrameDue(App& app, bool waiting);

// The loop of a backend that sleeps between the frames due: `backend` has wait(due,
// watchOutside, inputs, wake) -> false once closed, framesMade(), beginFrame() and
// endFrame(drew) (the window's SdlBackend). Runs until the backend closes or `keepOn()` says no;
// `beforeShow()` runs after each batch, before the backend shows the frame (what the backend
// draws over the app's frame, from the app's state).
template <class Backend, class KeepOn, class BeforeShow>
void runByTheClock(Backend& backend, App& app, KeepOn keepOn, BeforeShow beforeShow) {
    InputEvents inputs;
    bool woke = false;
    while (keepOn()) {
        typename Backend::Wake wake;
        if (!backend.wait(nextFrameDue(app, !inputs.empty() || woke), app.engine().watchesOutside(),
                          inputs, wake))
            return;
        if (wake.outsideChanged) app.engine().invalidate();
        woke = woke || wake.serviceAnswered;
        backend.beginFrame();
        const Batch batch = runDueFrames(app, backend.framesMade(), inputs, woke, Engine::kNever);
        const bool drew = batch.ran > 0 && app.draw();
        beforeShow();
        backend.endFrame(drew);
    }
}
// One task of a backend that a page drives (the browser's WebBackend: frameAt, msUntilFrame,
// msNow, queued, woke, catchUp, outsideChanged, finishBatch, ownDueMs): runs the frames due at
// `nowMs` for about `sliceMs` at most, and says in how many milliseconds the next task is due: 0
// when a catch-up goes on (the next slice, or its picture), -1 when nothing is due at all.
template <class Backend>
double tickByTheClock(Backend& backend, App& app, double nowMs, double sliceMs,
                      bool* drewOut = nullptr) {
    constexpr long kFramesPerCheck = 8;  // frames run between two looks at the time
    const long made = backend.frameAt(nowMs);
    if (backend.outsideChanged() && app.engine().watchesOutside()) app.engine().invalidate();
    CatchUp& catchUp = backend.catchUp();
    const CatchUp was = catchUp;
    const double start = backend.msNow();
    Batch batch;
    do {
        const Batch part =
            runDueFrames(app, made, backend.queued(), backend.woke(), kFramesPerCheck);
        batch.ran += part.ran;
        batch.more = part.more;
    } while (batch.more && backend.msNow() - start < sliceMs);
    // A catch-up cut into slices draws once, for its last frame, and in a task of its own: the
    // last slice's frames and the new picture (painting it, then the browser rasterising the
    // canvas) would together block the page far longer than a slice.
    catchUp = batch.more                ? CatchUp::Running
              : was == CatchUp::Running ? CatchUp::DrawOwed
                                        : CatchUp::None;
    const bool drawNow = catchUp == CatchUp::None && (batch.ran > 0 || was == CatchUp::DrawOwed);
    const bool drew = drawNow && app.draw();
    if (drewOut != nullptr) *drewOut = drew;
    backend.finishBatch(drew, nowMs);
    if (catchUp != CatchUp::None) return 0;
    double wait = backend.ownDueMs(nowMs);
    const long next = nextFrameDue(app, !backend.queued().empty() || backend.woke());
    if (next != Engine::kNever) {
        const double ms = std::max(0.0, backend.msUntilFrame(next, nowMs));
        wait = wait < 0 ? ms : std::min(wait, ms);
    }
    return wait;
}

template <class Backend, class KeepOn>
void runByTheClock(Backend& backend, App& app, KeepOn keepOn) {
    runByTheClock(backend, app, keepOn, [] {});
}

}  // namespace vantor
