/*
 * Picks which counted frames the app runs and skips the others, until nothing up to the made frame
 * is due or the budget is spent.
 */
#include "shell/frame_beat.hpp"

#include <algorithm>

#include "app/engine.hpp"

namespace vantor {

long nextFrameDue(App& app, bool waiting) {
    const long due = app.nextDue();
    return waiting ? std::min(due, app.engine().frame() + 1) : due;
}

Batch runDueFrames(App& app, long made, InputEvents& inputs, bool& woke, long budget) {
    Batch batch;
    const bool now = !inputs.empty() || woke;
    while (app.engine().frame() < made) {
        long next = app.nextDue();
        // Waiting input makes the last made frame due; frames due earlier still run first, without
        // that input.
        if (now) next = std::min(next, made);
        if (next > made) break;
        if (batch.ran == budget) {
            batch.more = true;
            break;
        }
        app.skipTo(next - 1);
        InputEvents in;
        if (next == made) {
            in.swap(inputs);
            woke = false;
        }
        app.stepFrame(in);
        ++batch.ran;
    }
    return batch;
}

}  // namespace vantor
