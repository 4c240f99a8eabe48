// Every test of this program runs SDL on its dummy video and audio drivers and its software
// renderer, whatever the environment it is started from says: a window that opens without a
// display, an audio device that always opens, and pixels alike on every machine. Set before the
// first test, so that a test run alone depends on nothing its caller sets.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class DummyDrivers : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
    }
};

[[maybe_unused]] ::testing::Environment* const kDrivers =
    ::testing::AddGlobalTestEnvironment(new DummyDrivers);

}  // namespace
