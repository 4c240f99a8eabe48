#include "platform/sdl/sdl_services.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "app/local_clock.hpp"
#include "platform/sdl/sdl_audio_quiet.hpp"

namespace vantor::sdl {

void logLine(std::string_view text) {
    std::string line = "vantor: ";
    line.reserve(line.size() + text.size() + 1);
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

double WallClock::now() {
    return localNow();
}

void SystemUrlOpener::launch(UrlKind, std::string_view address) {
    const std::string text(address);
    if (SDL_OpenURL(text.c_str()) != 0) {
        log_.line(std::string("could not open ") + text + ": " + SDL_GetError());
    }
}

namespace {

double sine(double hz, double t) {
    return std::sin(2 * std::numbers::pi * hz * t);
}

// One bell strike at `t` seconds after it: a fundamental and two inharmonic partials that die
// away faster than it does.
double bell(double hz, double t) {
    if (t < 0) return 0;
    const double rise = std::min(1.0, t / 0.002);
    return rise * (0.62 * std::exp(-t / 0.16) * sine(hz, t) +
                   0.25 * std::exp(-t / 0.07) * sine(hz * 2.76, t) +
                   0.13 * std::exp(-t / 0.04) * sine(hz * 5.40, t));
}

}  // namespace

std::vector<float> ClickSound::synthesise(Tone tone, int rate) {
    // Every tone rises within a few milliseconds and fades to silence at its end, so none has a
    // hard edge that would crackle.
    const double duration = tone == Tone::Click ? 0.020 : tone == Tone::Tick ? 0.035 : 0.450;
    const double fadeTime = tone == Tone::Chime ? 0.060 : 0.003;
    const auto count = static_cast<std::size_t>(duration * rate);
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min(1.0, (duration - t) / fadeTime);
        double v = 0;
        switch (tone) {
            case Tone::Click:
                // Two damped partials with a 1 ms rise.
                v = 0.32 * std::min(1.0, t / 0.001) * std::exp(-t / 0.0045) *
                    (0.65 * sine(1750, t) + 0.35 * sine(3100, t));
                break;
            case Tone::Tick:
                // Lower, rounder and softer than the click: a wood block heard from afar.
                v = 0.20 * std::min(1.0, t / 0.002) * std::exp(-t / 0.008) *
                    (0.8 * sine(1046.5, t) + 0.2 * sine(2093, t));
                break;
            case Tone::Chime:
                // E6 then A6 (a fourth up), the second 110 ms after the first.
                v = 0.42 * bell(1318.5, t) + 0.36 * bell(1760, t - 0.110);
                break;
        }
        out[i] = static_cast<float>(fade * v);
    }
    return out;
}

ClickSound::ClickSound(Log& log, TicksFn ticks) : log_(log), ticks_(std::move(ticks)) {
    if (!ticks_) ticks_ = SDL_GetTicks64;
}

ClickSound::~ClickSound() {
    close();
}

bool ClickSound::open() {
    // Once audio could not be had, it is not tried again: each try costs a driver probe (and,
    // through ALSA, lines of its own on stderr), and a sound device seldom appears later.
    if (failed_) return false;
    failed_ = true;
    const QuietAlsa quiet;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log_.line(std::string("no audio, the click is silent: ") + SDL_GetError());
            return false;
        }
        ownsSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        log_.line(std::string("no audio device, the click is silent: ") + SDL_GetError());
        close();
        return false;
    }
    const int channels = std::max<int>(1, have.channels);
    for (Tone tone : {Tone::Click, Tone::Tick, Tone::Chime}) {
        const std::vector<float> mono = synthesise(tone, have.freq);
        auto& samples = samples_[static_cast<std::size_t>(tone)];
        samples.resize(mono.size() * static_cast<std::size_t>(channels) * sizeof(Sint16));
        auto* out = reinterpret_cast<Sint16*>(samples.data());
        for (float v : mono) {
            const auto s = static_cast<Sint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
            for (int c = 0; c < channels; ++c) *out++ = s;
        }
    }
    failed_ = false;
    return true;
}

void ClickSound::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    playing_ = false;
    // Quitting the subsystem also ends the driver's device-watching thread.
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
}

void ClickSound::play(Tone tone) {
    if (device_ == 0 && !open()) return;
    lastClick_ = ticks_();
    // A new sound cuts the one still sounding instead of queueing behind it.
    SDL_ClearQueuedAudio(device_);
    const auto& samples = samples_[static_cast<std::size_t>(tone)];
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size()));
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
}

std::optional<std::uint64_t> ClickSound::msUntilIdle() const {
    if (device_ == 0) return std::nullopt;
    // A click or a cue is a fraction of a second: looked at again soon while one plays.
    if (playing_) return kPlayingLookMs;
    const std::uint64_t quiet = ticks_() - lastClick_;
    return quiet >= kCloseAfterMs ? 0 : kCloseAfterMs - quiet;
}

void ClickSound::idle() {
    if (device_ == 0) return;
    if (playing_ && SDL_GetQueuedAudioSize(device_) == 0) {
        SDL_PauseAudioDevice(device_, 1);
        playing_ = false;
    }
    if (!playing_ && ticks_() - lastClick_ >= kCloseAfterMs) close();
}

}  // namespace vantor::sdl
