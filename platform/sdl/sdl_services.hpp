// The small services of the desktop window: debug log, wall clock, random choice, screen-saver
// control, web-address opener and the click sound.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/platform.hpp"

namespace vantor::sdl {

// Writes one line to standard error, prefixed "vantor: "; control characters become blanks so a
// line stays one line.
void logLine(std::string_view text);

class StderrLog final : public Log {
  public:
    void line(std::string_view text) override { logLine(text); }
};

// Local wall-clock time, with the fraction of the second kept (app/local_clock.hpp).
class WallClock final : public Clock {
  public:
    double now() override;
};

// The random choice of every backend (SeededRandom), seeded from the system's random device.
class UniformRandom final : public SeededRandom {
  public:
    UniformRandom();
};

class ScreenSaverControl final : public PowerSaving {
  public:
    void off() override { SDL_DisableScreenSaver(); }
};

// Hands http and https addresses to the system through SDL_OpenURL, which starts the desktop's
// opener with the address as one argument and no shell. Other schemes are refused, so an address
// can never start a local program.
class SystemUrlOpener final : public UrlOpener {
  public:
    explicit SystemUrlOpener(Log& log) : log_(log) {}
    void open(UrlKind which, std::string_view address) override;

  private:
    Log& log_;
};

// snd_click, synthesised at start-up: a soft tick of about 20 ms. Silent when there is no audio
// device. The device runs only while a click is queued.
class ClickSound final : public Sound {
  public:
    explicit ClickSound(Log& log);
    ~ClickSound() override;
    ClickSound(const ClickSound&) = delete;
    ClickSound& operator=(const ClickSound&) = delete;

    void click() override;
    // Pauses the device once the queued click has played; called once per frame.
    void idle();
    bool hasDevice() const { return device_ != 0; }
    // The tick's samples, mono, at `rate` samples a second, in [-1, 1].
    static std::vector<float> synthesise(int rate);

  private:
    SDL_AudioDeviceID device_ = 0;
    std::vector<std::uint8_t> samples_;  // in the device's format
    bool playing_ = false;
    bool ownsSubsystem_ = false;
};

}  // namespace vantor::sdl
