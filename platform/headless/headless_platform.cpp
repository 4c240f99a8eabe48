/*
 * Wires the recorders into one Platform and queues input until the driver collects it for a frame.
 */
#include "platform/headless/headless_platform.hpp"

namespace vantor::headless {

// platform_ is declared last, so the recorders it takes are already constructed.
HeadlessPlatform::HeadlessPlatform(std::filesystem::path dataDir, double startTime,
                                   std::uint64_t seed, Sink events)
    : log_(std::move(events)),
      clock_(log_, startTime),
      random_(seed),
      platform_{draws_,   sound_,  cues_,  clock_,    dialogs_, urls_,   notifier_,
                notices_, random_, power_, debugLog_, ads_,     social_, std::move(dataDir)} {}

InputEvents HeadlessPlatform::takeInputs() {
    InputEvents out;
    // Swapping empties pending_, so no press arrives twice.
    out.swap(pending_);
    // Needs setFrame() first, as the log's frame selects the outcomes.
    social_.takeDue(log_.frame(), out);
    return out;
}

bool HeadlessPlatform::press(double x, double y) {
    if (dialogs_.covers()) return false;
    pending_.emplace_back(Press{x, y});
    return true;
}

}  // namespace vantor::headless
