// The small services of the desktop window: debug log, wall clock, screen-saver control,
// web-address opener and the click sound. The random choice is shared::SystemRandom.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/platform.hpp"
#include "platform/shared/services.hpp"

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

class ScreenSaverControl final : public PowerSaving {
  public:
    void off() override { SDL_DisableScreenSaver(); }
};

// Hands plain web addresses (shared::CheckedUrlOpener) to the system through SDL_OpenURL, which
// starts the desktop's opener with the address as one argument and no shell.
class SystemUrlOpener final : public shared::CheckedUrlOpener {
  public:
    using CheckedUrlOpener::CheckedUrlOpener;

  private:
    void launch(UrlKind which, std::string_view address) override;
};

// The window's sounds, all synthesised here: snd_click, a short bright tick of 20 ms on every
// press; the rest's soft tick at 3, 2 and 1, lower and quieter; and the chime that ends a rest,
// two bell strikes a fifth apart, under half a second.
enum class Tone { Click, Tick, Chime };

// Plays the tones. Audio is opened at the first sound, not at launch, and closed again after
// kCloseAfterMs of silence, so that a window nobody clicks runs no audio threads at all. Silent
// when there is no audio device, which one log line says; opening is then not tried again.
class ClickSound final : public Sound {
  public:
    // Milliseconds since some fixed moment; SDL_GetTicks64 in the window.
    using TicksFn = std::function<std::uint64_t()>;

    explicit ClickSound(Log& log, TicksFn ticks = {});
    ~ClickSound() override;
    ClickSound(const ClickSound&) = delete;
    ClickSound& operator=(const ClickSound&) = delete;

    void click() override { play(Tone::Click); }
    // Plays `tone` at once; a sound still playing is cut short.
    void play(Tone tone);
    // Pauses the device once the queued sound has played, and closes audio after a silence;
    // called once per frame.
    void idle();
    // Milliseconds until idle() has something to do (the device to pause once its sound has
    // played, or to close after the silence), so that a sleeping window wakes for it; nothing
    // while no device is open.
    std::optional<std::uint64_t> msUntilIdle() const;
    bool hasDevice() const { return device_ != 0; }
    // A tone's samples, mono, at `rate` samples a second, in [-1, 1].
    static std::vector<float> synthesise(Tone tone, int rate);
    static std::vector<float> synthesise(int rate) { return synthesise(Tone::Click, rate); }

    static constexpr std::uint64_t kCloseAfterMs = 10000;
    static constexpr std::uint64_t kPlayingLookMs = 100;

  private:
    bool open();
    void close();

    Log& log_;
    TicksFn ticks_;
    SDL_AudioDeviceID device_ = 0;
    std::array<std::vector<std::uint8_t>, 3> samples_;  // by Tone, in the device's format
    bool playing_ = false;
    bool ownsSubsystem_ = false;
    bool failed_ = false;  // audio could not be opened: it is not tried again
    std::uint64_t lastClick_ = 0;
};

}  // namespace vantor::sdl
