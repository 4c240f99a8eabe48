// The frame beat's arithmetic, which every real-time backend shares: frames stay the unit of
// time, 30 a second from the start, frame 1 at once.
#pragma once

#include <cstdint>

namespace vantor {

// How many frames the clock has made `elapsedMs` after the beat started (frame 1 at 0 ms): a
// frame is made exactly on its beat, not a rounding error after it; none before the start.
std::int64_t framesMade(double elapsedMs, int framesPerSecond);
// Milliseconds after the start at which frame `frame` is made.
double frameStartMs(std::int64_t frame, int framesPerSecond);

// Where a catch-up that a page runs in slices, one task each, stands: frames still due, or all
// run and the picture of the last one still to draw, in a task of its own.
enum class CatchUp { None, Running, DrawOwed };

}  // namespace vantor
