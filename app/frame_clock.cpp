/*
 * Converts between elapsed milliseconds and frame numbers that start at 1.
 */
#include "app/frame_clock.hpp"

#include <cmath>

namespace vantor {

std::int64_t framesMade(double elapsedMs, int framesPerSecond) {
    // The negated test also sends NaN to 0.
    if (!(elapsedMs >= 0)) return 0;
    // At 30 a second, 100 ms gives 3 beats, so 4 frames are made.
    const double beats = elapsedMs * framesPerSecond / 1000.0 + 1e-6;
    return static_cast<std::int64_t>(std::floor(beats)) + 1;
}

double frameStartMs(std::int64_t frame, int framesPerSecond) {
    return static_cast<double>(frame - 1) * 1000.0 / framesPerSecond;
}

}  // namespace vantor
